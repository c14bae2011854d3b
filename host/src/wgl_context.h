// The WGL backend's side of one PPB_Graphics3D context: a desktop OpenGL (compatibility
// profile) context made through WGL on a hidden window of the host's. It draws into a
// framebuffer object standing in for the module's default framebuffer; a second buffer holds the
// presented picture, and the two trade places at a swap. The window's own buffer is never drawn to.
//
// Threads: main thread only (the thread that made the window), and every operation except
// Create requires this context to be current (WglWindow::MakeCurrent).
#ifndef WFHOST_SRC_WGL_CONTEXT_H_
#define WFHOST_SRC_WGL_CONTEXT_H_

#include "wgl_headers.h"  // first: the PPAPI table then takes the Khronos GL types

#include <map>
#include <memory>
#include <string>

#include "gl_backend.h"
#include "gl_entry.h"
#include "ppapi/c/ppb_opengles2.h"
#include "wfhost/picture.h"

namespace wfhost {

// GL's entry point for a GLES2 table member: the member's signature without its context
// argument, in GL's calling convention.
template <typename Member>
struct WglPointer;
template <typename R, typename... A>
struct WglPointer<R (*)(PP_Resource, A...)> {
  using type = R(GL_APIENTRY*)(A...);
};

// The GL entry points of the window's pixel format: one for every member of the GLES2 table,
// and what presenting needs beyond them. wglGetProcAddress answers the newer ones, opengl32.dll's
// exports the OpenGL 1.1 ones.
struct WglFunctions {
#define WF_WGL_POINTER(name) WglPointer<decltype(PPB_OpenGLES2_1_0::name)>::type name = nullptr;
  WF_GL_ALL_MEMBERS(WF_WGL_POINTER)
#undef WF_WGL_POINTER
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;

  // Needs a current context. False with *error naming the first entry point GL lacks.
  bool Load(std::string* error);
};

// The host's hidden window with its pixel format, the GL entry points, and the record of which
// context is current on the main thread.
class WglWindow {
 public:
  WglWindow() = default;
  ~WglWindow();  // releases the current context and destroys the window
  WglWindow(const WglWindow&) = delete;
  WglWindow& operator=(const WglWindow&) = delete;

  bool Initialize(std::string* error);  // idempotent
  HDC dc() const { return dc_; }
  // Skips the WGL call when `context` is already current.
  bool MakeCurrent(HGLRC context);
  void ReleaseCurrent();
  // Loads the entry points once; needs a current context.
  bool LoadFunctions(std::string* error);
  const WglFunctions& gl() const { return gl_; }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC current_ = nullptr;
  bool loaded_ = false;
  WglFunctions gl_;
};

// The module's shader texts, by shader name, for the contexts of one share group: GL holds the
// text the host compiled, the module is answered with its own.
using ModuleShaderTexts = std::map<GLuint, std::string>;

class WglContext : public GlBackendContext {
 public:
  // Creates the WGL context and makes it current. `share` may be null.
  static std::unique_ptr<WglContext> Create(WglWindow* window, const WglContext* share, bool depth_stencil,
                                            std::string* error);
  ~WglContext() override;  // makes itself current to free its objects, then deletes the WGL context
  WglContext(const WglContext&) = delete;
  WglContext& operator=(const WglContext&) = delete;

  bool MakeCurrent() override { return window_->MakeCurrent(context_); }
  using Functions = WglFunctions;
  const WglFunctions& gl() const { return window_->gl(); }
  ModuleShaderTexts& shader_texts() { return *shader_texts_; }

  // The module's glBindFramebuffer: 0 means the context's own framebuffer object.
  void BindModuleFramebuffer(GLenum target, GLuint framebuffer);
  // What the module should see for a framebuffer name the GL reports.
  GLuint ModuleVisibleFramebuffer(GLuint actual) const { return actual == draw_fbo_ ? 0 : actual; }
  // After the module deleted framebuffers: falls back to the own one if GL unbound them.
  void AfterFramebuffersDeleted(GLsizei n, const GLuint* framebuffers);

  void Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) override;
  // The drawn buffer becomes the presented one without a copy; the module's framebuffer 0
  // moves to the other buffer. Module-visible GL state is left as it was.
  void Present() override;
  // The presented picture, top row first. Module-visible GL state is left as it was.
  Picture ReadPresented() override;

 private:
  WglContext(WglWindow* window, HGLRC context, std::shared_ptr<ModuleShaderTexts> shader_texts);
  GLuint MappedModuleFramebuffer() const { return module_framebuffer_ == 0 ? draw_fbo_ : module_framebuffer_; }
  void AllocateRenderbuffer(GLuint renderbuffer, GLenum format, GLsizei width, GLsizei height);

  WglWindow* window_;  // not owned; outlives every context
  HGLRC context_;      // owned
  std::shared_ptr<ModuleShaderTexts> shader_texts_;  // shared with the contexts sharing objects
  // GL objects of the host, all in this context:
  GLuint draw_fbo_ = 0;          // the module's framebuffer 0
  GLuint color_rb_ = 0;          // RGBA8 colour of draw_fbo_
  GLuint depth_stencil_rb_ = 0;  // depth/stencil of both framebuffers, when asked for
  GLuint presented_fbo_ = 0;     // holds the picture of the last swap
  GLuint presented_rb_ = 0;      // RGBA8 colour of presented_fbo_
  GLsizei width_ = 0;
  GLsizei height_ = 0;
  GLsizei presented_width_ = 0;
  GLsizei presented_height_ = 0;
  GLuint module_framebuffer_ = 0;  // what the module last bound (0 = own)
};

// The text the desktop GL compiles for a module's shader: a shader that does not begin with
// its own "#version" is GLSL ES 1.00, as on an ES 2.0 GL, so "#version 100" goes in front,
// followed by a "#line" that keeps the module's line numbers in compile logs.
std::string GlslEsShaderText(const std::string& module_text);

}  // namespace wfhost

#endif  // WFHOST_SRC_WGL_CONTEXT_H_
