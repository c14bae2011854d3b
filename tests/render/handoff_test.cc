// The hand-off between engine threads and the main thread: every delivery reaches the main
// thread once, copies are owned at every step, nothing runs (or leaks) after the renderer is
// gone, and the renderer always ends on the main thread.
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "render/render_proxy.h"
#include "render_fixture.h"

namespace wf_test {
namespace {

using corvale::FrameBacklog;
using corvale::RenderProxy;

// Checks who owns each frame copy, and on which thread work runs, as frames pass from engine
// threads to the main thread. DeliverFrame copies the frame and posts a callback; the callback
// runs only when the test calls Settle, so a test can look at the state between the two. The
// shared counters tell copies made, released and still live, which makes a leak or an early
// release visible as a number. RenderProxy objects hold shares of the renderer, and when the last
// share goes on an engine thread, its destruction is left to the main thread.
class HandoffTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Gives the renderer a bound context up front, so that delivered frames can be uploaded and
    // drawn.
    renderer_->SetPositionSize(640, 960, 1.0f);
    frame_ = Frame(320, 240);
    frame_->FillFlat({180, 128, 128});
  }
  void OnEngineThread(const std::function<void()>& work) {
    std::thread engine(work);
    // Joining keeps the main thread blocked while the work runs: posted callbacks stay queued
    // until Settle, and the test may read what the work wrote without a race.
    engine.join();
  }
  bool LocalShown() { return !IsBlack(Picture().At(320, 720)); }
  TestFrame::Ptr frame_;
};

// Up to the backlog's bound every delivery has its FrameDelivered, in order.
TEST_F(HandoffTest, DeliveriesUpToTheBoundEachRunOnceAndOneCopyIsHeld) {
  constexpr int kBound = static_cast<int>(FrameBacklog::kMaxWaiting);
  host_->SetGlRecording(true);
  host_->ClearGlCalls();
  OnEngineThread([&] {
    // Exactly the bound, not one more, so no waiting copy is dropped and no warning is due.
    for (int i = 0; i < kBound; ++i)
      EXPECT_EQ(renderer_->DeliverFrame(REMOTE_STREAM, 0, false, frame_.get()), 0);
  });
  EXPECT_EQ(counters_->copies.load(), kBound);
  EXPECT_EQ(counters_->released.load(), 0);
  EXPECT_TRUE(Calls("TexSubImage2D").empty()) << "nothing ran on the engine thread";
  Settle();
  EXPECT_EQ(Calls("TexSubImage2D").size(), 3u * kBound)
      << "one FrameDelivered run per frame, three planes each";
  // Each callback's copy replaces the held one and releases it. With kBound deliveries that makes
  // kBound - 1 releases, and the last copy stays held.
  EXPECT_EQ(counters_->released.load(), kBound - 1);
  EXPECT_EQ(counters_->live(), 1);
  EXPECT_TRUE(Lines(PP_LOGLEVEL_WARNING).empty());
}

TEST_F(HandoffTest, AFailedCopyGivesOneLineAndMinusOneAndChangesNothing) {
  // Puts a frame in the held place first, so that the failure below has something it could wrongly
  // disturb.
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame_), 0);
  Settle();
  if (pixels()) {
    ASSERT_TRUE(LocalShown());
  }
  host_->ClearConsoleEntries();
  counters_->failCopy = true;
  // The count before the failing call; comparing against it shows that a failed copy posts no
  // callback.
  const size_t pending = host_->PendingTaskCount();
  EXPECT_EQ(Deliver(LOCAL_STREAM, *frame_), -1);
  EXPECT_EQ(host_->PendingTaskCount(), pending) << "nothing posted";
  EXPECT_EQ(Lines(PP_LOGLEVEL_ERROR), std::vector<std::string>{"Copy video frame failed."});
  Settle();
  EXPECT_EQ(counters_->live(), 1) << "the held frame stays";
  if (pixels()) {
    EXPECT_TRUE(LocalShown());
  }
  counters_->failCopy = false;
  EXPECT_EQ(Deliver(LOCAL_STREAM, *frame_), 0) << "the next frame is tried afresh";
}

