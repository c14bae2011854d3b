// The recorder backend's side of one PPB_Graphics3D context: no GL, only the state that GL
// would keep and that a module or a test reads back. Object names (textures, buffers,
// renderbuffers and shaders/programs shared with the share context; framebuffers per context),
// bindings, capabilities, viewport, scissor, clear values, pixel store, vertex attributes,
// texture parameters and level-0 images, buffer and renderbuffer storage, framebuffer
// attachments, shader sources, and programs with their attached shaders. Compiling, linking
// and validating always succeed with an empty log; uniform and attribute locations are small
// numbers given out per program in the order names are first asked for (or as bound);
// glGetError always answers GL_NO_ERROR; nothing is drawn and ReadPixels gives zeros.
//
// Each GL member below has the argument list of its PPB_OpenGLES2 slot without the context.
//
// Threads: main thread only (the table's entry check sees to it).
#ifndef WFHOST_SRC_RECORDING_CONTEXT_H_
#define WFHOST_SRC_RECORDING_CONTEXT_H_

#include <GLES2/gl2.h>  // first: the PPAPI table then takes the Khronos GL types

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gl_backend.h"

namespace wfhost {

class RecordingContext : public GlBackendContext {
 public:
  static constexpr int kTextureUnits = 16;
  static constexpr int kVertexAttribs = 16;
  static constexpr int kMaxSize = 8192;  // textures, renderbuffers, viewport

  // `share` may be null. Each context keeps its own state, so the context a call names is the
  // one it changes: there is no current context to switch.
  RecordingContext(const RecordingContext* share, bool depth_stencil);
  RecordingContext(const RecordingContext&) = delete;
  RecordingContext& operator=(const RecordingContext&) = delete;

  // ---- GlBackendContext ----
  bool MakeCurrent() override { return true; }
  void Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) override;
  void Present() override {}
  Picture ReadPresented() override { return Picture(); }  // always empty: nothing is drawn

  // The texture bound to GL_TEXTURE_2D on the active unit (for the host's image records).
  GLuint BoundTexture2D() const;

