// The EGL backend: one surfaceless EGL display for the host, one EGL context per 3D context.
#include <cstdlib>
#include <memory>
#include <string>

#include "egl_context.h"
#include "gl_backend.h"

namespace wfhost {

// Defined in ppb_opengles2_egl.cc.
const void* EglOpenGLES2Interface();

namespace {

class EglBackend : public GlBackend {
 public:
  EglBackend() {
    // llvmpipe starts one thread per core by default; the machines running tests are shared. Set
    // while the host is made, before any module thread exists: setenv is not safe beside others.
    setenv("LP_NUM_THREADS", "2", 0);
  }

  GraphicsBackend kind() const override { return GraphicsBackend::kEgl; }

  std::unique_ptr<GlBackendContext> CreateContext(const GlBackendContext* share, bool depth_stencil,
                                                  std::string* error) override {
    if (!display_.Initialize(error)) return nullptr;
    // Only contexts of this backend reach it (Graphics keeps one backend).
    return EglContext::Create(&display_, static_cast<const EglContext*>(share), depth_stencil,
                              error);
  }

  const void* OpenGLES2Table() const override { return EglOpenGLES2Interface(); }

 private:
  // Outlives every context: Graphics ends its contexts before it drops the backend.
  EglDisplay display_;
};

}  // namespace

std::unique_ptr<GlBackend> MakeEglBackend() { return std::make_unique<EglBackend>(); }

}  // namespace wfhost
