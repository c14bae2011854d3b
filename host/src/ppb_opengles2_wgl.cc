// The WGL backend's "PPB_OpenGLES2;1.0": all 142 members forward to the desktop GL's entry points
// (WglFunctions) after making the member's context current. A call off the main thread is
// refused and counted; a call on context 0, a dead or a lost context is ignored and
// value-returning members answer 0, as browsers do.
//
// Most members are the generic WglThunk; the few below it give the module what an OpenGL ES 2.0
// context in a browser gives: a default framebuffer, ES 2.0 strings, and shaders without a
// "#version" compiled as GLSL ES 1.00 with the module's own text and line numbers kept; or feed
// the GL state tests query.
#include "wgl_context.h"  // first: the PPAPI table then takes the Khronos GL types

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "gl_entry.h"
#include "ppapi/c/ppb_opengles2.h"

namespace wfhost {
namespace {

using Entry = GlEntry<WglContext>;

Entry Enter(PP_Resource context, const char* name) { return EnterGl<WglContext>(context, name); }

template <typename... A>
void Record(const Entry& entry, const char* name, PP_Resource context, std::string text, A... args) {
  RecordGl(entry, name, context, std::move(text), args...);
}

template <auto Slot, const char* Name, typename Member>
struct WglThunk;

template <auto Slot, const char* Name, typename R, typename... A>
struct WglThunk<Slot, Name, R (*)(PP_Resource, A...)> {
  static R Call(PP_Resource context, A... args) {
    const Entry entry = Enter(context, Name);
    if (!entry) return R();
    Record(entry, Name, context, std::string(), args...);
    return (entry.gl->gl().*Slot)(args...);
  }
};

// ---- Members with host behaviour ----

void BindFramebuffer(PP_Resource context, GLenum target, GLuint framebuffer) {
  const Entry entry = Enter(context, "BindFramebuffer");
  if (!entry) return;
  Record(entry, "BindFramebuffer", context, std::string(), target, framebuffer);
  entry.gl->BindModuleFramebuffer(target, framebuffer);
}

void DeleteFramebuffers(PP_Resource context, GLsizei n, const GLuint* framebuffers) {
  const Entry entry = Enter(context, "DeleteFramebuffers");
  if (!entry) return;
  Record(entry, "DeleteFramebuffers", context, std::string(), n, framebuffers);
  entry.gl->gl().DeleteFramebuffers(n, framebuffers);
  entry.gl->AfterFramebuffersDeleted(n, framebuffers);
}

void GetIntegerv(PP_Resource context, GLenum pname, GLint* params) {
  const Entry entry = Enter(context, "GetIntegerv");
  if (!entry) return;
  Record(entry, "GetIntegerv", context, std::string(), pname, params);
  entry.gl->gl().GetIntegerv(pname, params);
  if (pname == GL_FRAMEBUFFER_BINDING && params) {
    params[0] = static_cast<GLint>(entry.gl->ModuleVisibleFramebuffer(static_cast<GLuint>(params[0])));
  }
}

const GLubyte* GetString(PP_Resource context, GLenum name) {
  const Entry entry = Enter(context, "GetString");
  if (!entry) return nullptr;
  Record(entry, "GetString", context, std::string(), name);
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
  const Entry entry = Enter(context, "CreateShader");
  if (!entry) return 0;
  Record(entry, "CreateShader", context, std::string(), type);
  const GLuint shader = entry.gl->gl().CreateShader(type);
  if (shader != 0) entry.gl->shader_texts().erase(shader);  // a name used before
  return shader;
}

void DeleteShader(PP_Resource context, GLuint shader) {
  const Entry entry = Enter(context, "DeleteShader");
  if (!entry) return;
  Record(entry, "DeleteShader", context, std::string(), shader);
  entry.gl->gl().DeleteShader(shader);
  // An attached shader lives on until its program lets go.
  if (!entry.gl->gl().IsShader(shader)) entry.gl->shader_texts().erase(shader);
}

void ShaderSource(PP_Resource context, GLuint shader, GLsizei count, const char** str, const GLint* length) {
  const Entry entry = Enter(context, "ShaderSource");
  if (!entry) return;
  const std::string joined = JoinShaderSource(count, str, length);
  Record(entry, "ShaderSource", context, joined, shader, count, str, length);
  const WglFunctions& gl = entry.gl->gl();
  const bool complete = count >= 0 && str && std::all_of(str, str + count, [](const char* s) { return s != nullptr; });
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

void GetShaderSource(PP_Resource context, GLuint shader, GLsizei bufsize, GLsizei* length, char* source) {
  const Entry entry = Enter(context, "GetShaderSource");
  if (!entry) return;
  Record(entry, "GetShaderSource", context, std::string(), shader, bufsize, length, source);
  const std::string* text = ModuleText(entry, shader);
  if (!text || bufsize < 0) {
    entry.gl->gl().GetShaderSource(shader, bufsize, length, source);
    return;
  }
  const size_t copied = bufsize > 0 && source ? std::min(text->size(), static_cast<size_t>(bufsize) - 1) : 0;
  if (bufsize > 0 && source) {
    std::memcpy(source, text->data(), copied);
    source[copied] = '\0';
  }
  if (length) *length = static_cast<GLsizei>(copied);
}

void GetShaderiv(PP_Resource context, GLuint shader, GLenum pname, GLint* params) {
  const Entry entry = Enter(context, "GetShaderiv");
  if (!entry) return;
  Record(entry, "GetShaderiv", context, std::string(), shader, pname, params);
  entry.gl->gl().GetShaderiv(shader, pname, params);
  if (pname != GL_SHADER_SOURCE_LENGTH || !params) return;
  if (const std::string* text = ModuleText(entry, shader)) params[0] = static_cast<GLint>(text->size() + 1);
}

void PixelStorei(PP_Resource context, GLenum pname, GLint param) {
  const Entry entry = Enter(context, "PixelStorei");
  if (!entry) return;
  Record(entry, "PixelStorei", context, std::string(), pname, param);
  entry.gl->gl().PixelStorei(pname, param);
  entry.host->graphics().NotePixelStore(context, pname, param);
}

void TexImage2D(PP_Resource context, GLenum target, GLint level, GLint internalformat, GLsizei width,
                GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
  const Entry entry = Enter(context, "TexImage2D");
  if (!entry) return;
  Record(entry, "TexImage2D", context, std::string(), target, level, internalformat, width, height, border,
         format, type, pixels);
  entry.gl->gl().TexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
  if (target == GL_TEXTURE_2D) {
    GLint texture = 0;
    entry.gl->gl().GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    entry.host->graphics().NoteTexImage(context, static_cast<GLuint>(texture), level,
                                        TextureImage{width, height, internalformat, format, type});
  }
}

GLint GetUniformLocation(PP_Resource context, GLuint program, const char* name) {
  const Entry entry = Enter(context, "GetUniformLocation");
  if (!entry) return 0;
  Record(entry, "GetUniformLocation", context, name ? name : "", program, name);
  return entry.gl->gl().GetUniformLocation(program, name);
}

GLint GetAttribLocation(PP_Resource context, GLuint program, const char* name) {
  const Entry entry = Enter(context, "GetAttribLocation");
  if (!entry) return 0;
  Record(entry, "GetAttribLocation", context, name ? name : "", program, name);
  return entry.gl->gl().GetAttribLocation(program, name);
}

void BindAttribLocation(PP_Resource context, GLuint program, GLuint index, const char* name) {
  const Entry entry = Enter(context, "BindAttribLocation");
  if (!entry) return;
  Record(entry, "BindAttribLocation", context, name ? name : "", program, index, name);
  entry.gl->gl().BindAttribLocation(program, index, name);
}

void Viewport(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
  const Entry entry = Enter(context, "Viewport");
  if (!entry) return;
  Record(entry, "Viewport", context, std::string(), x, y, width, height);
  entry.gl->gl().Viewport(x, y, width, height);
  entry.host->graphics().NoteViewportSet(context);
}

void Scissor(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
  const Entry entry = Enter(context, "Scissor");
  if (!entry) return;
  Record(entry, "Scissor", context, std::string(), x, y, width, height);
  entry.gl->gl().Scissor(x, y, width, height);
  entry.host->graphics().NoteScissorSet(context);
}

void GenTextures(PP_Resource context, GLsizei n, GLuint* textures) {
  const Entry entry = Enter(context, "GenTextures");
  if (!entry) return;
  Record(entry, "GenTextures", context, std::string(), n, textures);
  entry.gl->gl().GenTextures(n, textures);
  entry.host->graphics().NoteGenTextures(context, n, textures);
}

void DeleteTextures(PP_Resource context, GLsizei n, const GLuint* textures) {
  const Entry entry = Enter(context, "DeleteTextures");
  if (!entry) return;
  Record(entry, "DeleteTextures", context, std::string(), n, textures);
  entry.gl->gl().DeleteTextures(n, textures);
  entry.host->graphics().NoteDeleteTextures(context, n, textures);
}

PPB_OpenGLES2_1_0 MakeTable() {
  PPB_OpenGLES2_1_0 table{};
#define WF_GL_FILL(name) \
  table.name = &WglThunk<&WglFunctions::name, gl_names::k##name, decltype(PPB_OpenGLES2_1_0::name)>::Call;
  WF_GL_ALL_MEMBERS(WF_GL_FILL)
#undef WF_GL_FILL
  table.BindFramebuffer = &BindFramebuffer;
  table.DeleteFramebuffers = &DeleteFramebuffers;
  table.GetIntegerv = &GetIntegerv;
  table.GetString = &GetString;
  table.CreateShader = &CreateShader;
  table.DeleteShader = &DeleteShader;
  table.ShaderSource = &ShaderSource;
  table.GetShaderSource = &GetShaderSource;
  table.GetShaderiv = &GetShaderiv;
  table.PixelStorei = &PixelStorei;
  table.TexImage2D = &TexImage2D;
  table.GetUniformLocation = &GetUniformLocation;
  table.GetAttribLocation = &GetAttribLocation;
  table.BindAttribLocation = &BindAttribLocation;
  table.Viewport = &Viewport;
  table.Scissor = &Scissor;
  table.GenTextures = &GenTextures;
  table.DeleteTextures = &DeleteTextures;
  return table;
}

}  // namespace

const void* WglOpenGLES2Interface() {
  static const PPB_OpenGLES2_1_0 kTable = MakeTable();
  return &kTable;
}

}  // namespace wfhost
