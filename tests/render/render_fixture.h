// The renderer on a plain instance of the test module, in a fresh headless host per test.
#ifndef WF_TESTS_RENDER_RENDER_FIXTURE_H_
#define WF_TESTS_RENDER_RENDER_FIXTURE_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/main_thread.h"
#include "render/video_renderer.h"
#include "test_frame.h"
#include "wfhost/host.h"

namespace pp {
class Instance;
}

namespace corvale {

// Reads the renderer's geometry and textures, and builds one with other shader texts.
class VideoRendererTestPeer {
 public:
  struct Textures {
    GLuint y = 0;
    GLuint u = 0;
    GLuint v = 0;
  };
  static std::shared_ptr<VideoRenderer> CreateWithShaders(pp::Instance* instance,
                                                          const ShaderSources& shaders) {
    return VideoRenderer::CreateWithShaders(instance, shaders);
  }
  // The test reads on the host's main thread, as the renderer's own main-thread code does.
  static std::array<float, 8> Positions(VideoRenderer& renderer, StreamIndex stream) {
    WF_DCHECK_MAIN_THREAD();
    return renderer.StreamOf(stream).positions();
  }
  static std::array<float, 8> TexCoords(VideoRenderer& renderer, StreamIndex stream) {
    WF_DCHECK_MAIN_THREAD();
    return renderer.StreamOf(stream).texCoords();
  }
  // The renderer's own copy of the stream's render context, and its 3D context object.
  static const void* RenderContextOf(VideoRenderer& renderer, StreamIndex stream) {
    pp::AutoLock lock(renderer.contextMutex_);
    return renderer.renderContexts_[corvale::IndexOf(stream)].get();
  }
  static const void* GraphicsOf(VideoRenderer& renderer) {
    WF_DCHECK_MAIN_THREAD();
    return renderer.graphics_.get();
  }
  static Textures TexturesOf(VideoRenderer& renderer, StreamIndex stream) {
    WF_DCHECK_MAIN_THREAD();
    const corvale::PlaneTextures& textures = renderer.StreamOf(stream).textures_;
    return {textures.name(0), textures.name(1), textures.name(2)};
  }
};

}  // namespace corvale

namespace wf_test {

using corvale::LOCAL_STREAM;
using corvale::REMOTE_STREAM;
using corvale::StreamIndex;
using corvale::VideoRenderer;
using corvale::VideoRendererTestPeer;

// A quad as the renderer stores it, read back as its four edges.
struct Edges {
  float left, right, top, bottom;
};
Edges EdgesOf(const std::array<float, 8>& quad);

// Pixel rectangle [x0, x1) x [y0, y1) of a quad in a buffer of width x height, top row 0.
struct PixelRect {
  int x0, y0, x1, y1;
};
PixelRect ToPixels(const Edges& edges, int width, int height);

// A sample that is clearly picture, or clearly the black around it.
bool IsBlack(const wfhost::Rgba& pixel);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A second plain instance of the module (the first is made by SetUp).
  PP_Instance NewInstance();
  pp::Instance* InstanceObject(PP_Instance instance) const;
  pp::Instance* instanceObject() const { return InstanceObject(instance_); }

  // DeliverFrame on a thread of its own (as the engine does); answers its result.
  int Deliver(StreamIndex stream, TestFrame& frame, int rotation = 0, bool mirrored = false);
  int Deliver(VideoRenderer& renderer, StreamIndex stream, TestFrame& frame, int rotation = 0,
              bool mirrored = false);
  void Settle() { host_->RunUntilIdle(); }
  wfhost::Picture Picture(PP_Instance instance = 0);
  // False where the host's GL is the recorder (WFHOST_GL=recorder): it draws nothing, so checks
  // of pictures are left out there (a whole test about pictures skips, tests/support/pixels.h).
  bool pixels() const { return host_->pixels_available(); }

  std::vector<std::string> Lines(PP_LogLevel level) const;
  bool HasLine(PP_LogLevel level, const std::string& text) const;
  std::vector<wfhost::GlCall> Calls(const std::string& name) const;

  TestFrame::Ptr Frame(int width, int height) { return TestFrame::Make(width, height, counters_); }

  // Set before SetUp to keep an interface from the module from the start.
  std::string withheld_;
  std::unique_ptr<wfhost::Host> host_;
  PP_Instance instance_ = 0;
  std::shared_ptr<FrameCounters> counters_ = std::make_shared<FrameCounters>();
  std::shared_ptr<VideoRenderer> renderer_;

 private:
  std::vector<PP_Instance> instances_;  // every instance made, destroyed by TearDown
};

}  // namespace wf_test

#endif  // WF_TESTS_RENDER_RENDER_FIXTURE_H_
