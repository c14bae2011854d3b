/*
 * Turns a backend choice into an object: build flags tell which backends exist, the environment
 * and a WGL trial settle the default, and the factory constructs a backend by kind. The default is
 * only a kind; making the backend is a separate call.
 */
#include "gl_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace wfhost {

bool GraphicsBackendBuilt(GraphicsBackend backend) {
  switch (backend) {
    case GraphicsBackend::kRecorder:
      return true;
    case GraphicsBackend::kEgl:
      return WFHOST_HAVE_EGL != 0;
    case GraphicsBackend::kWgl:
      return WFHOST_HAVE_WGL != 0;
  }
  return false;
}

GraphicsBackend DefaultGraphicsBackend() {
  // Decided once: the answer must not change while tests decide whether to skip.
  static const GraphicsBackend kDefault = [] {
    const char* wanted = std::getenv("WFHOST_GL");
    // Only the exact word recorder counts; any other value falls through to the choice below, so
    // the variable cannot force EGL or WGL.
    if (wanted && std::strcmp(wanted, "recorder") == 0) return GraphicsBackend::kRecorder;
    if (GraphicsBackendBuilt(GraphicsBackend::kEgl)) return GraphicsBackend::kEgl;
#if WFHOST_HAVE_WGL
    std::string why;
    if (WglContextsWork(&why)) return GraphicsBackend::kWgl;
    std::fprintf(stderr, "wfhost: no WGL context (%s); the GLES2 interface is the GL recorder\n",
                 why.c_str());
#endif
    return GraphicsBackend::kRecorder;
  }();
  return kDefault;
}

bool PixelsAvailable() { return DefaultGraphicsBackend() != GraphicsBackend::kRecorder; }

std::unique_ptr<GlBackend> MakeGlBackend(GraphicsBackend kind) {
  switch (kind) {
    case GraphicsBackend::kRecorder:
      return MakeRecordingBackend();
    case GraphicsBackend::kEgl:
#if WFHOST_HAVE_EGL
      return MakeEglBackend();
#else
      // Leaves the switch for the throw, and keeps a factory this build does not define out of the
      // link.
      break;
#endif
    case GraphicsBackend::kWgl:
#if WFHOST_HAVE_WGL
      return MakeWglBackend();
#else
      break;
#endif
  }
  throw std::invalid_argument("wfhost::Host: this build lacks that graphics backend");
}

}  // namespace wfhost
