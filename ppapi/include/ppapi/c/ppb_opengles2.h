/* "PPB_OpenGLES2;1.0": OpenGL ES 2.0 through the host. Member X stands for glX with a leading
   context argument. The members carry no calling-convention keyword: they use the compiler
   default (cdecl on 32-bit Windows), not GL_APIENTRY. Order: alphabetical by GL name
   as the ABI has it, 142 slots. */
#ifndef WF_PPAPI_C_PPB_OPENGLES2_H_
#define WF_PPAPI_C_PPB_OPENGLES2_H_

#include "ppapi/c/pp_types.h"

/* GL scalar types, defined only when no GL header came first; they match Khronos' own. */
#ifndef __gl2_h_
#ifndef WF_PPAPI_GL_TYPES_DEFINED
#define WF_PPAPI_GL_TYPES_DEFINED
// Function table through which a module issues OpenGL ES 2.0 calls on a 3D context resource,
// passed as the first argument of each member. One macro holds the member list and is expanded
// into two structs, so their layouts cannot drift apart. The GL scalar types used in the
// signatures are supplied here unless gl2.h was included earlier, in which case its definitions
// are used. Host and module must agree on each slot's position and argument widths, which is what
// the assertions at the end guard.
typedef unsigned int GLenum;
// One byte wide and distinct from PP_Bool. GetBooleanv writes its results as consecutive GLboolean
// bytes, so the destination must be an array of this type and not of ints. The Is* members return
// it as well.
typedef unsigned char GLboolean;
// Holds flags joined with bitwise OR. In this table it is the type of Clear's mask, where one call
// can clear colour, depth and stencil together.
typedef unsigned int GLbitfield;
// The explicit signed matters: whether plain char is signed depends on the compiler and the
// target.
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
// Signed, although it carries counts and sizes. A negative value is therefore representable, and
// GL reports it as GL_INVALID_VALUE. Converting a large unsigned size to this type can produce
// such a negative number.
typedef int GLsizei;
// GetString returns a pointer to these, so C++ callers need a reinterpret_cast before treating the
// result as a char string.
typedef unsigned char GLubyte;
// No member names this type; it describes data reached through untyped pointers. With
// GL_UNSIGNED_SHORT indices, for example, DrawElements with a count of 6 consumes 6 * 2 = 12
// bytes.
typedef unsigned short GLushort;
// Carries object names as well as plain numbers such as stencil masks and attribute indexes.
// Object name 0 is reserved by GL: binding buffer 0 removes the current buffer binding, and
// CreateShader and CreateProgram return 0 on failure.
typedef unsigned int GLuint;
// The vector and matrix setters take a count of elements, not of floats. UniformMatrix4fv with a
// count of 2 reads 2 * 16 = 32 floats, and Uniform3fv with a count of 2 reads 2 * 3 = 6.
typedef float GLfloat;
// The same C type as GLfloat, so nothing is clamped when a value is converted to it. The limit to
// the range 0 to 1 is applied by GL when it uses the value.
typedef float GLclampf;
// Signed 16.16 fixed point: 1.0 is stored as 65536 and 0.5 as 32768. No member takes it directly,
// but vertex data described to VertexAttribPointer as GL_FIXED has this format.
typedef int GLfixed;
typedef int GLclampx;
#if defined(_WIN64)
// 64-bit Windows keeps long at 4 bytes while pointers have 8, so long would be too narrow here and
// the pointer-size assertions below would fail.
typedef long long GLintptr;
typedef long long GLsizeiptr;
#else
// Outside 64-bit Windows, long follows the pointer width on the usual targets: 4 bytes on 32-bit
// systems and 8 on 64-bit Linux and macOS. A target where that does not hold is stopped by the
// assertions below.
typedef long GLintptr;
typedef long GLsizeiptr;
#endif
#endif
#endif

// Language linkage is part of a function's type in C++, so the tables of function pointers belong
// inside this block. The scalar typedefs above are not affected by it.
PP_EXTERN_C_BEGIN

