// What every "PPB_OpenGLES2;1.0" table (EGL, WGL and recorder) does before a member runs: the
// thread check, the context lookup and the call record. Included only by the table files (and
// the WGL context, for the member list).
//
// Threads: any thread may call a member; only main-thread calls get past Enter.
#ifndef WFHOST_SRC_GL_ENTRY_H_
#define WFHOST_SRC_GL_ENTRY_H_

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "gl_backend.h"
#include "host_impl.h"

namespace wfhost {

// The 142 members of the table, by GL name.
// The list, four names a line.
// clang-format off
#define WF_GL_ALL_MEMBERS(X) \
  X(ActiveTexture) X(AttachShader) X(BindAttribLocation) X(BindBuffer) \
  X(BindFramebuffer) X(BindRenderbuffer) X(BindTexture) X(BlendColor) \
  X(BlendEquation) X(BlendEquationSeparate) X(BlendFunc) X(BlendFuncSeparate) \
  X(BufferData) X(BufferSubData) X(CheckFramebufferStatus) X(Clear) \
  X(ClearColor) X(ClearDepthf) X(ClearStencil) X(ColorMask) \
  X(CompileShader) X(CompressedTexImage2D) X(CompressedTexSubImage2D) X(CopyTexImage2D) \
  X(CopyTexSubImage2D) X(CreateProgram) X(CreateShader) X(CullFace) \
  X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram) X(DeleteRenderbuffers) \
  X(DeleteShader) X(DeleteTextures) X(DepthFunc) X(DepthMask) \
  X(DepthRangef) X(DetachShader) X(Disable) X(DisableVertexAttribArray) \
  X(DrawArrays) X(DrawElements) X(Enable) X(EnableVertexAttribArray) \
  X(Finish) X(Flush) X(FramebufferRenderbuffer) X(FramebufferTexture2D) \
  X(FrontFace) X(GenBuffers) X(GenerateMipmap) X(GenFramebuffers) \
  X(GenRenderbuffers) X(GenTextures) X(GetActiveAttrib) X(GetActiveUniform) \
  X(GetAttachedShaders) X(GetAttribLocation) X(GetBooleanv) X(GetBufferParameteriv) \
  X(GetError) X(GetFloatv) X(GetFramebufferAttachmentParameteriv) X(GetIntegerv) \
  X(GetProgramiv) X(GetProgramInfoLog) X(GetRenderbufferParameteriv) X(GetShaderiv) \
  X(GetShaderInfoLog) X(GetShaderPrecisionFormat) X(GetShaderSource) X(GetString) \
  X(GetTexParameterfv) X(GetTexParameteriv) X(GetUniformfv) X(GetUniformiv) \
  X(GetUniformLocation) X(GetVertexAttribfv) X(GetVertexAttribiv) X(GetVertexAttribPointerv) \
  X(Hint) X(IsBuffer) X(IsEnabled) X(IsFramebuffer) \
  X(IsProgram) X(IsRenderbuffer) X(IsShader) X(IsTexture) \
  X(LineWidth) X(LinkProgram) X(PixelStorei) X(PolygonOffset) \
  X(ReadPixels) X(ReleaseShaderCompiler) X(RenderbufferStorage) X(SampleCoverage) \
  X(Scissor) X(ShaderBinary) X(ShaderSource) X(StencilFunc) \
  X(StencilFuncSeparate) X(StencilMask) X(StencilMaskSeparate) X(StencilOp) \
  X(StencilOpSeparate) X(TexImage2D) X(TexParameterf) X(TexParameterfv) \
  X(TexParameteri) X(TexParameteriv) X(TexSubImage2D) X(Uniform1f) \
  X(Uniform1fv) X(Uniform1i) X(Uniform1iv) X(Uniform2f) \
  X(Uniform2fv) X(Uniform2i) X(Uniform2iv) X(Uniform3f) \
  X(Uniform3fv) X(Uniform3i) X(Uniform3iv) X(Uniform4f) \
  X(Uniform4fv) X(Uniform4i) X(Uniform4iv) X(UniformMatrix2fv) \
  X(UniformMatrix3fv) X(UniformMatrix4fv) X(UseProgram) X(ValidateProgram) \
  X(VertexAttrib1f) X(VertexAttrib1fv) X(VertexAttrib2f) X(VertexAttrib2fv) \
  X(VertexAttrib3f) X(VertexAttrib3fv) X(VertexAttrib4f) X(VertexAttrib4fv) \
  X(VertexAttribPointer) X(Viewport)
// clang-format on

// One constant per member name, for the call records and templates that need a name.
namespace gl_names {
#define WF_GL_NAME(name) inline constexpr char k##name[] = #name;
WF_GL_ALL_MEMBERS(WF_GL_NAME)
#undef WF_GL_NAME
}  // namespace gl_names

template <typename T>
double GlArgNumber(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<double>(reinterpret_cast<uintptr_t>(value));
  } else {
    return static_cast<double>(value);
  }
}

// The host and the context a member may serve, or no context when the call is to be ignored
// (off the main thread, no host, context 0, dead or lost). ContextT is the backend's context
// class: a table is only served while its backend is the host's, so every context it meets is
// of that class.
template <typename ContextT>
struct GlEntry {
  HostImpl* host = nullptr;
  ContextT* gl = nullptr;
  explicit operator bool() const { return gl != nullptr; }
};

template <typename ContextT>
GlEntry<ContextT> EnterGl(PP_Resource context, const char* name) {
  GlEntry<ContextT> entry;
  entry.host = CurrentHostImpl();
  if (!entry.host) return entry;
  if (!entry.host->loop().IsMainThread()) {
    entry.host->recorder().AddThreadViolation(name);
    return entry;
  }
  entry.gl = static_cast<ContextT*>(entry.host->graphics().EnterGl(context));
  return entry;
}

// Records the call when recording is on. `text` is kept for the members that take a string.
template <typename ContextT, typename... A>
void RecordGl(const GlEntry<ContextT>& entry, const char* name, PP_Resource context,
              std::string text, A... args) {
  if (!entry.host->recorder().gl_recording()) return;
  entry.host->recorder().AddGlCall(GlCall{name, context, {GlArgNumber(args)...}, std::move(text)});
}

// ShaderSource's strings joined as GL reads them (a negative or missing length means up to
// the terminator).
std::string JoinShaderSource(int32_t count, const char* const* strings, const int32_t* lengths);

}  // namespace wfhost

#endif  // WFHOST_SRC_GL_ENTRY_H_
