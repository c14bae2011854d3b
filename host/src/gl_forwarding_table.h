// The "PPB_OpenGLES2;1.0" members as every backend that forwards to a real GL serves them (EGL,
// WGL). ContextT is the backend's context class; it has gl(), an object with one function
// pointer per member named as the member (EsFunctions, WglFunctions), and the module's
// framebuffer 0 (BindModuleFramebuffer, ModuleVisibleFramebuffer, AfterFramebuffersDeleted).
//
// Every member runs the thread check, the context lookup and the call record of gl_entry.h,
// then calls the context's GL; a call on context 0, a dead or a lost context is ignored and
// value-returning members answer 0, as browsers do. The members below the generic Thunk give the
// module its framebuffer 0 or feed the GL state tests query. A backend's table file starts from
// MakeTable() and puts its own members in.
//
// Threads: any thread may call a member; only main-thread calls reach GL.
#ifndef WFHOST_SRC_GL_FORWARDING_TABLE_H_
#define WFHOST_SRC_GL_FORWARDING_TABLE_H_

#include <string>
#include <utility>

#include "gl_entry.h"
#include "ppapi/c/ppb_opengles2.h"

namespace wfhost {

// Holds static functions only, so their addresses fit a C table, and the PP_Resource of each call
// is what finds the context. Members keep one order: Enter, test the entry, Record, GL, then a
// note to the host where it tracks that state.
template <typename ContextT>
struct ForwardingGl {
  using Entry = GlEntry<ContextT>;
  using Functions = typename ContextT::Functions;

  // A false entry may hold a null host, so members test it before Record, which dereferences the
  // host.
  static Entry Enter(PP_Resource context, const char* name) {
    return EnterGl<ContextT>(context, name);
  }

  // Arguments are kept as numbers and pointers as addresses; members record before calling GL, so
  // names or values GL writes to an output array are not in the record.
  template <typename... A>
  static void Record(const Entry& entry, const char* name, PP_Resource context, std::string text,
                     A... args) {
    RecordGl(entry, name, context, std::move(text), args...);
  }

  // Declared without a body: a table member whose type does not match the specialization below
  // fails to compile.
  template <auto Slot, const char* Name, typename Member>
  struct Thunk;
  // Splits the table member's type into its result and its GL arguments, dropping the leading
  // PP_Resource that GL does not take. For Clear, R is void and A is the single mask. Name must be
  // an array with linkage, such as those in gl_names, since a string literal cannot be a template
  // argument.
  template <auto Slot, const char* Name, typename R, typename... A>
  struct Thunk<Slot, Name, R (*)(PP_Resource, A...)> {
    static R Call(PP_Resource context, A... args) {
      const Entry entry = Enter(context, Name);
      // R() is 0 for numbers and null for GetString's pointer, and it is also valid when R is
      // void.
      if (!entry) return R();
      Record(entry, Name, context, std::string(), args...);
      return (entry.gl->gl().*Slot)(args...);
    }
  };

  static void BindFramebuffer(PP_Resource context, GLenum target, GLuint framebuffer) {
    const Entry entry = Enter(context, "BindFramebuffer");
    if (!entry) return;
    Record(entry, "BindFramebuffer", context, std::string(), target, framebuffer);
    // The context does the binding because the module's framebuffer 0 is not GL's own 0;
    // forwarding the number unchanged would bind the wrong one.
    entry.gl->BindModuleFramebuffer(target, framebuffer);
  }

  static void DeleteFramebuffers(PP_Resource context, GLsizei n, const GLuint* framebuffers) {
    const Entry entry = Enter(context, "DeleteFramebuffers");
    if (!entry) return;
    Record(entry, "DeleteFramebuffers", context, std::string(), n, framebuffers);
    entry.gl->gl().DeleteFramebuffers(n, framebuffers);
    // Deleting the bound framebuffer makes GL bind its own 0, which is not the module's, so the
    // context gets its turn after the delete.
    entry.gl->AfterFramebuffersDeleted(n, framebuffers);
  }

  static void GetIntegerv(PP_Resource context, GLenum pname, GLint* params) {
    const Entry entry = Enter(context, "GetIntegerv");
    if (!entry) return;
    Record(entry, "GetIntegerv", context, std::string(), pname, params);
    entry.gl->gl().GetIntegerv(pname, params);
    // GL has just written its real framebuffer name, which is translated in place to the number
    // the module knows. Other queries pass through unchanged.
    if (pname == GL_FRAMEBUFFER_BINDING && params) {
      params[0] =
          static_cast<GLint>(entry.gl->ModuleVisibleFramebuffer(static_cast<GLuint>(params[0])));
    }
  }

  static void PixelStorei(PP_Resource context, GLenum pname, GLint param) {
    const Entry entry = Enter(context, "PixelStorei");
    if (!entry) return;
    Record(entry, "PixelStorei", context, std::string(), pname, param);
    entry.gl->gl().PixelStorei(pname, param);
    // Pixel store is state of each GL context, so the context goes along with the value.
    entry.host->graphics().NotePixelStore(context, pname, param);
  }