TEST_F(HandoffTest, ANullFrameFailsAsACopyDoesThroughTheProxy) {
  RenderProxy* proxy = new RenderProxy(LOCAL_STREAM, renderer_);
  const size_t pending = host_->PendingTaskCount();
  OnEngineThread([&] { EXPECT_EQ(proxy->deliverFrame(nullptr, 0, false), -1); });
  EXPECT_EQ(host_->PendingTaskCount(), pending) << "nothing posted";
  EXPECT_EQ(Lines(PP_LOGLEVEL_ERROR), std::vector<std::string>{"Copy video frame failed."});
  // The proxy was made with new, and release() is how its owner gives it up; the test does not use
  // the pointer afterwards.
  OnEngineThread([&] { proxy->release(); });
  Settle();
  EXPECT_EQ(counters_->live(), 0);
}

TEST_F(HandoffTest, CallbacksThatRunAfterTheRendererIsGoneDoNothingAndLeakNoFrame) {
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame_), 0);
  Settle();
  OnEngineThread([&] {
    for (int i = 0; i < 5; ++i) {
      // i = 0, 2, 4 go to the local stream and 1, 3 to the remote one. These five waiting copies
      // and the local one already held make the six counted below.
      const StreamIndex stream = i % 2 == 0 ? LOCAL_STREAM : REMOTE_STREAM;
      EXPECT_EQ(renderer_->DeliverFrame(stream, 0, false, frame_.get()), 0);
    }
    // Attach and detach callbacks are left queued as well, so that each kind of posted work meets
    // a renderer that is gone.
    EXPECT_EQ(renderer_->AttachProxy(LOCAL_STREAM), 0);
    renderer_->DetachProxy(REMOTE_STREAM);
  });
  EXPECT_EQ(counters_->live(), 6);
  renderer_.reset();  // on the main thread: ends at once
  EXPECT_EQ(counters_->live(), 0) << "the held copy and the waiting ones went with the renderer";
  // Recording starts after the renderer has ended, so its own clean-up is not counted and any GL
  // call seen comes from a late callback.
  host_->SetGlRecording(true);
  host_->ClearGlCalls();
  host_->ClearConsoleEntries();
  Settle();
  EXPECT_EQ(counters_->live(), 0) << "the posted copies were released, not leaked";
  EXPECT_TRUE(host_->GlCalls().empty());
  EXPECT_TRUE(host_->ConsoleEntries().empty());
}

TEST_F(HandoffTest, TheLastShareDroppedOnAnEngineThreadEndsTheRendererOnTheMainThread) {
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame_), 0);
  Settle();
  std::weak_ptr<VideoRenderer> watch = renderer_;
  // Moving the pointer empties renderer_ and makes the thread's share the last one; the lambda is
  // mutable so that it can reset it.
  std::thread engine([share = std::move(renderer_)]() mutable { share.reset(); });
  engine.join();
  // The count drops to zero as soon as the last share goes, before the object is destroyed. The
  // live copy checked next is what shows that the renderer itself still exists.
  EXPECT_EQ(watch.use_count(), 0);
  EXPECT_EQ(counters_->live(), 1) << "not destroyed on the engine thread";
  Settle();
  EXPECT_EQ(counters_->live(), 0) << "destroyed once the main thread ran";
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
  // It has left the instance: a lost context reaches nobody.
  host_->ClearConsoleEntries();
  // The host still replaces the context; what must be missing afterwards is the renderer's log
  // line.
  EXPECT_TRUE(host_->LoseContext(instance_));
  Settle();
  EXPECT_FALSE(HasLine(PP_LOGLEVEL_LOG, "VideoRenderer::Graphics3DContextLost() called."));
}

