// The view's size: buffers and viewport in device pixels, a hidden element, and the engine
// told each stream's area through its render context, under the lock that keeps an engine
// thread from replacing that context meanwhile.
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render_fixture.h"

namespace wf_test {
namespace {

class RecordingObserver final : public korsu::media::IVideoSizeObserver {
 public:
  void sizeChanged(int width, int height) override { sizes.emplace_back(width, height); }
  std::vector<std::pair<int, int>> sizes;
  virtual ~RecordingObserver() = default;
};

korsu::media::VideoRenderContext ContextWith(korsu::media::IVideoSizeObserver* observer,
                                             void* view) {
  korsu::media::VideoRenderContext context = {};
  context.sizeObserver = observer;
  context.view = view;
  return context;
}
class ViewSizeTest : public RenderTest {};

TEST_F(ViewSizeTest, BuffersAreSizedInDevicePixelsAndTheEngineToldTheAreas) {
  struct Case {
    int width, height;
    float scale;
    int bufferWidth, bufferHeight;
  };
  const Case cases[] = {{800, 600, 1.25f, 1000, 750},
                        {333, 200, 1.5f, 500, 300},  // 499.5 rounds away from zero
                        {640, 480, 1.0f, 640, 480}};
  RecordingObserver localObserver;
  RecordingObserver remoteObserver;
  renderer_->SetRenderContext(LOCAL_STREAM,
                              ContextWith(&localObserver, reinterpret_cast<void*>(-1)));
  renderer_->SetRenderContext(REMOTE_STREAM,
                              ContextWith(&remoteObserver, reinterpret_cast<void*>(-2)));
  host_->SetGlRecording(true);
  TestFrame::Ptr frame = Frame(320, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.scale);
    host_->ClearGlCalls();
    renderer_->SetPositionSize(c.width, c.height, c.scale);
    const PP_Resource context = host_->BoundContext(instance_);
    ASSERT_NE(context, 0);
    EXPECT_EQ(host_->ContextSize(context).width, c.bufferWidth);
    EXPECT_EQ(host_->ContextSize(context).height, c.bufferHeight);
    const std::vector<wfhost::GlCall> viewports = Calls("Viewport");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].args,
              (std::vector<double>{0, 0, double(c.bufferWidth), double(c.bufferHeight)}));
    const std::pair<int, int> area(c.width, c.height / 2);
    ASSERT_FALSE(localObserver.sizes.empty());
    ASSERT_FALSE(remoteObserver.sizes.empty());
    EXPECT_EQ(localObserver.sizes.back(), area);
    EXPECT_EQ(remoteObserver.sizes.back(), area);

    ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
    Settle();
    if (pixels()) {
      const wfhost::Picture picture = Picture();
      EXPECT_EQ(picture.width, c.bufferWidth);
      EXPECT_EQ(picture.height, c.bufferHeight);
    }
  }

  // The same size again, even at another scale, changes nothing after the two lines.
  const size_t observed = localObserver.sizes.size();
  host_->ClearGlCalls();
  host_->ClearConsoleEntries();
  renderer_->SetPositionSize(640, 480, 2.0f);
  EXPECT_TRUE(Calls("Viewport").empty());
  EXPECT_EQ(host_->ContextSize(host_->BoundContext(instance_)).width, 640);
  EXPECT_EQ(localObserver.sizes.size(), observed);
  EXPECT_EQ(Lines(PP_LOGLEVEL_LOG),
            (std::vector<std::string>{"VideoRenderer::SetPositionSize() called.",
                                      "width: (640). height: (480). scale: (2.000000)"}));
}