  static void TexImage2D(PP_Resource context, GLenum target, GLint level, GLint internalformat,
                         GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type,
                         const void* pixels) {
    const Entry entry = Enter(context, "TexImage2D");
    if (!entry) return;
    Record(entry, "TexImage2D", context, std::string(), target, level, internalformat, width,
           height, border, format, type, pixels);
    entry.gl->gl().TexImage2D(target, level, internalformat, width, height, border, format, type,
                              pixels);
    // Cube map faces have targets of their own and are not noted. The call names a target, not a
    // texture, so GL is asked which texture is bound there on the active unit.
    if (target == GL_TEXTURE_2D) {
      GLint texture = 0;
      entry.gl->gl().GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
      entry.host->graphics().NoteTexImage(
          context, static_cast<GLuint>(texture), level,
          TextureImage{width, height, internalformat, format, type});
    }
  }

  static void ShaderSource(PP_Resource context, GLuint shader, GLsizei count, const char** str,
                           const GLint* length) {
    const Entry entry = Enter(context, "ShaderSource");
    if (!entry) return;
    // Record checks this too, but only after its arguments are built; testing here avoids joining
    // the source when nothing is recorded.
    if (entry.host->recorder().gl_recording()) {
      Record(entry, "ShaderSource", context, JoinShaderSource(count, str, length), shader, count,
             str, length);
    }
    entry.gl->gl().ShaderSource(shader, count, str, length);
  }

  // Written out, not left to the Thunk, so that the record holds the name's text and not just its
  // address.
  static GLint GetUniformLocation(PP_Resource context, GLuint program, const char* name) {
    const Entry entry = Enter(context, "GetUniformLocation");
    if (!entry) return 0;
    // A null name is recorded as empty text but reaches GL unchanged.
    Record(entry, "GetUniformLocation", context, name ? name : "", program, name);
    return entry.gl->gl().GetUniformLocation(program, name);
  }

  static GLint GetAttribLocation(PP_Resource context, GLuint program, const char* name) {
    const Entry entry = Enter(context, "GetAttribLocation");
    // An ignored call answers 0, which is also a valid location; GL itself gives -1 for an unknown
    // name.
    if (!entry) return 0;
    Record(entry, "GetAttribLocation", context, name ? name : "", program, name);
    return entry.gl->gl().GetAttribLocation(program, name);
  }

  static void BindAttribLocation(PP_Resource context, GLuint program, GLuint index,
                                 const char* name) {
    const Entry entry = Enter(context, "BindAttribLocation");
    if (!entry) return;
    Record(entry, "BindAttribLocation", context, name ? name : "", program, index, name);
    entry.gl->gl().BindAttribLocation(program, index, name);
  }

  static void Viewport(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
    const Entry entry = Enter(context, "Viewport");
    if (!entry) return;
    Record(entry, "Viewport", context, std::string(), x, y, width, height);
    entry.gl->gl().Viewport(x, y, width, height);
    // Tells graphics that the module chose a viewport, which the host's first sizing of the
    // context must leave alone.
    entry.host->graphics().NoteViewportSet(context);
  }

  static void Scissor(PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
    const Entry entry = Enter(context, "Scissor");
    if (!entry) return;
    Record(entry, "Scissor", context, std::string(), x, y, width, height);
    entry.gl->gl().Scissor(x, y, width, height);
    // Noted apart from the viewport: a module may set one and leave the other to the host.
    entry.host->graphics().NoteScissorSet(context);
  }

  static void GenTextures(PP_Resource context, GLsizei n, GLuint* textures) {
    const Entry entry = Enter(context, "GenTextures");
    if (!entry) return;
    Record(entry, "GenTextures", context, std::string(), n, textures);
    entry.gl->gl().GenTextures(n, textures);
    // Has to follow the GL call, which writes the new names into the array.
    entry.host->graphics().NoteGenTextures(context, n, textures);
  }

  static void DeleteTextures(PP_Resource context, GLsizei n, const GLuint* textures) {
    const Entry entry = Enter(context, "DeleteTextures");
    if (!entry) return;
    Record(entry, "DeleteTextures", context, std::string(), n, textures);
    entry.gl->gl().DeleteTextures(n, textures);
    // GL only reads the array, so the names are still there to pass on after the delete.
    entry.host->graphics().NoteDeleteTextures(context, n, textures);
  }

  // Every member: the generic Thunk, or the host's own above.
  static PPB_OpenGLES2_1_0 MakeTable() {
    PPB_OpenGLES2_1_0 table{};
#define WF_GL_FILL(name) \
  table.name = &Thunk<&Functions::name, gl_names::k##name, decltype(PPB_OpenGLES2_1_0::name)>::Call;
    // Fills the whole table with Thunks first; the assignments below then replace thirteen of
    // them. Run after those, this would put the Thunks back, and framebuffer 0 and the host's
    // notes would be lost.
    WF_GL_ALL_MEMBERS(WF_GL_FILL)
#undef WF_GL_FILL
    table.BindFramebuffer = &BindFramebuffer;
    table.DeleteFramebuffers = &DeleteFramebuffers;
    table.GetIntegerv = &GetIntegerv;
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
};

}  // namespace wfhost

#endif  // WFHOST_SRC_GL_FORWARDING_TABLE_H_
