// Where the engine calls the plugin from, and how release ends that.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "engine_fixture.h"

namespace enginetest {
namespace {

// Checks which threads call the plugin's side and when those calls end. Each test starts an
// engine, waits until the recording fakes have seen what it needs, and then compares recorded
// thread ids, counts or frame counters. Waiting comes first because events and frames arrive on
// other threads than the test's own. The ways of stopping covered are release, stopping the
// preview and unbinding the view, and the last test binds a view before a factory exists.
TEST_F(EngineTest, CallbacksArriveOnEngineThreadsNeverTheCallers) {
  TestEngine& e = newEngine();
  const std::thread::id caller = std::this_thread::get_id();
  e.startCall("threads");
  korsurtc_user_desc user{};
  unsigned uid = 0;
  ASSERT_EQ(0, korsurtc_add_user("threads", &user, &uid));
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, 3, kWait));
  ASSERT_TRUE(e.factory.waitFrames(REMOTE_VIEW, 3, kWait));
  ASSERT_EQ(0, korsurtc_remove_user(uid));
  ASSERT_TRUE(e.handler.waitFor("onUserOffline"));

  const std::vector<EventRecord> events = e.handler.events();
  // Keeps the loop below from passing on an empty or nearly empty record.
  ASSERT_GE(events.size(), 5u);
  for (const EventRecord& event : events) {
    SCOPED_TRACE(event.name);
    EXPECT_NE(caller, event.thread);
    EXPECT_TRUE(event.onEngineThread);
  }
  for (const RendererRecord& renderer : e.factory.all()) {
    EXPECT_NE(caller, renderer.createdOn);
    EXPECT_EQ(1, renderer.attaches);
    for (const FrameRecord& frame : renderer.frames) EXPECT_NE(caller, frame.thread);
  }
  e.release();
  // The local view is still bound until release(), so its renderer can only be checked for a
  // return, and for the thread that made it, afterwards.
  for (const RendererRecord& renderer : e.factory.all()) {
    EXPECT_TRUE(renderer.released);
    EXPECT_NE(caller, renderer.releasedOn);
  }
}

TEST_F(EngineTest, ReleaseJoinsEveryThreadAndGivesBackEveryRendererBeforeReturning) {
  TestEngine& e = newEngine();
  e.startCall("release");
  korsurtc_user_desc user{};
  ASSERT_EQ(0, korsurtc_add_user("release", &user, nullptr));
  ASSERT_TRUE(e.factory.waitFrames(REMOTE_VIEW, 2, kWait));
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, 2, kWait));
  // One renderer for the local view and one for the remote user.
  EXPECT_EQ(2, counts().renderers);
  EXPECT_EQ(3, counts().threads);  // event thread, camera thread, the user's thread

  e.release();  // renderers still bound, the user still sending
  // Taken straight after release() without any wait, so clean-up that finished later would fail
  // here.
  const korsurtc_counts after = counts();
  EXPECT_EQ(0, after.engines);
  EXPECT_EQ(0, after.renderers);
  EXPECT_EQ(0, after.frames);
  EXPECT_EQ(1, after.threads);  // only the simulated user's
  for (const RendererRecord& renderer : e.factory.all()) EXPECT_TRUE(renderer.released);

  // Nothing of the plugin's is called any more, though the user keeps sending.
  const size_t events = e.handler.events().size();
  const int local = e.factory.frameCount(LOCAL_VIEW);
  const int remote = e.factory.frameCount(REMOTE_VIEW);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(events, e.handler.events().size());
  EXPECT_EQ(local, e.factory.frameCount(LOCAL_VIEW));
  EXPECT_EQ(remote, e.factory.frameCount(REMOTE_VIEW));
}

TEST_F(EngineTest, TheCameraDeliversEveryFrameWhilePreviewRunsAndARendererIsBound) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  ASSERT_EQ(0, e.registerFactory());
  korsu::rtc::RenderCanvas local{LOCAL_VIEW, 2, 0, 0};
  ASSERT_EQ(0, e.engine->setupLocalVideo(&local));
  ASSERT_EQ(0, e.engine->startPreview());
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, 10, kWait));
  ASSERT_TRUE(e.handler.waitFor("onFirstLocalVideoFrame"));
  // The size is that of the fixture's camera, 64 x 48. The engine never joins a channel here, and
  // this has to be the very first event.
  EXPECT_EQ("64,48,0", e.handler.events().at(0).args);

  ASSERT_EQ(0, e.engine->stopPreview());  // no camera frame is delivered once it returns
  const int stopped = e.factory.frameCount(LOCAL_VIEW);
  // The fixture's camera makes a frame every 2 ms, so about 15 more would arrive in this time if
  // delivery went on.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(stopped, e.factory.frameCount(LOCAL_VIEW));

  // The pictures count up one by one: no frame was skipped or repeated on the way.
  const std::vector<RendererRecord> renderers = e.factory.renderers(LOCAL_VIEW);
  // Must stop the test on failure, because the next line indexes the first renderer.
  ASSERT_EQ(1u, renderers.size());
  const std::vector<FrameRecord>& frames = renderers[0].frames;
  for (size_t i = 1; i < frames.size(); ++i)
    EXPECT_EQ(frames[i - 1].counter + 1, frames[i].counter);

  // Unbinding gives the renderer back, on an engine thread, and frames stop for good.
  ASSERT_EQ(0, e.engine->startPreview());
  korsu::rtc::RenderCanvas none{nullptr, 2, 0, 0};
  ASSERT_EQ(0, e.engine->setupLocalVideo(&none));
  // The renderer is given back on another thread, so the test waits for the count to reach zero
  // before it looks at the record.
  ASSERT_EQ(0, korsurtc_wait_renderers(0, kWait));
  EXPECT_TRUE(e.factory.renderers(LOCAL_VIEW).at(0).released);
  korsurtc_stream_stats stats{};
  ASSERT_EQ(0, korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_LOCAL, 0, &stats));
  EXPECT_EQ(0, stats.refused);
  // Stopping and restarting the preview kept the same renderer, so just one was ever created.
  EXPECT_EQ(1, stats.renderersCreated);
}