// The engine may replace a stream's render context from its own thread (a new renderer
// request) while the main thread tells the old context's observer the area's size. The
// replacement must wait until the call has returned: it frees the copy being read, and an
// engine frees the observer of a context it replaced.
class ReplacingObserver final : public korsu::media::IVideoSizeObserver {
 public:
  explicit ReplacingObserver(VideoRenderer& renderer) : renderer_(renderer) {}
  void sizeChanged(int /*width*/, int /*height*/) override {
    ++calls;
    std::promise<void> started;
    std::future<void> hasStarted = started.get_future();
    engineThread_ = std::thread([this, &started] {
      started.set_value();
      renderer_.SetRenderContext(LOCAL_STREAM, ContextWith(nullptr, reinterpret_cast<void*>(-1)));
      Note("replaced");
    });
    ASSERT_EQ(hasStarted.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Long enough for a replacement that does not wait to finish; a sound one cannot.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(250), [this] { return !order_.empty(); });
    lock.unlock();
    Note("sizeChanged returns");
  }
  // The engine thread's end, once SetPositionSize has returned.
  std::vector<std::string> Finish() {
    if (engineThread_.joinable()) engineThread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }
  int calls = 0;
  virtual ~ReplacingObserver() { Finish(); }

 private:
  void Note(const char* what) {
    std::lock_guard<std::mutex> lock(mutex_);
    order_.push_back(what);
    changed_.notify_all();
  }
  VideoRenderer& renderer_;
  std::thread engineThread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> order_;
};

TEST_F(ViewSizeTest, ARenderContextIsNotReplacedWhileItsObserverIsCalled) {
  ReplacingObserver observer(*renderer_);
  renderer_->SetRenderContext(LOCAL_STREAM, ContextWith(&observer, reinterpret_cast<void*>(-1)));
  renderer_->SetPositionSize(640, 480, 1.0f);
  ASSERT_EQ(observer.calls, 1);
  EXPECT_EQ(observer.Finish(), (std::vector<std::string>{"sizeChanged returns", "replaced"}));
  // The replacement took effect: it has no observer, so the next size reaches no one.
  renderer_->SetPositionSize(800, 600, 1.0f);
  EXPECT_EQ(observer.calls, 1);
}

// The engine is told the areas once the buffers have their new size: local, then remote.
class OrderObserver final : public korsu::media::IVideoSizeObserver {
 public:
  OrderObserver(const char* name, std::vector<std::string>& order, wfhost::Host& host,
                PP_Instance instance)
      : name_(name), order_(order), host_(host), instance_(instance) {}
  void sizeChanged(int width, int height) override {
    const PP_Size buffers = host_.ContextSize(host_.BoundContext(instance_));
    order_.push_back(std::string(name_) + " " + std::to_string(width) + "x" +
                     std::to_string(height) + " with buffers " + std::to_string(buffers.width) +
                     "x" + std::to_string(buffers.height));
  }
  virtual ~OrderObserver() = default;

 private:
  const char* name_;
  std::vector<std::string>& order_;
  wfhost::Host& host_;
  PP_Instance instance_;
};

TEST_F(ViewSizeTest, TheEngineIsToldAfterTheBuffersAreSizedLocalThenRemote) {
  std::vector<std::string> order;
  OrderObserver local("local", order, *host_, instance_);
  OrderObserver remote("remote", order, *host_, instance_);
  // Given remote first: the order is the streams', not the requests'.
  renderer_->SetRenderContext(REMOTE_STREAM, ContextWith(&remote, reinterpret_cast<void*>(-2)));
  renderer_->SetRenderContext(LOCAL_STREAM, ContextWith(&local, reinterpret_cast<void*>(-1)));
  renderer_->SetPositionSize(333, 201, 1.5f);
  EXPECT_EQ(order, (std::vector<std::string>{"local 333x100 with buffers 500x302",
                                             "remote 333x100 with buffers 500x302"}));
}

TEST_F(ViewSizeTest, AHiddenElementGetsNoContext) {
  host_->ClearConsoleEntries();
  renderer_->SetPositionSize(0, 0, 1.0f);
  renderer_->SetPositionSize(640, 0, 1.0f);
  EXPECT_TRUE(host_->LiveContexts().empty());
  EXPECT_EQ(host_->BoundContext(instance_), 0);
  EXPECT_EQ(Lines(PP_LOGLEVEL_LOG),
            (std::vector<std::string>{"VideoRenderer::SetPositionSize() called.",
                                      "width: (0). height: (0). scale: (1.000000)",
                                      "VideoRenderer::SetPositionSize() called.",
                                      "width: (640). height: (0). scale: (1.000000)"}));
}
}  // namespace
}  // namespace wf_test