#define PPB_OPENGLES2_INTERFACE_1_0 "PPB_OpenGLES2;1.0"
#define PPB_OPENGLES2_INTERFACE PPB_OPENGLES2_INTERFACE_1_0

// One member a line, as ppapi/tools/generate_gles2.py reads them.
// clang-format off
#define WF_PPB_OPENGLES2_MEMBERS \
  void (*ActiveTexture)(PP_Resource context, GLenum texture); \
  void (*AttachShader)(PP_Resource context, GLuint program, GLuint shader); \
  void (*BindAttribLocation)(PP_Resource context, GLuint program, GLuint index, const char* name); \
  void (*BindBuffer)(PP_Resource context, GLenum target, GLuint buffer); \
  void (*BindFramebuffer)(PP_Resource context, GLenum target, GLuint framebuffer); \
  void (*BindRenderbuffer)(PP_Resource context, GLenum target, GLuint renderbuffer); \
  void (*BindTexture)(PP_Resource context, GLenum target, GLuint texture); \
  void (*BlendColor)(PP_Resource context, GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha); \
  void (*BlendEquation)(PP_Resource context, GLenum mode); \
  void (*BlendEquationSeparate)(PP_Resource context, GLenum modeRGB, GLenum modeAlpha); \
  void (*BlendFunc)(PP_Resource context, GLenum sfactor, GLenum dfactor); \
  void (*BlendFuncSeparate)(PP_Resource context, GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha); \
  void (*BufferData)(PP_Resource context, GLenum target, GLsizeiptr size, const void* data, GLenum usage); \
  void (*BufferSubData)(PP_Resource context, GLenum target, GLintptr offset, GLsizeiptr size, const void* data); \
  GLenum (*CheckFramebufferStatus)(PP_Resource context, GLenum target); \
  void (*Clear)(PP_Resource context, GLbitfield mask); \
  void (*ClearColor)(PP_Resource context, GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha); \
  void (*ClearDepthf)(PP_Resource context, GLclampf depth); \
  void (*ClearStencil)(PP_Resource context, GLint s); \
  void (*ColorMask)(PP_Resource context, GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha); \
  void (*CompileShader)(PP_Resource context, GLuint shader); \
  void (*CompressedTexImage2D)(PP_Resource context, GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void* data); \
  void (*CompressedTexSubImage2D)(PP_Resource context, GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void* data); \
  void (*CopyTexImage2D)(PP_Resource context, GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border); \
  void (*CopyTexSubImage2D)(PP_Resource context, GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height); \
  GLuint (*CreateProgram)(PP_Resource context); \
  GLuint (*CreateShader)(PP_Resource context, GLenum type); \
  void (*CullFace)(PP_Resource context, GLenum mode); \
  void (*DeleteBuffers)(PP_Resource context, GLsizei n, const GLuint* buffers); \
  void (*DeleteFramebuffers)(PP_Resource context, GLsizei n, const GLuint* framebuffers); \
  void (*DeleteProgram)(PP_Resource context, GLuint program); \
  void (*DeleteRenderbuffers)(PP_Resource context, GLsizei n, const GLuint* renderbuffers); \
  void (*DeleteShader)(PP_Resource context, GLuint shader); \
  void (*DeleteTextures)(PP_Resource context, GLsizei n, const GLuint* textures); \
  void (*DepthFunc)(PP_Resource context, GLenum func); \
  void (*DepthMask)(PP_Resource context, GLboolean flag); \
  void (*DepthRangef)(PP_Resource context, GLclampf zNear, GLclampf zFar); \
  void (*DetachShader)(PP_Resource context, GLuint program, GLuint shader); \
  void (*Disable)(PP_Resource context, GLenum cap); \
  void (*DisableVertexAttribArray)(PP_Resource context, GLuint index); \
  void (*DrawArrays)(PP_Resource context, GLenum mode, GLint first, GLsizei count); \
  void (*DrawElements)(PP_Resource context, GLenum mode, GLsizei count, GLenum type, const void* indices); \
  void (*Enable)(PP_Resource context, GLenum cap); \
  void (*EnableVertexAttribArray)(PP_Resource context, GLuint index); \
  void (*Finish)(PP_Resource context); \
  void (*Flush)(PP_Resource context); \
  void (*FramebufferRenderbuffer)(PP_Resource context, GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer); \
  void (*FramebufferTexture2D)(PP_Resource context, GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level); \
  void (*FrontFace)(PP_Resource context, GLenum mode); \
  void (*GenBuffers)(PP_Resource context, GLsizei n, GLuint* buffers); \
  void (*GenerateMipmap)(PP_Resource context, GLenum target); \
  void (*GenFramebuffers)(PP_Resource context, GLsizei n, GLuint* framebuffers); \
  void (*GenRenderbuffers)(PP_Resource context, GLsizei n, GLuint* renderbuffers); \
  void (*GenTextures)(PP_Resource context, GLsizei n, GLuint* textures); \
  void (*GetActiveAttrib)(PP_Resource context, GLuint program, GLuint index, GLsizei bufsize, GLsizei* length, GLint* size, GLenum* type, char* name); \
  void (*GetActiveUniform)(PP_Resource context, GLuint program, GLuint index, GLsizei bufsize, GLsizei* length, GLint* size, GLenum* type, char* name); \
  void (*GetAttachedShaders)(PP_Resource context, GLuint program, GLsizei maxcount, GLsizei* count, GLuint* shaders); \
  GLint (*GetAttribLocation)(PP_Resource context, GLuint program, const char* name); \
  void (*GetBooleanv)(PP_Resource context, GLenum pname, GLboolean* params); \
  void (*GetBufferParameteriv)(PP_Resource context, GLenum target, GLenum pname, GLint* params); \
  GLenum (*GetError)(PP_Resource context); \
  void (*GetFloatv)(PP_Resource context, GLenum pname, GLfloat* params); \
  void (*GetFramebufferAttachmentParameteriv)(PP_Resource context, GLenum target, GLenum attachment, GLenum pname, GLint* params); \
  void (*GetIntegerv)(PP_Resource context, GLenum pname, GLint* params); \
  void (*GetProgramiv)(PP_Resource context, GLuint program, GLenum pname, GLint* params); \
  void (*GetProgramInfoLog)(PP_Resource context, GLuint program, GLsizei bufsize, GLsizei* length, char* infolog); \
  void (*GetRenderbufferParameteriv)(PP_Resource context, GLenum target, GLenum pname, GLint* params); \
  void (*GetShaderiv)(PP_Resource context, GLuint shader, GLenum pname, GLint* params); \
  void (*GetShaderInfoLog)(PP_Resource context, GLuint shader, GLsizei bufsize, GLsizei* length, char* infolog); \
  void (*GetShaderPrecisionFormat)(PP_Resource context, GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision); \
  void (*GetShaderSource)(PP_Resource context, GLuint shader, GLsizei bufsize, GLsizei* length, char* source); \
  const GLubyte* (*GetString)(PP_Resource context, GLenum name); \
  void (*GetTexParameterfv)(PP_Resource context, GLenum target, GLenum pname, GLfloat* params); \
  void (*GetTexParameteriv)(PP_Resource context, GLenum target, GLenum pname, GLint* params); \
  void (*GetUniformfv)(PP_Resource context, GLuint program, GLint location, GLfloat* params); \
  void (*GetUniformiv)(PP_Resource context, GLuint program, GLint location, GLint* params); \
  GLint (*GetUniformLocation)(PP_Resource context, GLuint program, const char* name); \
  void (*GetVertexAttribfv)(PP_Resource context, GLuint index, GLenum pname, GLfloat* params); \
  void (*GetVertexAttribiv)(PP_Resource context, GLuint index, GLenum pname, GLint* params); \
  void (*GetVertexAttribPointerv)(PP_Resource context, GLuint index, GLenum pname, void** pointer); \
  void (*Hint)(PP_Resource context, GLenum target, GLenum mode); \
  GLboolean (*IsBuffer)(PP_Resource context, GLuint buffer); \
  GLboolean (*IsEnabled)(PP_Resource context, GLenum cap); \
  GLboolean (*IsFramebuffer)(PP_Resource context, GLuint framebuffer); \
  GLboolean (*IsProgram)(PP_Resource context, GLuint program); \
  GLboolean (*IsRenderbuffer)(PP_Resource context, GLuint renderbuffer); \
  GLboolean (*IsShader)(PP_Resource context, GLuint shader); \
  GLboolean (*IsTexture)(PP_Resource context, GLuint texture); \
  void (*LineWidth)(PP_Resource context, GLfloat width); \
  void (*LinkProgram)(PP_Resource context, GLuint program); \
  void (*PixelStorei)(PP_Resource context, GLenum pname, GLint param); \
  void (*PolygonOffset)(PP_Resource context, GLfloat factor, GLfloat units); \
  void (*ReadPixels)(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels); \
  void (*ReleaseShaderCompiler)(PP_Resource context); \
  void (*RenderbufferStorage)(PP_Resource context, GLenum target, GLenum internalformat, GLsizei width, GLsizei height); \
  void (*SampleCoverage)(PP_Resource context, GLclampf value, GLboolean invert); \
  void (*Scissor)(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height); \
  void (*ShaderBinary)(PP_Resource context, GLsizei n, const GLuint* shaders, GLenum binaryformat, const void* binary, GLsizei length); \
  void (*ShaderSource)(PP_Resource context, GLuint shader, GLsizei count, const char** str, const GLint* length); \
  void (*StencilFunc)(PP_Resource context, GLenum func, GLint ref, GLuint mask); \
  void (*StencilFuncSeparate)(PP_Resource context, GLenum face, GLenum func, GLint ref, GLuint mask); \
  void (*StencilMask)(PP_Resource context, GLuint mask); \
  void (*StencilMaskSeparate)(PP_Resource context, GLenum face, GLuint mask); \
  void (*StencilOp)(PP_Resource context, GLenum fail, GLenum zfail, GLenum zpass); \
  void (*StencilOpSeparate)(PP_Resource context, GLenum face, GLenum fail, GLenum zfail, GLenum zpass); \
  void (*TexImage2D)(PP_Resource context, GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels); \
  void (*TexParameterf)(PP_Resource context, GLenum target, GLenum pname, GLfloat param); \
  void (*TexParameterfv)(PP_Resource context, GLenum target, GLenum pname, const GLfloat* params); \
  void (*TexParameteri)(PP_Resource context, GLenum target, GLenum pname, GLint param); \
  void (*TexParameteriv)(PP_Resource context, GLenum target, GLenum pname, const GLint* params); \
  void (*TexSubImage2D)(PP_Resource context, GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels); \
  void (*Uniform1f)(PP_Resource context, GLint location, GLfloat x); \
  void (*Uniform1fv)(PP_Resource context, GLint location, GLsizei count, const GLfloat* v); \
  void (*Uniform1i)(PP_Resource context, GLint location, GLint x); \
  void (*Uniform1iv)(PP_Resource context, GLint location, GLsizei count, const GLint* v); \
  void (*Uniform2f)(PP_Resource context, GLint location, GLfloat x, GLfloat y); \
  void (*Uniform2fv)(PP_Resource context, GLint location, GLsizei count, const GLfloat* v); \
  void (*Uniform2i)(PP_Resource context, GLint location, GLint x, GLint y); \
  void (*Uniform2iv)(PP_Resource context, GLint location, GLsizei count, const GLint* v); \
  void (*Uniform3f)(PP_Resource context, GLint location, GLfloat x, GLfloat y, GLfloat z); \
  void (*Uniform3fv)(PP_Resource context, GLint location, GLsizei count, const GLfloat* v); \
  void (*Uniform3i)(PP_Resource context, GLint location, GLint x, GLint y, GLint z); \
  void (*Uniform3iv)(PP_Resource context, GLint location, GLsizei count, const GLint* v); \
  void (*Uniform4f)(PP_Resource context, GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w); \
  void (*Uniform4fv)(PP_Resource context, GLint location, GLsizei count, const GLfloat* v); \
  void (*Uniform4i)(PP_Resource context, GLint location, GLint x, GLint y, GLint z, GLint w); \
  void (*Uniform4iv)(PP_Resource context, GLint location, GLsizei count, const GLint* v); \
  void (*UniformMatrix2fv)(PP_Resource context, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value); \
  void (*UniformMatrix3fv)(PP_Resource context, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value); \
  void (*UniformMatrix4fv)(PP_Resource context, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value); \
  void (*UseProgram)(PP_Resource context, GLuint program); \
  void (*ValidateProgram)(PP_Resource context, GLuint program); \
  void (*VertexAttrib1f)(PP_Resource context, GLuint indx, GLfloat x); \
  void (*VertexAttrib1fv)(PP_Resource context, GLuint indx, const GLfloat* values); \
  void (*VertexAttrib2f)(PP_Resource context, GLuint indx, GLfloat x, GLfloat y); \
  void (*VertexAttrib2fv)(PP_Resource context, GLuint indx, const GLfloat* values); \
  void (*VertexAttrib3f)(PP_Resource context, GLuint indx, GLfloat x, GLfloat y, GLfloat z); \
  void (*VertexAttrib3fv)(PP_Resource context, GLuint indx, const GLfloat* values); \
  void (*VertexAttrib4f)(PP_Resource context, GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w); \
  void (*VertexAttrib4fv)(PP_Resource context, GLuint indx, const GLfloat* values); \
  void (*VertexAttribPointer)(PP_Resource context, GLuint indx, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* ptr); \
  void (*Viewport)(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height); \

