// The EGL backend's "PPB_OpenGLES2;1.0": all 142 members forward to Mesa's GL after making the
// member's context current. A call off the main thread is refused and counted; a call on
// context 0, a dead or a lost context is ignored and value-returning members answer 0, as
// browsers do.
//
// Most members are the generic GlThunk; the few below it keep the module's view of GL that of a
// plain ES 2.0 context with a default framebuffer, or feed the GL state tests query.
#include "egl_headers.h"  // first: the PPAPI table then takes the Khronos GL types

#include <cstdint>
#include <string>
#include <utility>

#include "egl_context.h"
#include "gl_entry.h"
#include "ppapi/c/ppb_opengles2.h"

namespace wfhost {
namespace {

using Entry = GlEntry<EglContext>;

Entry Enter(PP_Resource context, const char* name) { return EnterGl<EglContext>(context, name); }

template <typename... A>
void Record(const Entry& entry, const char* name, PP_Resource context, std::string text, A... args) {
  RecordGl(entry, name, context, std::move(text), args...);
}

template <auto Fn, const char* Name, typename Signature = decltype(Fn)>
struct GlThunk;

template <auto Fn, const char* Name, typename R, typename... A>
struct GlThunk<Fn, Name, R (*)(A...)> {
  static R Call(PP_Resource context, A... args) {
    const Entry entry = Enter(context, Name);
    if (!entry) return R();
    Record(entry, Name, context, std::string(), args...);
    return Fn(args...);
  }
};

#define WF_GL_PLAIN_MEMBERS(X) \
  X(ActiveTexture) X(AttachShader) X(BindBuffer) X(BindRenderbuffer) X(BindTexture) X(BlendColor) \
  X(BlendEquation) X(BlendEquationSeparate) X(BlendFunc) X(BlendFuncSeparate) X(BufferData) \
  X(BufferSubData) X(CheckFramebufferStatus) X(Clear) X(ClearColor) X(ClearDepthf) X(ClearStencil) \
  X(ColorMask) X(CompileShader) X(CompressedTexImage2D) X(CompressedTexSubImage2D) \
  X(CopyTexImage2D) X(CopyTexSubImage2D) X(CreateProgram) X(CreateShader) X(CullFace) \
  X(DeleteBuffers) X(DeleteProgram) X(DeleteRenderbuffers) X(DeleteShader) X(DepthFunc) \
  X(DepthMask) X(DepthRangef) X(DetachShader) X(Disable) X(DisableVertexAttribArray) X(DrawArrays) \
  X(DrawElements) X(Enable) X(EnableVertexAttribArray) X(Finish) X(Flush) \
  X(FramebufferRenderbuffer) X(FramebufferTexture2D) X(FrontFace) X(GenBuffers) X(GenerateMipmap) \
  X(GenFramebuffers) X(GenRenderbuffers) X(GetActiveAttrib) X(GetActiveUniform) \
  X(GetAttachedShaders) X(GetBooleanv) X(GetBufferParameteriv) X(GetError) X(GetFloatv) \
  X(GetFramebufferAttachmentParameteriv) X(GetProgramiv) X(GetProgramInfoLog) \
  X(GetRenderbufferParameteriv) X(GetShaderiv) X(GetShaderInfoLog) X(GetShaderPrecisionFormat) \
  X(GetShaderSource) X(GetTexParameterfv) X(GetTexParameteriv) X(GetUniformfv) X(GetUniformiv) \
  X(GetVertexAttribfv) X(GetVertexAttribiv) X(GetVertexAttribPointerv) X(Hint) X(IsBuffer) \
  X(IsEnabled) X(IsFramebuffer) X(IsProgram) X(IsRenderbuffer) X(IsShader) X(IsTexture) \
  X(LineWidth) X(LinkProgram) X(PolygonOffset) X(ReadPixels) X(ReleaseShaderCompiler) \
  X(RenderbufferStorage) X(SampleCoverage) X(ShaderBinary) X(StencilFunc) X(StencilFuncSeparate) \
  X(StencilMask) X(StencilMaskSeparate) X(StencilOp) X(StencilOpSeparate) X(TexParameterf) \
  X(TexParameterfv) X(TexParameteri) X(TexParameteriv) X(TexSubImage2D) X(Uniform1f) X(Uniform1fv) \
  X(Uniform1i) X(Uniform1iv) X(Uniform2f) X(Uniform2fv) X(Uniform2i) X(Uniform2iv) X(Uniform3f) \
  X(Uniform3fv) X(Uniform3i) X(Uniform3iv) X(Uniform4f) X(Uniform4fv) X(Uniform4i) X(Uniform4iv) \
  X(UniformMatrix2fv) X(UniformMatrix3fv) X(UniformMatrix4fv) X(UseProgram) X(ValidateProgram) \
  X(VertexAttrib1f) X(VertexAttrib1fv) X(VertexAttrib2f) X(VertexAttrib2fv) X(VertexAttrib3f) \
  X(VertexAttrib3fv) X(VertexAttrib4f) X(VertexAttrib4fv) X(VertexAttribPointer)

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
  glDeleteFramebuffers(n, framebuffers);
  entry.gl->AfterFramebuffersDeleted(n, framebuffers);
}

void GetIntegerv(PP_Resource context, GLenum pname, GLint* params) {
  const Entry entry = Enter(context, "GetIntegerv");
  if (!entry) return;
  Record(entry, "GetIntegerv", context, std::string(), pname, params);
  glGetIntegerv(pname, params);
  if (pname == GL_FRAMEBUFFER_BINDING && params) {
    params[0] = static_cast<GLint>(entry.gl->ModuleVisibleFramebuffer(static_cast<GLuint>(params[0])));
  }
}

const GLubyte* GetString(PP_Resource context, GLenum name) {
  const Entry entry = Enter(context, "GetString");
  if (!entry) return nullptr;
  Record(entry, "GetString", context, std::string(), name);
  // Mesa answers ES 3.2; the module gets an ES 2.0 binding and must not count on more.
  static const char kVersion[] = "OpenGL ES 2.0 (wfhost on Mesa)";
  static const char kShadingVersion[] = "OpenGL ES GLSL ES 1.00 (wfhost on Mesa)";
  if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(kVersion);
  if (name == GL_SHADING_LANGUAGE_VERSION) return reinterpret_cast<const GLubyte*>(kShadingVersion);
  return glGetString(name);
}

void PixelStorei(PP_Resource context, GLenum pname, GLint param) {
  const Entry entry = Enter(context, "PixelStorei");
  if (!entry) return;
  Record(entry, "PixelStorei", context, std::string(), pname, param);
  glPixelStorei(pname, param);
  entry.host->graphics().NotePixelStore(context, pname, param);
}

void TexImage2D(PP_Resource context, GLenum target, GLint level, GLint internalformat, GLsizei width,
                GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
  const Entry entry = Enter(context, "TexImage2D");
  if (!entry) return;
  Record(entry, "TexImage2D", context, std::string(), target, level, internalformat, width, height, border,
         format, type, pixels);
  glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
  if (target == GL_TEXTURE_2D) {
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    entry.host->graphics().NoteTexImage(context, static_cast<GLuint>(texture), level,
                                        TextureImage{width, height, internalformat, format, type});
  }
}

void ShaderSource(PP_Resource context, GLuint shader, GLsizei count, const char** str, const GLint* length) {
  const Entry entry = Enter(context, "ShaderSource");
  if (!entry) return;
  if (entry.host->recorder().gl_recording()) {
    Record(entry, "ShaderSource", context, JoinShaderSource(count, str, length), shader, count, str, length);
  }
  glShaderSource(shader, count, str, length);
}

GLint GetUniformLocation(PP_Resource context, GLuint program, const char* name) {
  const Entry entry = Enter(context, "GetUniformLocation");
  if (!entry) return 0;
  Record(entry, "GetUniformLocation", context, name ? name : "", program, name);
  return glGetUniformLocation(program, name);
}

GLint GetAttribLocation(PP_Resource context, GLuint program, const char* name) {
  const Entry entry = Enter(context, "GetAttribLocation");
  if (!entry) return 0;
  Record(entry, "GetAttribLocation", context, name ? name : "", program, name);
  return glGetAttribLocation(program, name);
}

void BindAttribLocation(PP_Resource context, GLuint program, GLuint index, const char* name) {
  const Entry entry = Enter(context, "BindAttribLocation");
  if (!entry) return;
  Record(entry, "BindAttribLocation", context, name ? name : "", program, index, name);
  glBindAttribLocation(program, index, name);
}

void Viewport(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
  const Entry entry = Enter(context, "Viewport");
  if (!entry) return;
  Record(entry, "Viewport", context, std::string(), x, y, width, height);
  glViewport(x, y, width, height);
  entry.host->graphics().NoteViewportSet(context);
}

void Scissor(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
  const Entry entry = Enter(context, "Scissor");
  if (!entry) return;
  Record(entry, "Scissor", context, std::string(), x, y, width, height);
  glScissor(x, y, width, height);
  entry.host->graphics().NoteScissorSet(context);
}

void GenTextures(PP_Resource context, GLsizei n, GLuint* textures) {
  const Entry entry = Enter(context, "GenTextures");
  if (!entry) return;
  Record(entry, "GenTextures", context, std::string(), n, textures);
  glGenTextures(n, textures);
  entry.host->graphics().NoteGenTextures(context, n, textures);
}

void DeleteTextures(PP_Resource context, GLsizei n, const GLuint* textures) {
  const Entry entry = Enter(context, "DeleteTextures");
  if (!entry) return;
  Record(entry, "DeleteTextures", context, std::string(), n, textures);
  glDeleteTextures(n, textures);
  entry.host->graphics().NoteDeleteTextures(context, n, textures);
}

PPB_OpenGLES2_1_0 MakeTable() {
  PPB_OpenGLES2_1_0 table{};
#define WF_GL_FILL(name) table.name = &GlThunk<&gl##name, gl_names::k##name>::Call;
  WF_GL_PLAIN_MEMBERS(WF_GL_FILL)
#undef WF_GL_FILL
  table.BindFramebuffer = &BindFramebuffer;
  table.DeleteFramebuffers = &DeleteFramebuffers;
  table.GetIntegerv = &GetIntegerv;
  table.GetString = &GetString;
  table.PixelStorei = &PixelStorei;
  table.TexImage2D = &TexImage2D;
  table.ShaderSource = &ShaderSource;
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

const void* EglOpenGLES2Interface() {
  static const PPB_OpenGLES2_1_0 kTable = MakeTable();
  return &kTable;
}

}  // namespace wfhost
