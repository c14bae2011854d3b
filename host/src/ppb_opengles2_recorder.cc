// The recorder backend's "PPB_OpenGLES2;1.0": every member is checked and recorded as with the
// EGL table (gl_entry.h), then either kept by the context's state (RecordingContext) or, for
// calls that only draw or set state nobody reads back (blending, stencil, depth, draws,
// uploads of pixels), ignored. A call on context 0, a dead or a lost context is ignored and
// value-returning members answer 0.
#include "recording_context.h"  // first: the PPAPI table then takes the Khronos GL types

#include <string>
#include <utility>

#include "gl_entry.h"
#include "ppapi/c/ppb_opengles2.h"

namespace wfhost {

namespace {

using Entry = GlEntry<RecordingContext>;

// Fixes the backend type for the whole table. A false Entry means the call must be dropped, so
// each member tests it before it touches entry.gl or entry.host.
Entry Enter(PP_Resource context, const char* name) {
  return EnterGl<RecordingContext>(context, name);
}

// Recorded, nothing else.
template <const char* Name, typename Signature>
struct Ignored;

// Takes the slot's function pointer type apart, so that Call gets exactly the slot's signature and
// its address can be stored there. For a slot of type void (*)(PP_Resource, GLenum, GLenum), R is
// void and A is GLenum, GLenum; the context is split off because Enter needs it.
template <const char* Name, typename R, typename... A>
struct Ignored<Name, R (*)(PP_Resource, A...)> {
  static R Call(PP_Resource context, A... args) {
    const Entry entry = Enter(context, Name);
    if (entry) RecordGl(entry, Name, context, std::string(), args...);
    // R() is zero for a number, null for a pointer and also valid for void, so one template serves
    // slots of every return type.
    return R();
  }
};

// Recorded, then the context's member of the same name.
template <auto Method, const char* Name, typename Signature = decltype(Method)>
struct Kept;

// Here the signature comes from the RecordingContext member, and the context parameter is put in
// front. The parameter types must therefore equal the slot's, or the assignment in MakeTable does
// not compile. The pattern has no const, so a const member would not match it and would leave Kept
// undefined.
template <auto Method, const char* Name, typename R, typename... A>
struct Kept<Method, Name, R (RecordingContext::*)(A...)> {
  static R Call(PP_Resource context, A... args) {
    const Entry entry = Enter(context, Name);
    // A refused call is neither recorded nor passed on, and the caller gets the zero value of R.
    if (!entry) return R();
    RecordGl(entry, Name, context, std::string(), args...);
    return (entry.gl->*Method)(args...);
  }
};

// The list, four names a line.
// clang-format off
#define WF_GL_KEPT_MEMBERS(X) \
  X(ActiveTexture) X(AttachShader) X(BindBuffer) X(BindFramebuffer) \
  X(BindRenderbuffer) X(BindTexture) X(BufferData) X(CheckFramebufferStatus) \
  X(ClearColor) X(ClearDepthf) X(ClearStencil) X(CompileShader) \
  X(CreateProgram) X(CreateShader) X(DeleteBuffers) X(DeleteFramebuffers) \
  X(DeleteProgram) X(DeleteRenderbuffers) X(DeleteShader) X(DetachShader) \
  X(Disable) X(DisableVertexAttribArray) X(Enable) X(EnableVertexAttribArray) \
  X(FramebufferRenderbuffer) X(FramebufferTexture2D) X(GenBuffers) X(GenFramebuffers) \
  X(GenRenderbuffers) X(GetActiveAttrib) X(GetActiveUniform) X(GetAttachedShaders) \
  X(GetBooleanv) X(GetBufferParameteriv) X(GetError) X(GetFloatv) \
  X(GetFramebufferAttachmentParameteriv) X(GetIntegerv) X(GetProgramiv) X(GetProgramInfoLog) \
  X(GetRenderbufferParameteriv) X(GetShaderiv) X(GetShaderInfoLog) X(GetShaderPrecisionFormat) \
  X(GetShaderSource) X(GetString) X(GetTexParameterfv) X(GetTexParameteriv) \
  X(GetUniformfv) X(GetUniformiv) X(GetVertexAttribfv) X(GetVertexAttribiv) \
  X(GetVertexAttribPointerv) X(IsBuffer) X(IsEnabled) X(IsFramebuffer) \
  X(IsProgram) X(IsRenderbuffer) X(IsShader) X(IsTexture) \
  X(LineWidth) X(LinkProgram) X(ReadPixels) X(RenderbufferStorage) \
  X(TexParameterf) X(TexParameterfv) X(TexParameteri) X(TexParameteriv) \
  X(Uniform1f) X(Uniform1fv) X(Uniform1i) X(Uniform1iv) \
  X(Uniform2f) X(Uniform2fv) X(Uniform2i) X(Uniform2iv) \
  X(Uniform3f) X(Uniform3fv) X(Uniform3i) X(Uniform3iv) \
  X(Uniform4f) X(Uniform4fv) X(Uniform4i) X(Uniform4iv) \
  X(UniformMatrix2fv) X(UniformMatrix3fv) X(UniformMatrix4fv) X(UseProgram) \
  X(ValidateProgram) X(VertexAttrib1f) X(VertexAttrib1fv) X(VertexAttrib2f) \
  X(VertexAttrib2fv) X(VertexAttrib3f) X(VertexAttrib3fv) X(VertexAttrib4f) \
  X(VertexAttrib4fv) X(VertexAttribPointer)
// clang-format on

// ---- Members that also feed the host's records, or record a string ----

void GenTextures(PP_Resource context, GLsizei n, GLuint* textures) {
  const Entry entry = Enter(context, "GenTextures");
  if (!entry) return;
  RecordGl(entry, "GenTextures", context, std::string(), n, textures);
  // This call writes the new names into textures, so the note to the host has to follow it. The
  // recording above happens before the names exist.
  entry.gl->GenTextures(n, textures);
  entry.host->graphics().NoteGenTextures(context, n, textures);
}

void DeleteTextures(PP_Resource context, GLsizei n, const GLuint* textures) {
  const Entry entry = Enter(context, "DeleteTextures");
  if (!entry) return;
  RecordGl(entry, "DeleteTextures", context, std::string(), n, textures);
  entry.gl->DeleteTextures(n, textures);
  entry.host->graphics().NoteDeleteTextures(context, n, textures);
}

void TexImage2D(PP_Resource context, GLenum target, GLint level, GLint internalformat,
                GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type,
                const void* pixels) {
  const Entry entry = Enter(context, "TexImage2D");
  if (!entry) return;
  RecordGl(entry, "TexImage2D", context, std::string(), target, level, internalformat, width,
           height, border, format, type, pixels);
  entry.gl->TexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
  // Only plain 2D textures reach the host's record. An upload to a cube map face is kept by the
  // context alone.
  if (target == GL_TEXTURE_2D) {
    // TexImage2D names a target and not a texture, so the name is taken from the current binding.
    // With texture 7 bound, a 256 by 128 upload at level 0 is noted as texture 7, level 0, width
    // 256, height 128, with the formats as given.
    entry.host->graphics().NoteTexImage(context, entry.gl->BoundTexture2D(), level,
                                        TextureImage{width, height, internalformat, format, type});
  }
}

void PixelStorei(PP_Resource context, GLenum pname, GLint param) {
  const Entry entry = Enter(context, "PixelStorei");
  if (!entry) return;
  RecordGl(entry, "PixelStorei", context, std::string(), pname, param);
  entry.gl->PixelStorei(pname, param);
  entry.host->graphics().NotePixelStore(context, pname, param);
}

void Viewport(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
  const Entry entry = Enter(context, "Viewport");
  if (!entry) return;
  RecordGl(entry, "Viewport", context, std::string(), x, y, width, height);
  entry.gl->Viewport(x, y, width, height);
  // The host is told only that a viewport was set on this context. The rectangle itself goes to
  // the context's state and the recording.
  entry.host->graphics().NoteViewportSet(context);
}

void Scissor(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
  const Entry entry = Enter(context, "Scissor");
  if (!entry) return;
  RecordGl(entry, "Scissor", context, std::string(), x, y, width, height);
  entry.gl->Scissor(x, y, width, height);
  entry.host->graphics().NoteScissorSet(context);
}

void ShaderSource(PP_Resource context, GLuint shader, GLsizei count, const char** str,
                  const GLint* length) {
  const Entry entry = Enter(context, "ShaderSource");
  if (!entry) return;
  // Joining the source strings builds a new string, so it is done only while GL calls are being
  // recorded. The context gets the source in either case.
  if (entry.host->recorder().gl_recording()) {
    RecordGl(entry, "ShaderSource", context, JoinShaderSource(count, str, length), shader, count,
             str, length);
  }
  entry.gl->ShaderSource(shader, count, str, length);
}

GLint GetUniformLocation(PP_Resource context, GLuint program, const char* name) {
  const Entry entry = Enter(context, "GetUniformLocation");
  // A refused call gives 0 like the other members, not the -1 with which GL reports a name it did
  // not find.
  if (!entry) return 0;
  // A std::string can't be built from a null pointer, so a null name is recorded as empty text.
  // The context still gets the pointer as it came.
  RecordGl(entry, "GetUniformLocation", context, name ? name : "", program, name);
  return entry.gl->GetUniformLocation(program, name);
}

GLint GetAttribLocation(PP_Resource context, GLuint program, const char* name) {
  const Entry entry = Enter(context, "GetAttribLocation");
  if (!entry) return 0;
  RecordGl(entry, "GetAttribLocation", context, name ? name : "", program, name);
  return entry.gl->GetAttribLocation(program, name);
}

void BindAttribLocation(PP_Resource context, GLuint program, GLuint index, const char* name) {
  const Entry entry = Enter(context, "BindAttribLocation");
  if (!entry) return;
  RecordGl(entry, "BindAttribLocation", context, name ? name : "", program, index, name);
  entry.gl->BindAttribLocation(program, index, name);
}

// Turns each listed name into +1, so the assertion below adds up 0 +1 +1 and so on and compares
// the sum with 142. It catches a name dropped or added, but not one name swapped for a repeat of
// another.
#define WF_GL_COUNT(name) +1
static_assert(0 WF_GL_ALL_MEMBERS(WF_GL_COUNT) == 142, "the member list names every slot");
#undef WF_GL_COUNT

PPB_OpenGLES2_1_0 MakeTable() {
  // The table is filled in three passes, and the order matters because later ones overwrite
  // earlier ones. First every slot gets Ignored, then the names in WF_GL_KEPT_MEMBERS get Kept,
  // and last come the hand-written functions. DrawArrays is in neither later pass and stays
  // Ignored, ActiveTexture ends as Kept, and TexImage2D ends as the function above. Moving the
  // first pass down would silently turn the other members into no-ops.
  PPB_OpenGLES2_1_0 table{};
// decltype(table.name) hands the slot's own type to Ignored, so no signature is repeated here.
#define WF_GL_IGNORED(name) table.name = &Ignored<gl_names::k##name, decltype(table.name)>::Call;
  WF_GL_ALL_MEMBERS(WF_GL_IGNORED)
#undef WF_GL_IGNORED
#define WF_GL_KEPT(name) table.name = &Kept<&RecordingContext::name, gl_names::k##name>::Call;
  WF_GL_KEPT_MEMBERS(WF_GL_KEPT)
#undef WF_GL_KEPT
  table.GenTextures = &GenTextures;
  table.DeleteTextures = &DeleteTextures;
  table.TexImage2D = &TexImage2D;
  table.PixelStorei = &PixelStorei;
  table.Viewport = &Viewport;
  table.Scissor = &Scissor;
  table.ShaderSource = &ShaderSource;
  table.GetUniformLocation = &GetUniformLocation;
  table.GetAttribLocation = &GetAttribLocation;
  table.BindAttribLocation = &BindAttribLocation;
  return table;
}

}  // namespace

const void* RecordingOpenGLES2Interface() {
  // Built on the first call and kept until the process ends, so the pointer stays valid and is the
  // same each time. C++ makes the initialisation of a local static safe when threads race for it.
  static const PPB_OpenGLES2_1_0 kTable = MakeTable();
  return &kTable;
}

}  // namespace wfhost
