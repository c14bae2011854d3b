// Pacing: one swap in flight; frames meanwhile only mark a redraw, and one Render follows
// the swap. A frame of either stream with no swap in flight draws at once.
#include <string>
#include <vector>

#include "render_fixture.h"

namespace wf_test {
namespace {

class PacingTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    host_->SetManualSwapCompletion(true);
    host_->SetGlRecording(true);
    renderer_->SetPositionSize(640, 960, 1.0f);
  }
  size_t Draws() const { return Calls("Clear").size(); }  // one Clear per Render
  bool SwapPending() const { return host_->SwapPending(instance_); }
  bool HostComplained() const {
    for (const wfhost::ConsoleEntry& entry : host_->ConsoleEntries()) {
      if (entry.source == "wfhost") return true;
    }
    return false;
  }
};

TEST_F(PacingTest, FramesDuringASwapCoalesceIntoOneRedraw) {
  TestFrame::Ptr frame = Frame(640, 480);
  host_->ClearGlCalls();
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  EXPECT_EQ(Draws(), 1u);
  ASSERT_TRUE(SwapPending());

  host_->ClearGlCalls();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Deliver(i == 1 ? REMOTE_STREAM : LOCAL_STREAM, *frame), 0);
  }
  Settle();
  EXPECT_EQ(Draws(), 0u) << "no Render while the swap is pending";
  EXPECT_EQ(Calls("TexSubImage2D").size(), 9u) << "each frame is still uploaded";

  host_->ClearGlCalls();
  ASSERT_TRUE(host_->CompletePendingSwap(instance_));
  Settle();
  EXPECT_EQ(Draws(), 1u) << "exactly one Render follows the swap";
  EXPECT_EQ(Calls("DrawElements").size(), 2u) << "and it draws both streams";
  EXPECT_TRUE(SwapPending());

  // That swap completing with nothing new draws nothing.
  host_->ClearGlCalls();
  ASSERT_TRUE(host_->CompletePendingSwap(instance_));
  Settle();
  EXPECT_EQ(Draws(), 0u);
  EXPECT_FALSE(SwapPending());
  EXPECT_EQ(host_->CompletedSwapCount(instance_), 2);
  EXPECT_FALSE(HostComplained()) << "a swap was requested while one was pending";
}

// A caller without a camera: remote frames alone are drawn, paced by the swaps as local
// ones are.
TEST_F(PacingTest, RemoteFramesAloneAreDrawnPacedBySwaps) {
  TestFrame::Ptr remote = Frame(320, 240);
  remote->FillFlat({180, 128, 128});
  host_->ClearGlCalls();
  ASSERT_EQ(Deliver(REMOTE_STREAM, *remote), 0);
  Settle();
  EXPECT_EQ(Draws(), 1u) << "a remote frame with no swap in flight is drawn";
  EXPECT_EQ(Calls("DrawElements").size(), 1u) << "the remote stream only";
  ASSERT_TRUE(SwapPending());
  ASSERT_TRUE(host_->CompletePendingSwap(instance_));
  Settle();
  if (pixels()) {
    const wfhost::Picture picture = Picture();
    EXPECT_FALSE(IsBlack(picture.At(320, 240))) << "the remote picture is shown";
    EXPECT_TRUE(IsBlack(picture.At(320, 720))) << "no local picture";
  }

  host_->ClearGlCalls();
  ASSERT_EQ(Deliver(REMOTE_STREAM, *remote), 0);
  Settle();
  EXPECT_EQ(Draws(), 1u);
  ASSERT_TRUE(SwapPending());
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Deliver(REMOTE_STREAM, *remote), 0);
  }
  Settle();
  EXPECT_EQ(Draws(), 1u) << "frames during the swap do not draw";
  EXPECT_EQ(Calls("TexSubImage2D").size(), 12u) << "but each is uploaded";

  host_->ClearGlCalls();
  ASSERT_TRUE(host_->CompletePendingSwap(instance_));
  Settle();
  EXPECT_EQ(Draws(), 1u) << "exactly one redraw follows the swap";
  ASSERT_TRUE(host_->CompletePendingSwap(instance_));
  Settle();
  EXPECT_EQ(Draws(), 1u);
  EXPECT_FALSE(SwapPending());
  EXPECT_FALSE(HostComplained()) << "a swap was requested while one was pending";
}

// A swap of a context that was lost ends with that context: its late completion must not
// end the new context's swap.
TEST_F(PacingTest, ALostContextsSwapDoesNotEndTheNewContextsSwap) {
  TestFrame::Ptr frame = Frame(640, 480);
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  ASSERT_TRUE(SwapPending());
  ASSERT_TRUE(host_->LoseContext(instance_));  // draws at once in the new context
  Settle();
  ASSERT_TRUE(SwapPending()) << "the new context's swap";

  host_->ClearGlCalls();
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  EXPECT_EQ(Draws(), 0u) << "the new context's swap is still pending";
  EXPECT_FALSE(HostComplained()) << "a swap was requested while one was pending";
  ASSERT_TRUE(host_->CompletePendingSwap(instance_));
  Settle();
  EXPECT_EQ(Draws(), 1u);
}

}  // namespace
}  // namespace wf_test
