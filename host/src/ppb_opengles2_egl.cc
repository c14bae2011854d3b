// The EGL backend's "PPB_OpenGLES2;1.0": every member forwards to Mesa's GL ES after making the
// member's context current (gl_forwarding_table.h). Mesa answers ES 3.2; the module gets an ES
// 2.0 binding and must not count on more, so GetString names ES 2.0.
#include "egl_context.h"  // first: the PPAPI table then takes the Khronos GL types

#include <string>

#include "gl_forwarding_table.h"
#include "ppapi/c/ppb_opengles2.h"

namespace wfhost {
namespace {

using Gl = ForwardingGl<EglContext>;

const GLubyte* GetString(PP_Resource context, GLenum name) {
  const Gl::Entry entry = Gl::Enter(context, "GetString");
  if (!entry) return nullptr;
  Gl::Record(entry, "GetString", context, std::string(), name);
  static const char kVersion[] = "OpenGL ES 2.0 (wfhost on Mesa)";
  static const char kShadingVersion[] = "OpenGL ES GLSL ES 1.00 (wfhost on Mesa)";
  if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(kVersion);
  if (name == GL_SHADING_LANGUAGE_VERSION) return reinterpret_cast<const GLubyte*>(kShadingVersion);
  return glGetString(name);
}

PPB_OpenGLES2_1_0 MakeTable() {
  PPB_OpenGLES2_1_0 table = Gl::MakeTable();
  table.GetString = &GetString;
  return table;
}

}  // namespace

const void* EglOpenGLES2Interface() {
  static const PPB_OpenGLES2_1_0 kTable = MakeTable();
  return &kTable;
}

}  // namespace wfhost