  // ---- Objects and bindings (recording_context.cc) ----
  void ActiveTexture(GLenum texture);
  void BindBuffer(GLenum target, GLuint buffer);
  void BindFramebuffer(GLenum target, GLuint framebuffer);
  void BindRenderbuffer(GLenum target, GLuint renderbuffer);
  void BindTexture(GLenum target, GLuint texture);
  void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
  GLenum CheckFramebufferStatus(GLenum target);
  void ClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
  void ClearDepthf(GLclampf depth);
  void ClearStencil(GLint s);
  void DeleteBuffers(GLsizei n, const GLuint* buffers);
  void DeleteFramebuffers(GLsizei n, const GLuint* framebuffers);
  void DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers);
  void DeleteTextures(GLsizei n, const GLuint* textures);
  void Disable(GLenum cap);
  void DisableVertexAttribArray(GLuint index);
  void Enable(GLenum cap);
  void EnableVertexAttribArray(GLuint index);
  void FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                               GLuint renderbuffer);
  void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                            GLint level);
  void GenBuffers(GLsizei n, GLuint* buffers);
  void GenFramebuffers(GLsizei n, GLuint* framebuffers);
  void GenRenderbuffers(GLsizei n, GLuint* renderbuffers);
  void GenTextures(GLsizei n, GLuint* textures);
  void GetBooleanv(GLenum pname, GLboolean* params);
  void GetBufferParameteriv(GLenum target, GLenum pname, GLint* params);
  GLenum GetError();
  void GetFloatv(GLenum pname, GLfloat* params);
  void GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname,
                                           GLint* params);
  void GetIntegerv(GLenum pname, GLint* params);
  void GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params);
  const GLubyte* GetString(GLenum name);
  void GetTexParameterfv(GLenum target, GLenum pname, GLfloat* params);
  void GetTexParameteriv(GLenum target, GLenum pname, GLint* params);
  void GetVertexAttribfv(GLuint index, GLenum pname, GLfloat* params);
  void GetVertexAttribiv(GLuint index, GLenum pname, GLint* params);
  void GetVertexAttribPointerv(GLuint index, GLenum pname, void** pointer);
  GLboolean IsBuffer(GLuint buffer);
  GLboolean IsEnabled(GLenum cap);
  GLboolean IsFramebuffer(GLuint framebuffer);
  GLboolean IsRenderbuffer(GLuint renderbuffer);
  GLboolean IsTexture(GLuint texture);
  void LineWidth(GLfloat width);
  void PixelStorei(GLenum pname, GLint param);
  void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels);
  void RenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
  void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
  void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels);
  void TexParameterf(GLenum target, GLenum pname, GLfloat param);
  void TexParameterfv(GLenum target, GLenum pname, const GLfloat* params);
  void TexParameteri(GLenum target, GLenum pname, GLint param);
  void TexParameteriv(GLenum target, GLenum pname, const GLint* params);
  void VertexAttrib1f(GLuint indx, GLfloat x);
  void VertexAttrib1fv(GLuint indx, const GLfloat* values);
  void VertexAttrib2f(GLuint indx, GLfloat x, GLfloat y);
  void VertexAttrib2fv(GLuint indx, const GLfloat* values);
  void VertexAttrib3f(GLuint indx, GLfloat x, GLfloat y, GLfloat z);
  void VertexAttrib3fv(GLuint indx, const GLfloat* values);
  void VertexAttrib4f(GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
  void VertexAttrib4fv(GLuint indx, const GLfloat* values);
  void VertexAttribPointer(GLuint indx, GLint size, GLenum type, GLboolean normalized,
                           GLsizei stride, const void* ptr);
  void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);

  // ---- Shaders, programs and uniforms (recording_programs.cc) ----
  void AttachShader(GLuint program, GLuint shader);
  void BindAttribLocation(GLuint program, GLuint index, const char* name);
  void CompileShader(GLuint shader);
  GLuint CreateProgram();
  GLuint CreateShader(GLenum type);
  void DeleteProgram(GLuint program);
  void DeleteShader(GLuint shader);
  void DetachShader(GLuint program, GLuint shader);
  void GetActiveAttrib(GLuint program, GLuint index, GLsizei bufsize, GLsizei* length, GLint* size,
                       GLenum* type, char* name);
  void GetActiveUniform(GLuint program, GLuint index, GLsizei bufsize, GLsizei* length, GLint* size,
                        GLenum* type, char* name);
  void GetAttachedShaders(GLuint program, GLsizei maxcount, GLsizei* count, GLuint* shaders);
  GLint GetAttribLocation(GLuint program, const char* name);
  void GetProgramiv(GLuint program, GLenum pname, GLint* params);
  void GetProgramInfoLog(GLuint program, GLsizei bufsize, GLsizei* length, char* infolog);
  void GetShaderiv(GLuint shader, GLenum pname, GLint* params);
  void GetShaderInfoLog(GLuint shader, GLsizei bufsize, GLsizei* length, char* infolog);
  void GetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype, GLint* range,
                                GLint* precision);
  void GetShaderSource(GLuint shader, GLsizei bufsize, GLsizei* length, char* source);
  void GetUniformfv(GLuint program, GLint location, GLfloat* params);
  void GetUniformiv(GLuint program, GLint location, GLint* params);
  GLint GetUniformLocation(GLuint program, const char* name);
  GLboolean IsProgram(GLuint program);
  GLboolean IsShader(GLuint shader);
  void LinkProgram(GLuint program);
  void ShaderSource(GLuint shader, GLsizei count, const char** str, const GLint* length);
  void Uniform1f(GLint location, GLfloat x);
  void Uniform1fv(GLint location, GLsizei count, const GLfloat* v);
  void Uniform1i(GLint location, GLint x);
  void Uniform1iv(GLint location, GLsizei count, const GLint* v);
  void Uniform2f(GLint location, GLfloat x, GLfloat y);
  void Uniform2fv(GLint location, GLsizei count, const GLfloat* v);
  void Uniform2i(GLint location, GLint x, GLint y);
  void Uniform2iv(GLint location, GLsizei count, const GLint* v);
  void Uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z);
  void Uniform3fv(GLint location, GLsizei count, const GLfloat* v);
  void Uniform3i(GLint location, GLint x, GLint y, GLint z);
  void Uniform3iv(GLint location, GLsizei count, const GLint* v);
  void Uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
  void Uniform4fv(GLint location, GLsizei count, const GLfloat* v);
  void Uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w);
  void Uniform4iv(GLint location, GLsizei count, const GLint* v);
  void UniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
  void UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
  void UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
  void UseProgram(GLuint program);
  void ValidateProgram(GLuint program);

 private:
  struct Texture {
    GLenum target = 0;  // set by the first bind
    std::map<GLenum, GLint> parameters;
    GLsizei width = 0;  // level 0, last face specified
    GLsizei height = 0;
    GLint internal_format = 0;
  };
  struct Buffer {
    GLsizeiptr size = 0;
    GLenum usage = GL_STATIC_DRAW;
  };
  struct Renderbuffer {
    GLsizei width = 0;
    GLsizei height = 0;
    GLenum internal_format = GL_RGBA4;
  };
  struct Attachment {
    GLenum type = GL_NONE;  // GL_TEXTURE, GL_RENDERBUFFER or GL_NONE
    GLuint name = 0;
  };
  struct Framebuffer {
    std::map<GLenum, Attachment> attachments;
  };
  struct Shader {
    GLenum type = 0;
    std::string source;
    bool compiled = false;
    bool delete_pending = false;
  };
  struct Program {
    std::vector<GLuint> shaders;
    bool linked = false;
    bool validated = false;
    bool delete_pending = false;
    std::map<std::string, GLint> bound_attributes;  // BindAttribLocation
    std::map<std::string, GLint> attributes;        // locations given out
    std::map<std::string, GLint> uniforms;          // locations given out
    std::map<GLint, std::vector<GLfloat>> uniform_values;
  };
  // One kind of GL object: names given out by Gen*, and the objects that exist (an object
  // exists once its name was bound, as in GL; Create* makes it at once).
  template <typename T>
  struct Objects {
    GLuint next_name = 1;
    std::set<GLuint> names;
    std::map<GLuint, T> objects;

    void Generate(GLsizei n, GLuint* out);
    T* Find(GLuint name);
    T& Make(GLuint name);
    bool Erase(GLuint name);
  };
  // What a context shares with the context it was created to share with.
  struct ShareGroup {
    Objects<Texture> textures;
    Objects<Buffer> buffers;
    Objects<Renderbuffer> renderbuffers;
    GLuint next_shader_or_program = 1;  // one name space for both, as in GL
    std::map<GLuint, Shader> shaders;
    std::map<GLuint, Program> programs;
  };
  struct VertexAttrib {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    bool normalized = false;
    GLsizei stride = 0;
    const void* pointer = nullptr;
    GLuint buffer = 0;
    std::array<GLfloat, 4> current = {0.f, 0.f, 0.f, 1.f};
  };

  Texture* BoundTexture(GLenum target);
  Buffer* BoundBuffer(GLenum target);
  Framebuffer* BoundFramebuffer(GLenum target);
  // Fills params from GetIntegerv's view; answers false for a name it does not know.
  bool IntegerState(GLenum pname, GLint* params) const;
  void SetVertexAttrib(GLuint index, const GLfloat* values, int count);
  // The current program's values at `location` (count elements of `components` each).
  void SetUniform(GLint location, GLsizei count, int components, const GLfloat* values);
  void SetUniform(GLint location, GLsizei count, int components, const GLint* values);
  Program* FindProgram(GLuint program);
  Shader* FindShader(GLuint shader);
  // Frees a shader or program marked for deletion once nothing holds it.
  void CollectShader(GLuint shader);
  void CollectProgram(GLuint program);

  std::shared_ptr<ShareGroup> shared_;
  bool depth_stencil_;

  // Per-context state.
  Objects<Framebuffer> framebuffers_;
  GLenum active_texture_ = GL_TEXTURE0;
  std::array<GLuint, kTextureUnits> texture_2d_{};
  std::array<GLuint, kTextureUnits> texture_cube_{};
  GLuint array_buffer_ = 0;
  GLuint element_array_buffer_ = 0;
  GLuint framebuffer_ = 0;  // 0: the context's own buffer
  GLuint renderbuffer_ = 0;
  GLuint program_ = 0;
  std::set<GLenum> enabled_ = {GL_DITHER};
  std::array<GLint, 4> viewport_{};
  std::array<GLint, 4> scissor_{};
  std::array<GLfloat, 4> clear_color_{};
  GLfloat clear_depth_ = 1.f;
  GLint clear_stencil_ = 0;
  GLfloat line_width_ = 1.f;
  GLint pack_alignment_ = 4;
  GLint unpack_alignment_ = 4;
  std::array<VertexAttrib, kVertexAttribs> attribs_{};
};

}  // namespace wfhost

#endif  // WFHOST_SRC_RECORDING_CONTEXT_H_