TEST_F(HandoffTest, ProxiesForwardAndTheLastReleaseEndsTheRenderer) {
  std::weak_ptr<VideoRenderer> watch = renderer_;
  RenderProxy* first = new RenderProxy(LOCAL_STREAM, renderer_);  // the engine owns these
  RenderProxy* second = new RenderProxy(LOCAL_STREAM, renderer_);
  // From here the two proxies hold the only shares, so their releases decide when the renderer
  // ends.
  renderer_.reset();  // the instance lets go first
  OnEngineThread([&] {
    EXPECT_EQ(first->attach(), 0);
    EXPECT_EQ(first->deliverFrame(frame_.get(), 0, false), 0);
    // Fails only the second proxy's first delivery, which shows that the proxy passes on the
    // renderer's -1 and that the next delivery works again.
    counters_->failCopy = true;
    EXPECT_EQ(second->deliverFrame(frame_.get(), 0, false), -1);
    counters_->failCopy = false;
    EXPECT_EQ(second->deliverFrame(frame_.get(), 0, false), 0);
  });
  Settle();
  if (pixels()) {
    EXPECT_TRUE(LocalShown());
  }
  OnEngineThread([&] { first->release(); });
  Settle();
  // An ASSERT, because the next check dereferences watch.lock().
  ASSERT_FALSE(watch.expired()) << "the second proxy keeps the renderer";
  EXPECT_EQ(VideoRendererTestPeer::TexturesOf(*watch.lock(), LOCAL_STREAM).y, 0u)
      << "a release detaches the stream";
  OnEngineThread([&] { second->release(); });
  // The last share has gone on the engine thread, but the held copy lives until the main thread
  // runs the destruction.
  EXPECT_EQ(counters_->live(), 1);
  Settle();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(counters_->live(), 0);

  // A proxy without a renderer accepts calls and reports success. The two copies counted below are
  // the successful deliveries made earlier through the two proxies.
  RenderProxy empty(LOCAL_STREAM, nullptr);
  EXPECT_EQ(empty.attach(), 0);
  EXPECT_EQ(empty.deliverFrame(frame_.get(), 0, false), 0);
  EXPECT_EQ(counters_->copies.load(), 2) << "no renderer: no copy";
}

TEST_F(HandoffTest, DetachHidesTheStreamUntilItIsAttachedAgain) {
  const PP_Resource context = host_->BoundContext(instance_);
  EXPECT_EQ(renderer_->AttachProxy(LOCAL_STREAM), 0);
  Settle();
  EXPECT_TRUE(host_->LiveTextures(context).empty()) << "no size yet: no textures";

  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame_), 0);
  Settle();
  // The first frame brings the size, and with it the stream's three plane textures.
  EXPECT_EQ(host_->LiveTextures(context).size(), 3u);
  if (pixels()) {
    EXPECT_TRUE(LocalShown());
  }

  renderer_->DetachProxy(LOCAL_STREAM);
  Settle();
  EXPECT_TRUE(host_->LiveTextures(context).empty());
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame_), 0);  // same size: still taken in, not drawn
  Settle();
  if (pixels()) {
    EXPECT_FALSE(LocalShown());
  }
  EXPECT_EQ(counters_->live(), 1);

  EXPECT_EQ(renderer_->AttachProxy(LOCAL_STREAM), 0);
  Settle();
  // Unlike the first attach, this one makes textures at once, because the size is known from
  // earlier frames.
  EXPECT_EQ(host_->LiveTextures(context).size(), 3u);
  // The new textures hold no picture yet, so a frame has to be uploaded before the stream can show
  // again.
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame_), 0);
  Settle();
  if (pixels()) {
    EXPECT_TRUE(LocalShown());
  }
}

// In builds without NDEBUG (the sanitizer suites) a main-thread operation called on an
// engine thread stops the process at its first line.
TEST_F(HandoffTest, AMainThreadOperationOnAnEngineThreadStopsADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the main-thread checks are compiled out with NDEBUG";
#else
  // The threadsafe style runs the test binary afresh for the child process instead of continuing
  // from a plain fork, which suits statements that start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern matches any output, so only the process's death is checked, not its message.
  EXPECT_DEATH(OnEngineThread([&] { renderer_->SetPositionSize(320, 480, 1.0f); }), "");
  EXPECT_DEATH(OnEngineThread([&] { renderer_->Graphics3DContextLost(); }), "");
  // On the main thread the same calls pass their checks.
  renderer_->SetPositionSize(320, 480, 1.0f);
  renderer_->Graphics3DContextLost();
  Settle();
#endif
}

}  // namespace
}  // namespace wf_test
