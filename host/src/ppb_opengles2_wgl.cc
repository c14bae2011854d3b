// The WGL backend's "PPB_OpenGLES2;1.0": every member forwards to the desktop GL's entry points
// (WglFunctions) after making the member's context current (gl_forwarding_table.h). The members
// here give the module what an OpenGL ES 2.0 context in a browser gives: ES 2.0 strings, and
// shaders without a "#version" compiled as GLSL ES 1.00 with the module's own text and line
// numbers kept.
#include "wgl_context.h"  // first: the PPAPI table then takes the Khronos GL types

#include <algorithm>
#include <cstring>
#include <string>

#include "gl_forwarding_table.h"
#include "ppapi/c/ppb_opengles2.h"

namespace wfhost {
namespace {

using Gl = ForwardingGl<WglContext>;
using Entry = Gl::Entry;

const GLubyte* GetString(PP_Resource context, GLenum name) {
  const Entry entry = Gl::Enter(context, "GetString");
  if (!entry) return nullptr;
  Gl::Record(entry, "GetString", context, std::string(), name);
  // The desktop GL's own strings would promise a desktop API the module does not get. The
  // extensions are the ES ones this GL backs with the same names and enums.
  static const char kVersion[] = "OpenGL ES 2.0 (wfhost on WGL)";
  static const char kShadingVersion[] = "OpenGL ES GLSL ES 1.00 (wfhost on WGL)";
  static const char kExtensions[] =
      "GL_OES_depth24 GL_OES_element_index_uint GL_OES_packed_depth_stencil GL_OES_rgb8_rgba8 "
      "GL_OES_texture_npot";
  if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(kVersion);
  if (name == GL_SHADING_LANGUAGE_VERSION) return reinterpret_cast<const GLubyte*>(kShadingVersion);
  if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>(kExtensions);
  return entry.gl->gl().GetString(name);
}

GLuint CreateShader(PP_Resource context, GLenum type) {
  const Entry entry = Gl::Enter(context, "CreateShader");
  if (!entry) return 0;
  Gl::Record(entry, "CreateShader", context, std::string(), type);
  const GLuint shader = entry.gl->gl().CreateShader(type);
  if (shader != 0) entry.gl->shader_texts().erase(shader);  // a name used before
  return shader;
}

void DeleteShader(PP_Resource context, GLuint shader) {
  const Entry entry = Gl::Enter(context, "DeleteShader");
  if (!entry) return;
  Gl::Record(entry, "DeleteShader", context, std::string(), shader);
  entry.gl->gl().DeleteShader(shader);
  // An attached shader lives on until its program lets go.
  if (!entry.gl->gl().IsShader(shader)) entry.gl->shader_texts().erase(shader);
}

void ShaderSource(PP_Resource context, GLuint shader, GLsizei count, const char** str,
                  const GLint* length) {
  const Entry entry = Gl::Enter(context, "ShaderSource");
  if (!entry) return;
  const std::string joined = JoinShaderSource(count, str, length);
  Gl::Record(entry, "ShaderSource", context, joined, shader, count, str, length);
  const WglFunctions& gl = entry.gl->gl();
  const bool complete = count >= 0 && str &&
                        std::all_of(str, str + count, [](const char* s) { return s != nullptr; });
  if (!complete || !gl.IsShader(shader)) {
    gl.ShaderSource(shader, count, str, length);  // GL sets the error
    return;
  }
  // GL keeps a text up to its first NUL (a length may count the terminator).
  std::string text = joined.substr(0, joined.find('\0'));
  const std::string compiled = GlslEsShaderText(text);
  const char* compiled_text = compiled.c_str();
  const GLint compiled_length = static_cast<GLint>(compiled.size());
  gl.ShaderSource(shader, 1, &compiled_text, &compiled_length);
  entry.gl->shader_texts()[shader] = std::move(text);
}

// The module's text, not the one the GL compiled.
const std::string* ModuleText(const Entry& entry, GLuint shader) {
  const ModuleShaderTexts& texts = entry.gl->shader_texts();
  auto it = texts.find(shader);
  if (it == texts.end() || !entry.gl->gl().IsShader(shader)) return nullptr;
  return &it->second;
}

void GetShaderSource(PP_Resource context, GLuint shader, GLsizei bufsize, GLsizei* length,
                     char* source) {
  const Entry entry = Gl::Enter(context, "GetShaderSource");
  if (!entry) return;
  Gl::Record(entry, "GetShaderSource", context, std::string(), shader, bufsize, length, source);
  const std::string* text = ModuleText(entry, shader);
  if (!text || bufsize < 0) {
    entry.gl->gl().GetShaderSource(shader, bufsize, length, source);
    return;
  }
  const size_t copied =
      bufsize > 0 && source ? std::min(text->size(), static_cast<size_t>(bufsize) - 1) : 0;
  if (bufsize > 0 && source) {
    std::memcpy(source, text->data(), copied);
    source[copied] = '\0';
  }
  if (length) *length = static_cast<GLsizei>(copied);
}

void GetShaderiv(PP_Resource context, GLuint shader, GLenum pname, GLint* params) {
  const Entry entry = Gl::Enter(context, "GetShaderiv");
  if (!entry) return;
  Gl::Record(entry, "GetShaderiv", context, std::string(), shader, pname, params);
  entry.gl->gl().GetShaderiv(shader, pname, params);
  if (pname != GL_SHADER_SOURCE_LENGTH || !params) return;
  if (const std::string* text = ModuleText(entry, shader))
    params[0] = static_cast<GLint>(text->size() + 1);
}

PPB_OpenGLES2_1_0 MakeTable() {
  PPB_OpenGLES2_1_0 table = Gl::MakeTable();
  table.GetString = &GetString;
  table.CreateShader = &CreateShader;
  table.DeleteShader = &DeleteShader;
  table.ShaderSource = &ShaderSource;
  table.GetShaderSource = &GetShaderSource;
  table.GetShaderiv = &GetShaderiv;
  return table;
}

}  // namespace

const void* WglOpenGLES2Interface() {
  static const PPB_OpenGLES2_1_0 kTable = MakeTable();
  return &kTable;
}

}  // namespace wfhost
