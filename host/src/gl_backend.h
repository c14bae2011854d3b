// The drawing side of the host's 3D contexts, one of three backends chosen when the Host is made:
// - EGL (egl_backend.cc): a real OpenGL ES context per 3D context on Mesa's surfaceless EGL; it
//   draws, presents and reads back pixels. Built where EGL exists (Linux).
// - WGL (wgl_backend.cc): a desktop OpenGL context per 3D context through WGL on a hidden window,
//   serving the module OpenGL ES 2.0 as a browser would; it draws, presents and reads back
//   pixels. Built on Windows (under Wine: Mesa through GLX on an X display).
// - the recorder (recording_backend.cc): no GL at all. Its GLES2 table keeps the state a module
//   and tests read back (object names, bindings, shader and program status, texture images,
//   pixel store, viewport) and draws nothing, so presented pictures are empty. Built everywhere.
// The tables record calls and check threads the same way (gl_entry.h).
//
// Threads: main thread only.
#ifndef WFHOST_SRC_GL_BACKEND_H_
#define WFHOST_SRC_GL_BACKEND_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "wfhost/host.h"
#include "wfhost/picture.h"

namespace wfhost {

// One 3D context as its backend sees it.
class GlBackendContext {
 public:
  virtual ~GlBackendContext() = default;
  // Makes this the context that GL calls go to; false when that failed.
  virtual bool MakeCurrent() = 0;
  // (Re)allocates the drawing buffer (contents undefined afterwards). On a context's first size
  // the host also sets the viewport and the scissor box, unless the module set them already.
  virtual void Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) = 0;
  // Takes the drawn buffer as the presented picture. Module-visible GL state stays as it was.
  virtual void Present() = 0;
  // Whether the GL has finished the last presented picture, waiting at most `wait` for it. The
  // host completes a swap only then. A backend that presents synchronously keeps the default.
  virtual bool PresentFinished(std::chrono::microseconds /*wait*/) { return true; }
  // The presented picture, top row first; empty when the backend draws no pixels.
  virtual Picture ReadPresented() = 0;
};

class GlBackend {
 public:
  virtual ~GlBackend() = default;
  virtual GraphicsBackend kind() const = 0;
  // A new context, current afterwards. `share` is null or a context of this backend whose
  // objects the new one shares. Null with *error set on failure.
  virtual std::unique_ptr<GlBackendContext> CreateContext(const GlBackendContext* share,
                                                          bool depth_stencil,
                                                          std::string* error) = 0;
  // The "PPB_OpenGLES2;1.0" table that serves this backend's contexts.
  virtual const void* OpenGLES2Table() const = 0;
};

// Throws std::invalid_argument for a backend this build lacks (EGL on Windows, WGL elsewhere).
std::unique_ptr<GlBackend> MakeGlBackend(GraphicsBackend kind);

// Defined by each backend's file; the EGL and WGL ones only where they are built.
std::unique_ptr<GlBackend> MakeEglBackend();
std::unique_ptr<GlBackend> MakeWglBackend();
std::unique_ptr<GlBackend> MakeRecordingBackend();
// Whether a WGL context that serves ES 2.0 can be made here; *why says what failed (WGL builds).
bool WglContextsWork(std::string* why);

}  // namespace wfhost

#endif  // WFHOST_SRC_GL_BACKEND_H_
