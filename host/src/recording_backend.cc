// The recorder backend: contexts that keep GL state and draw nothing (recording_context.h).
#include <memory>
#include <string>

#include "gl_backend.h"
#include "recording_context.h"

namespace wfhost {

// Defined in ppb_opengles2_recorder.cc.
const void* RecordingOpenGLES2Interface();

namespace {

class RecordingBackend : public GlBackend {
 public:
  GraphicsBackend kind() const override { return GraphicsBackend::kRecorder; }

  std::unique_ptr<GlBackendContext> CreateContext(const GlBackendContext* share, bool depth_stencil,
                                                  std::string* /*error*/) override {
    // Only contexts of this backend reach it (Graphics keeps one backend).
    return std::make_unique<RecordingContext>(static_cast<const RecordingContext*>(share),
                                              depth_stencil);
  }

  const void* OpenGLES2Table() const override { return RecordingOpenGLES2Interface(); }
};

}  // namespace

std::unique_ptr<GlBackend> MakeRecordingBackend() { return std::make_unique<RecordingBackend>(); }

}  // namespace wfhost
