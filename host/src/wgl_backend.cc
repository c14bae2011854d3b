// The WGL backend: one hidden window with its pixel format for the host, one WGL context per 3D
// context (wgl_context.h).
#include <memory>
#include <string>

#include "gl_backend.h"
#include "wgl_context.h"

namespace wfhost {

// Defined in ppb_opengles2_wgl.cc.
const void* WglOpenGLES2Interface();

namespace {

class WglBackend : public GlBackend {
 public:
  GraphicsBackend kind() const override { return GraphicsBackend::kWgl; }

  std::unique_ptr<GlBackendContext> CreateContext(const GlBackendContext* share, bool depth_stencil,
                                                  std::string* error) override {
    if (!window_.Initialize(error)) return nullptr;
    // Only contexts of this backend reach it (Graphics keeps one backend).
    return WglContext::Create(&window_, static_cast<const WglContext*>(share), depth_stencil,
                              error);
  }

  const void* OpenGLES2Table() const override { return WglOpenGLES2Interface(); }

 private:
  // Outlives every context: Graphics ends its contexts before it drops the backend.
  WglWindow window_;
};

}  // namespace

std::unique_ptr<GlBackend> MakeWglBackend() { return std::make_unique<WglBackend>(); }

}  // namespace wfhost
