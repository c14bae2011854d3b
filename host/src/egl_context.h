// The EGL backend's side of one PPB_Graphics3D context: an EGL context on Mesa's surfaceless
// platform that draws into a framebuffer object standing in for the module's default
// framebuffer, and a second one that holds the presented picture; the two trade places at a
// swap (default_framebuffer.h).
//
// Threads: main thread only, and every operation except the constructor's caller contract
// requires this context to be current (EglDisplay::MakeCurrent).
#ifndef WFHOST_SRC_EGL_CONTEXT_H_
#define WFHOST_SRC_EGL_CONTEXT_H_

#include <memory>
#include <string>

#include "egl_headers.h"  // first: default_framebuffer.h takes its GL names

#include "default_framebuffer.h"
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

class EglContext : public DefaultFramebuffer<EsFunctions> {
 public:
  // Creates the EGL context and makes it current. `share` may be null.
  static std::unique_ptr<EglContext> Create(EglDisplay* display, const EglContext* share,
                                            bool depth_stencil, std::string* error);
  ~EglContext()
      override;  // makes itself current to free its objects, then destroys the EGL context
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  bool MakeCurrent() override { return display_->MakeCurrent(context_); }
  using Functions = EsFunctions;  // for gl_forwarding_table.h

 private:
  EglContext(EglDisplay* display, EGLContext context);

  EglDisplay* display_;  // not owned; outlives every context
  EGLContext context_;   // owned
};

}  // namespace wfhost

#endif  // WFHOST_SRC_EGL_CONTEXT_H_
