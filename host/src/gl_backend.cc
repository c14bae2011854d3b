#include "gl_backend.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace wfhost {

bool GraphicsBackendBuilt(GraphicsBackend backend) {
#if WFHOST_HAVE_EGL
  return true;
#else
  return backend == GraphicsBackend::kRecorder;
#endif
}

GraphicsBackend DefaultGraphicsBackend() {
  // Read once: the answer must not change while tests decide whether to skip.
  static const GraphicsBackend kDefault = [] {
    const char* wanted = std::getenv("WFHOST_GL");
    if (wanted && std::strcmp(wanted, "recorder") == 0) return GraphicsBackend::kRecorder;
    return GraphicsBackendBuilt(GraphicsBackend::kEgl) ? GraphicsBackend::kEgl : GraphicsBackend::kRecorder;
  }();
  return kDefault;
}

bool PixelsAvailable() { return DefaultGraphicsBackend() == GraphicsBackend::kEgl; }

std::unique_ptr<GlBackend> MakeGlBackend(GraphicsBackend kind) {
  switch (kind) {
    case GraphicsBackend::kRecorder:
      return MakeRecordingBackend();
    case GraphicsBackend::kEgl:
#if WFHOST_HAVE_EGL
      return MakeEglBackend();
#else
      break;
#endif
  }
  throw std::invalid_argument("wfhost::Host: this build has no EGL; only GraphicsBackend::kRecorder");
}

}  // namespace wfhost