struct PPB_OpenGLES2_1_0 {
  // The whole list arrives here as one logical line. Its last entry also ends in a backslash, so
  // the blank line after it is what terminates the macro; without that line the struct declaration
  // would be absorbed into the list. A // comment inside the list would swallow the members after
  // it. Do not re-sort the entries mechanically: GetProgramiv stands before GetProgramInfoLog and
  // GetShaderiv before GetShaderInfoLog, which an ordinary sort would swap, making callers reach
  // the wrong functions.
  WF_PPB_OPENGLES2_MEMBERS
};
// clang-format on

/* A separate struct with the same members; the GL glue hands out pointers of this type. */
struct PPB_OpenGLES2 {
  // Same slots at the same offsets, but a distinct type: a pointer to one struct needs a cast to
  // become a pointer to the other. Unlike the short names in the sibling headers, PPB_OpenGLES2 is
  // a struct tag and not a typedef for the versioned table, so C code has to write the struct
  // keyword.
  WF_PPB_OPENGLES2_MEMBERS
};

// With 8-byte pointers the table takes 142 * 8 = 1136 bytes, and Viewport, the last slot, sits at
// offset 141 * 8 = 1128. With 4-byte pointers the figures are 568 and 564. A count notices an
// added or dropped member but not two members that changed places, since function pointers have
// the same size; order has to be checked by eye.
PP_ASSERT_TABLE_SLOTS(struct PPB_OpenGLES2_1_0, 142);
// Repeated for the second struct because it is a type of its own, even though both come from the
// same list.
PP_ASSERT_TABLE_SLOTS(struct PPB_OpenGLES2, 142);
// Also covers the case where a GL header came first and the typedefs above were skipped, so that
// header's GLintptr is the one tested. BufferSubData takes its offset in this type; a different
// width on the two sides of the call would misplace the arguments after it on stack-based
// conventions.
PP_STATIC_ASSERT(sizeof(GLintptr) == sizeof(void*), "GLintptr is pointer-sized");
// BufferData and BufferSubData take their byte counts in this type, so it has to be wide enough
// for the largest object a pointer can address.
PP_STATIC_ASSERT(sizeof(GLsizeiptr) == sizeof(void*), "GLsizeiptr is pointer-sized");

PP_EXTERN_C_END

#endif
