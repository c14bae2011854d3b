// Two elements on one page: each renderer draws into its own context, whatever the other
// drew last.
#include <memory>

#include "render_fixture.h"
#include "pixels.h"

namespace wf_test {
namespace {

class TwoRenderersTest : public RenderTest {};

TEST_F(TwoRenderersTest, EachShowsItsOwnStreamsWhenDrawingAlternately) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Instance other = NewInstance();
  std::shared_ptr<VideoRenderer> otherRenderer = VideoRenderer::Create(InstanceObject(other));
  renderer_->SetPositionSize(320, 480, 1.0f);
  otherRenderer->SetPositionSize(320, 480, 1.0f);

  const wfhost::Rgba red{255, 0, 0, 255};
  const wfhost::Rgba blue{0, 0, 255, 255};
  TestFrame::Ptr redFrame = Frame(320, 240);
  redFrame->FillRgb([&](int, int) { return red; });
  TestFrame::Ptr blueFrame = Frame(320, 240);
  blueFrame->FillRgb([&](int, int) { return blue; });

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Deliver(*renderer_, REMOTE_STREAM, *blueFrame), 0);
    ASSERT_EQ(Deliver(*otherRenderer, LOCAL_STREAM, *blueFrame), 0);
    Settle();
    ASSERT_EQ(Deliver(*renderer_, LOCAL_STREAM, *redFrame), 0);
    ASSERT_EQ(Deliver(*otherRenderer, REMOTE_STREAM, *redFrame), 0);
    Settle();
    // The first: red below, blue above. The other: blue below, red above (drawn by its
    // Render after its remote frame came in during its pending swap, or by the next round).
    const wfhost::Picture first = Picture(instance_);
    EXPECT_TRUE(wfhost::Near(first.At(160, 360), red, 4)) << first.At(160, 360);
    EXPECT_TRUE(wfhost::Near(first.At(160, 120), blue, 4)) << first.At(160, 120);
    const wfhost::Picture second = Picture(other);
    EXPECT_TRUE(wfhost::Near(second.At(160, 360), blue, 4)) << second.At(160, 360);
  }
  // A local frame draws the other's held remote picture too.
  ASSERT_EQ(Deliver(*otherRenderer, LOCAL_STREAM, *blueFrame), 0);
  Settle();
  const wfhost::Picture second = Picture(other);
  EXPECT_TRUE(wfhost::Near(second.At(160, 120), red, 4)) << second.At(160, 120);
  EXPECT_TRUE(wfhost::Near(second.At(160, 360), blue, 4)) << second.At(160, 360);
  otherRenderer.reset();
}

}  // namespace
}  // namespace wf_test
