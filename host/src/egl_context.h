// The EGL backend's side of one PPB_Graphics3D context: an EGL context on Mesa's surfaceless
// platform that draws into a framebuffer object standing in for the module's default
// framebuffer, and a second one that holds the presented picture; the two trade places at a
// swap.
//
// Threads: main thread only, and every operation except the constructor's caller contract
// requires this context to be current (EglDisplay::MakeCurrent).
#ifndef WFHOST_SRC_EGL_CONTEXT_H_
#define WFHOST_SRC_EGL_CONTEXT_H_

#include <memory>
#include <string>

#include "egl_headers.h"
#include "es_functions.h"
#include "gl_backend.h"
#include "wfhost/picture.h"

namespace wfhost {

// The surfaceless EGL display, initialized on first use, and the record of which context is
// current on the main thread.
class EglDisplay {
 public:
  EglDisplay() = default;
  ~EglDisplay();
  EglDisplay(const EglDisplay&) = delete;
  EglDisplay& operator=(const EglDisplay&) = delete;

  bool Initialize(std::string* error);  // idempotent
  EGLDisplay display() const { return display_; }
  // Skips the EGL call when `context` is already current.
  bool MakeCurrent(EGLContext context);
  void ReleaseCurrent();

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext current_ = EGL_NO_CONTEXT;
};

class EglContext : public GlBackendContext {
 public:
  // Creates the EGL context and makes it current. `share` may be null.
  static std::unique_ptr<EglContext> Create(EglDisplay* display, const EglContext* share,
                                            bool depth_stencil, std::string* error);
  ~EglContext() override;  // makes itself current to free its objects, then destroys the EGL context
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  bool MakeCurrent() override { return display_->MakeCurrent(context_); }
  using Functions = EsFunctions;
  const EsFunctions& gl() const { return EsEntryPoints(); }

  // The module's glBindFramebuffer: 0 means the context's own framebuffer object.
  void BindModuleFramebuffer(GLenum target, GLuint framebuffer);
  // What the module should see for a framebuffer name the GL reports.
  GLuint ModuleVisibleFramebuffer(GLuint actual) const { return actual == draw_fbo_ ? 0 : actual; }
  // After the module deleted framebuffers: falls back to the own one if GL unbound them.
  void AfterFramebuffersDeleted(GLsizei n, const GLuint* framebuffers);

  // (Re)allocates the drawing buffer; its contents are undefined afterwards.
  void Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) override;
  // The drawn buffer becomes the presented one, without a copy or a wait for the GL; the
  // module's framebuffer 0 moves to the other buffer. Module-visible GL state is left as it was.
  void Present() override;
  // Polls (or waits up to `wait` for) the fence of the last present.
  bool PresentFinished(std::chrono::microseconds wait) override;
  // The presented picture, top row first. Module-visible GL state is left as it was.
  Picture ReadPresented() override;

 private:
  EglContext(EglDisplay* display, EGLContext context);
  GLuint MappedModuleFramebuffer() const { return module_framebuffer_ == 0 ? draw_fbo_ : module_framebuffer_; }
  void AllocateRenderbuffer(GLuint renderbuffer, GLenum format, GLsizei width, GLsizei height);

  EglDisplay* display_;  // not owned; outlives every context
  EGLContext context_;   // owned
  // GL objects of the host, all in this context:
  GLuint draw_fbo_ = 0;        // the module's framebuffer 0
  GLuint color_rb_ = 0;        // RGBA8 colour of draw_fbo_
  GLuint depth_stencil_rb_ = 0;  // depth/stencil of both framebuffers, when asked for
  GLuint presented_fbo_ = 0;   // holds the picture of the last swap
  GLuint presented_rb_ = 0;    // RGBA8 colour of presented_fbo_
  GLsizei width_ = 0;          // of color_rb_ and depth_stencil_rb_
  GLsizei height_ = 0;
  GLsizei presented_width_ = 0;
  GLsizei presented_height_ = 0;
  GLuint module_framebuffer_ = 0;  // what the module last bound (0 = own)
  GLsync present_fence_ = nullptr;  // signalled when the GL has finished the last present
};

}  // namespace wfhost

#endif  // WFHOST_SRC_EGL_CONTEXT_H_