TEST_F(EngineTest, ABindingWaitsForTheFactoryToBeRegistered) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  korsu::rtc::RenderCanvas local{LOCAL_VIEW, 2, 0, 0};
  ASSERT_EQ(0, e.engine->setupLocalVideo(&local));
  ASSERT_EQ(0, e.engine->startPreview());
  // Lets the engine finish its pending work first; otherwise the empty check could pass merely
  // because it ran too early.
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  EXPECT_TRUE(e.factory.all().empty());
  // Registration alone must bring the earlier binding to life: neither the view nor the preview is
  // set up again.
  ASSERT_EQ(0, e.registerFactory());
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, 1, kWait));
  const RendererRecord renderer = e.factory.renderers(LOCAL_VIEW).at(0);
  EXPECT_NE(nullptr, renderer.sizeObserver);
}

// A render factory that keeps the latest render context of each view under one lock, as the
// plugin's renderer does: createRenderInstance takes it on the engine's thread, and the
// renderer holds it while it tells the stored observers a size.
class LockingFactory final : public korsu::media::IExternalVideoRenderFactory {
 public:
  korsu::media::IExternalVideoRender* createRenderInstance(
      const korsu::media::VideoRenderContext& context) override {
    std::lock_guard<std::mutex> lock(mutex_);
    (context.view == LOCAL_VIEW ? local_ : remote_) = context;
    ++made_;
    return new Renderer();
  }
  // The plugin's size update: both stored observers told under the lock.
  void resize(int width, int height) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const korsu::media::VideoRenderContext* context : {&local_, &remote_}) {
      if (context->sizeObserver != nullptr) context->sizeObserver->sizeChanged(width, height);
    }
  }
  int made() {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
  }

 private:
  class Renderer final : public korsu::media::IExternalVideoRender {
   public:
    void release() override { delete this; }
    int attach() override { return 0; }
    int deliverFrame(korsu::media::IVideoFrame*, int, bool) override { return 0; }
    virtual ~Renderer() = default;
  };

  std::mutex mutex_;
  korsu::media::VideoRenderContext local_{};
  korsu::media::VideoRenderContext remote_{};
  int made_ = 0;
};

// The renderer holds its lock across sizeChanged; so the engine's sizeChanged must not wait
// for a thread that may be inside createRenderInstance, waiting for that lock. Each round
// binds a view again (a renderer request on the event thread) while this thread resizes.
TEST_F(EngineTest, SizeChangesUnderTheRenderersLockNeverWaitForARendererRequest) {
  TestEngine& e = newEngine();
  LockingFactory factory;
  ASSERT_EQ(0, e.initialize());
  void* media = nullptr;
  ASSERT_EQ(0, e.engine->acquireInterface(korsu::rtc::MEDIA_ENGINE, &media));
  auto* mediaEngine = static_cast<korsu::media::IMediaEngine*>(media);
  ASSERT_EQ(0, mediaEngine->registerVideoRenderFactory(&factory));
  mediaEngine->release();

  const int kRounds = 300;
  std::future<int> rounds = std::async(std::launch::async, [&] {
    for (int round = 0; round < kRounds; ++round) {
      korsu::rtc::RenderCanvas canvas{round % 2 == 0 ? LOCAL_VIEW : REMOTE_VIEW, 2,
                                      static_cast<korsu::rtc::uid_t>(round % 2 == 0 ? 0 : 7), 0};
      const int status =
          round % 2 == 0 ? e.engine->setupLocalVideo(&canvas) : e.engine->setupRemoteVideo(&canvas);
      if (status != 0) return -1;
      for (int width = 100; factory.made() <= round; ++width) factory.resize(width, width / 2);
    }
    return factory.made();
  });
  if (rounds.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // A deadlock cannot be unwound: the engine's release would wait for it too.
    std::fprintf(stderr, "sizeChanged and createRenderInstance deadlocked\n");
    std::abort();
  }
  EXPECT_EQ(kRounds, rounds.get());
  EXPECT_GT(korsurtc_size_change_count(), 0);
  e.release();
}

}  // namespace
}  // namespace enginetest
