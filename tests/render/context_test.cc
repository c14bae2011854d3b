// The 3D context: loss before and after frames, a failed bind and the recovery, a program
// that does not build, and a host without the GLES2 interface.
#include <string>
#include <vector>

#include "render/shader_sources.h"
#include "render_fixture.h"
#include "pixels.h"

namespace wf_test {
namespace {

// A text shorter than the prefix gives false: compare() clamps the count to the text's length, and
// the shorter string then compares unequal.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// LocalShown and RemoteShown sample fixed points, the centres of the lower half (local) and the
// upper half (remote) of a 640 x 960 area. At another size a test has to pick its own points, as
// the 800-wide case below does, and both need a backend that yields pixels.
class ContextTest : public RenderTest {
 protected:
  // A wide local and a small remote frame, both flat grey.
  void DeliverBoth() {
    TestFrame::Ptr local = Frame(640, 480);
    // Neutral chroma makes this a grey of about 1.164 * (180 - 16) = 191 per channel, far enough
    // from black for IsBlack to tell a drawn picture from an empty area.
    local->FillFlat({180, 128, 128});
    TestFrame::Ptr remote = Frame(320, 240);
    remote->FillFlat({180, 128, 128});
    // A failed ASSERT here leaves this helper but not the calling test, which goes on with
    // whatever was delivered.
    ASSERT_EQ(Deliver(REMOTE_STREAM, *remote), 0);
    ASSERT_EQ(Deliver(LOCAL_STREAM, *local), 0);
    Settle();
  }
  bool LocalShown() { return !IsBlack(Picture().At(320, 720)); }
  bool RemoteShown() { return !IsBlack(Picture().At(320, 240)); }
};

TEST_F(ContextTest, LossBeforeAnyFrameGivesANewContextAndAnEmptyBlackArea) {
  renderer_->SetPositionSize(640, 960, 1.0f);
  const PP_Resource lost = host_->BoundContext(instance_);
  ASSERT_NE(lost, 0);
  host_->ClearConsoleEntries();
  // Read before the loss, so that the check below counts just the swaps that the loss causes.
  const int64_t swaps = host_->CompletedSwapCount(instance_);
  ASSERT_TRUE(host_->LoseContext(instance_));
  Settle();
  const PP_Resource context = host_->BoundContext(instance_);
  ASSERT_NE(context, 0);
  EXPECT_NE(context, lost);
  // CreateTextures runs for both streams, as the log below shows, but with no frame yet there is
  // no size to allocate, so the new context holds no texture.
  EXPECT_TRUE(host_->LiveTextures(context).empty());
  EXPECT_EQ(host_->ContextSize(context).width, 640);
  EXPECT_EQ(host_->ContextSize(context).height, 960);
  EXPECT_EQ(host_->CompletedSwapCount(instance_), swaps + 1) << "it draws at once";
  if (pixels()) {
    const wfhost::Picture picture = Picture();
    // Rows 479 and 480 lie on either side of the border between the remote and local halves; 0 and
    // 959 are the outer edges.
    for (int y : {0, 479, 480, 959}) {
      for (int x : {0, 320, 639}) {
        EXPECT_TRUE(IsBlack(picture.At(x, y))) << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(
      Lines(PP_LOGLEVEL_LOG),
      (std::vector<std::string>{
          "VideoRenderer::Graphics3DContextLost() called.", "VideoRenderer::InitGL() called.",
          "VideoRenderer::CreateTextures() called.", "VideoRenderer::CreateTextures() called."}));
  EXPECT_TRUE(Lines(PP_LOGLEVEL_ERROR).empty());
}

TEST_F(ContextTest, LossAfterFramesRebuildsTexturesAndTheNextFramesShowAgain) {
  renderer_->SetPositionSize(640, 960, 1.0f);
  DeliverBoth();
  if (pixels()) {
    ASSERT_TRUE(LocalShown());
    ASSERT_TRUE(RemoteShown());
  }
  // Kept from before the loss: no frame arrives until both quads are compared again, so equality
  // shows that the geometry outlives the context.
  const std::array<float, 8> localQuad = VideoRendererTestPeer::Positions(*renderer_, LOCAL_STREAM);
  const std::array<float, 8> remoteQuad =
      VideoRendererTestPeer::Positions(*renderer_, REMOTE_STREAM);

  ASSERT_TRUE(host_->LoseContext(instance_));
  Settle();
  const PP_Resource context = host_->BoundContext(instance_);
  // Three planes for each of two streams, made again without a new frame, from the sizes of the
  // earlier ones.
  EXPECT_EQ(host_->LiveTextures(context).size(), 6u);
  const struct {
    StreamIndex stream;
    int w, h;
  } streams[] = {{LOCAL_STREAM, 640, 480}, {REMOTE_STREAM, 320, 240}};
  for (const auto& s : streams) {
    const VideoRendererTestPeer::Textures t =
        VideoRendererTestPeer::TexturesOf(*renderer_, s.stream);
    ASSERT_TRUE(host_->TextureImageOf(context, t.y).has_value());
    EXPECT_EQ(host_->TextureImageOf(context, t.y)->width, s.w);
    // Chroma planes have half the height: 240 for the 640 x 480 local frame, 120 for the 320 x 240
    // remote one.
    EXPECT_EQ(host_->TextureImageOf(context, t.v)->height, s.h / 2);
  }
  EXPECT_EQ(VideoRendererTestPeer::Positions(*renderer_, LOCAL_STREAM), localQuad);
  EXPECT_EQ(VideoRendererTestPeer::Positions(*renderer_, REMOTE_STREAM), remoteQuad);

  DeliverBoth();
  if (pixels()) {
    EXPECT_TRUE(LocalShown());
    EXPECT_TRUE(RemoteShown());
  }
}

// Frames that came while no context existed are shown once a context is made and the next
// frame uploads: the textures are made again in the new context.
TEST_F(ContextTest, FramesBeforeAContextAreShownOnceOneIsBound) {
  struct Case {
    const char* name;
    bool failFirstBind;
  };
  for (const Case& c : {Case{"before the first view", false}, Case{"after a failed bind", true}}) {
    SCOPED_TRACE(c.name);
    // A fresh element each time: an instance keeps the context it was last bound to.
    renderer_.reset();
    instance_ = NewInstance();
    renderer_ = VideoRenderer::Create(instanceObject());
    host_->ClearConsoleEntries();
    if (c.failFirstBind) {
      host_->SetFailBindGraphics(true);
      renderer_->SetPositionSize(640, 960, 1.0f);
      EXPECT_EQ(Lines(PP_LOGLEVEL_ERROR), std::vector<std::string>{"Unable to bind 3D context."});
      EXPECT_EQ(host_->BoundContext(instance_), 0);
      // Binding works again from here, so the missing context after the repeated size below comes
      // from the unchanged size and not from another failed bind.
      host_->SetFailBindGraphics(false);
    }
    const int64_t swaps = host_->CompletedSwapCount(instance_);
    DeliverBoth();
    EXPECT_EQ(host_->CompletedSwapCount(instance_), swaps) << "no context: nothing is drawn";

    if (c.failFirstBind) {
      renderer_->SetPositionSize(640, 960, 1.0f);
      EXPECT_EQ(host_->BoundContext(instance_), 0) << "an unchanged size does not retry";
    }
    // For the failed bind the new width, 800 instead of 640, is what triggers the retry; in the
    // other case this is the first size the renderer gets.
    renderer_->SetPositionSize(800, 960, 1.0f);
    const PP_Resource context = host_->BoundContext(instance_);
    ASSERT_NE(context, 0);
    // The textures are there before any further frame: their sizes come from the frames delivered
    // while there was no context.
    EXPECT_EQ(host_->LiveTextures(context).size(), 6u);
    DeliverBoth();
    if (pixels()) {
      const wfhost::Picture picture = Picture();
      EXPECT_FALSE(IsBlack(picture.At(400, 720)));
      EXPECT_FALSE(IsBlack(picture.At(400, 240)));
    }
    // The console was cleared at the start of the case, so the one error allowed is the forced
    // bind failure; the retry and the frames add none.
    EXPECT_EQ(Lines(PP_LOGLEVEL_ERROR).size(), c.failFirstBind ? 1u : 0u);
  }
}

TEST_F(ContextTest, AProgramThatDoesNotBuildReportsCompileAndLinkWithTheInfoLog) {
  if (host_->graphics_backend() == wfhost::GraphicsBackend::kRecorder) {
    GTEST_SKIP() << "the GL recorder compiles every shader, so no build failure can be shown";
  }
  renderer_.reset();
  corvale::ShaderSources broken;
  // The vertex source keeps its default, so one compile error and the link error that follows from
  // it are expected, two lines in all.
  broken.fragment = "void main() { this is not a shader; }";
  renderer_ = VideoRendererTestPeer::CreateWithShaders(instanceObject(), broken);
  // Whoever listens for failures hears each error line, by step.
  std::vector<std::string> failures;
  // Set before SetPositionSize, since the program is built when the first context is bound and a
  // later sink would miss both failures.
  renderer_->SetFailureSink([&](const char* operation, int status, const char* description) {
    failures.push_back(std::string(operation) + " " + std::to_string(status) + " " + description);
  });
  host_->ClearConsoleEntries();
  renderer_->SetPositionSize(640, 960, 1.0f);
  const std::vector<std::string> errors = Lines(PP_LOGLEVEL_ERROR);
  // An ASSERT, because the checks below index errors[0] and errors[1].
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_EQ(failures, (std::vector<std::string>{"compileShader -1 " + errors[0],
                                                "linkProgram -1 " + errors[1]}));
  const std::string compile = "glCompileShader failed: ";
  const std::string link = "glLinkProgram failed: ";
  EXPECT_TRUE(StartsWith(errors[0], compile)) << errors[0];
  EXPECT_GT(errors[0].size(), compile.size()) << "carries GL's info log";
  // The info log is cut to at most 255 characters after the prefix.
  EXPECT_LE(errors[0].size(), compile.size() + 255);
  EXPECT_TRUE(StartsWith(errors[1], link)) << errors[1];
  EXPECT_GT(errors[1].size(), link.size());
  // It still draws (nothing shows) and swaps: the remote frame at once, the local one that
  // came during that swap after it.
  DeliverBoth();
  // An absolute count, not a difference: it also shows that SetPositionSize alone swapped nothing
  // before the two frames.
  EXPECT_EQ(host_->CompletedSwapCount(instance_), 2);
}

class NoGlTest : public ContextTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which already creates the renderer: its error line is in
    // the console when the test body starts.
    withheld_ = "PPB_OpenGLES2;1.0";
    ContextTest::SetUp();
  }
};

// Without the GLES2 interface any GL call would go through a null table: every operation
// must make none, and frames still come and go.
TEST_F(NoGlTest, WithoutTheGlInterfaceNothingTouchesGl) {
  EXPECT_EQ(Lines(PP_LOGLEVEL_ERROR), std::vector<std::string>{"initialize GL PPAPI failed!"});
  renderer_->SetPositionSize(640, 960, 1.0f);
  EXPECT_TRUE(host_->LiveContexts().empty());
  EXPECT_EQ(renderer_->AttachProxy(LOCAL_STREAM), 0);
  Settle();
  DeliverBoth();
  EXPECT_EQ(counters_->live(), 2) << "one held copy per stream";
  DeliverBoth();
  // Four copies have been made by now; each stream's second frame replaced its first even though
  // nothing could be uploaded.
  EXPECT_EQ(counters_->live(), 2) << "the previous copies were released";
  renderer_->DetachProxy(LOCAL_STREAM);
  // Called directly, as there is no bound context for the host to lose.
  renderer_->Graphics3DContextLost();
  renderer_->SetPositionSize(800, 600, 1.0f);
  Settle();
  EXPECT_TRUE(host_->LiveContexts().empty());
  // Still the single line from SetUp: neither the frames, the loss nor the second size reported
  // anything more.
  EXPECT_EQ(Lines(PP_LOGLEVEL_ERROR), std::vector<std::string>{"initialize GL PPAPI failed!"});
}

}  // namespace
}  // namespace wf_test
