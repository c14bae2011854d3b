// Placement: each picture fitted into its half without cropping, as quads and as pixels;
// buffer sizes in device pixels; the engine told each stream's area.
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ppapi/gles2/gles2.h"
#include "render_fixture.h"

namespace wf_test {
namespace {

// Keeps the reported sizes in order, so a test can read the latest one and can also tell from the
// count that no further call came.
class RecordingObserver final : public korsu::media::IVideoSizeObserver {
 public:
  void sizeChanged(int width, int height) override { sizes.emplace_back(width, height); }
  std::vector<std::pair<int, int>> sizes;
  virtual ~RecordingObserver() = default;
};

// Fields other than these two stay as the empty initialiser leaves them. The views passed by the
// tests are small integers cast to pointers: they tell the contexts apart and are not dereferenced
// here.
korsu::media::VideoRenderContext ContextWith(korsu::media::IVideoSizeObserver* observer,
                                             void* view) {
  korsu::media::VideoRenderContext context = {};
  context.sizeObserver = observer;
  context.view = view;
  return context;
}

class PlacementTest : public RenderTest {
 protected:
  // Checks, in the stream's half, that the picture's edges are where the quad says: one
  // pixel inside each edge is picture, one pixel outside is black.
  void ExpectPictureAt(const wfhost::Picture& picture, StreamIndex stream, const PixelRect& r) {
    // The remote stream has the upper half and the local stream the lower one, with the bottom row
    // excluded. In a picture 720 high that is rows 0 to 359 and rows 360 to 719.
    const int halfTop = stream == REMOTE_STREAM ? 0 : picture.height / 2;
    const int halfBottom = stream == REMOTE_STREAM ? picture.height / 2 : picture.height;
    // Probing at the middle of each edge keeps the samples away from the corners, where two edges
    // meet.
    const int midX = (r.x0 + r.x1) / 2;
    const int midY = (r.y0 + r.y1) / 2;
    struct Probe {
      const char* edge;
      int insideX, insideY, outsideX, outsideY;
    };
    // The rectangle excludes x1 and y1, so the last picture column is x1 - 1 and the first black
    // one is x1. A 640 x 480 remote frame in a 1280 x 720 view covers columns 400 to 879: the left
    // edge is probed at 400 and 399, the right edge at 879 and 880.
    const Probe probes[] = {{"left", r.x0, midY, r.x0 - 1, midY},
                            {"right", r.x1 - 1, midY, r.x1, midY},
                            {"top", midX, r.y0, midX, r.y0 - 1},
                            {"bottom", midX, r.y1 - 1, midX, r.y1}};
    for (const Probe& p : probes) {
      EXPECT_FALSE(IsBlack(picture.At(p.insideX, p.insideY)))
          << p.edge << " edge: inside (" << p.insideX << ", " << p.insideY << ")";
      // An edge may lie on the border of its half. The pixel beyond it is then outside the buffer
      // or belongs to the other stream, whose picture may be there, so it says nothing about this
      // one. The remote picture above ends at row 360, which is already local.
      const bool outsideInHalf = p.outsideX >= 0 && p.outsideX < picture.width &&
                                 p.outsideY >= halfTop && p.outsideY < halfBottom;
      if (outsideInHalf) {
        EXPECT_TRUE(IsBlack(picture.At(p.outsideX, p.outsideY)))
            << p.edge << " edge: outside (" << p.outsideX << ", " << p.outsideY << ") is "
            << picture.At(p.outsideX, p.outsideY);
      }
    }
  }
};

TEST_F(PlacementTest, QuadsAndPixelsFollowTheFitting) {
  struct Case {
    int viewWidth, viewHeight, frameWidth, frameHeight, rotation;
    StreamIndex stream;
    Edges expected;
  };
  // The edges are in GL coordinates, where each half is 2 wide and 1 high. In the 400 x 720 view
  // the half is 400 x 360: the height limit gives 480 x 360, then the width limit gives 400 x 300.
  // The 60 rows left over are split evenly, and 30 / 360 = 0.0833 is the gap above and below.
  const Case cases[] = {
      {1280, 720, 640, 480, 0, REMOTE_STREAM, {-0.375f, 0.375f, 1.0f, 0.0f}},
      {1280, 720, 640, 480, 0, LOCAL_STREAM, {-0.375f, 0.375f, 0.0f, -1.0f}},
      {1280, 720, 320, 240, 0, REMOTE_STREAM, {-0.25f, 0.25f, 0.8333333f, 0.16666667f}},
      {1280, 720, 320, 240, 0, LOCAL_STREAM, {-0.25f, 0.25f, -0.16666667f, -0.8333333f}},
      {1280, 720, 640, 480, 90, REMOTE_STREAM, {-0.2109375f, 0.2109375f, 1.0f, 0.0f}},
      {1280, 720, 640, 480, -90, REMOTE_STREAM, {-0.2109375f, 0.2109375f, 1.0f, 0.0f}},
      {400, 720, 640, 480, 0, REMOTE_STREAM, {-1.0f, 1.0f, 0.9166667f, 0.083333336f}},
      {640, 480, 320, 240, 0, LOCAL_STREAM, {-0.5f, 0.5f, 0.0f, -1.0f}},
      // Every frame that reports no size is fitted as 320 x 240.
      {1280, 720, 0, 0, 180, LOCAL_STREAM, {-0.25f, 0.25f, -0.16666667f, -0.8333333f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.frameWidth << "x" << c.frameHeight << " rotation " << c.rotation << " stream "
                 << corvale::StreamName(c.stream) << " in " << c.viewWidth << "x" << c.viewHeight);
    // A new renderer for each row also means that no quad fitted for an earlier row can satisfy
    // the checks of this one.
    renderer_.reset();  // one renderer per instance at a time
    renderer_ = VideoRenderer::Create(instanceObject());
    renderer_->SetPositionSize(c.viewWidth, c.viewHeight, 1.0f);
    TestFrame::Ptr frame = Frame(c.frameWidth, c.frameHeight);
    // This flat grey converts to about 191 in each colour channel, far above the limit in IsBlack.
    // For a 0 x 0 frame the call writes nothing.
    frame->FillFlat({180, 128, 128});
    // Both streams get the frame; the local one draws them both.
    ASSERT_EQ(Deliver(REMOTE_STREAM, *frame, c.rotation), 0);
    ASSERT_EQ(Deliver(LOCAL_STREAM, *frame, c.rotation), 0);
    // Work still pending on the host has to run before the quads and the presented picture are
    // read.
    Settle();

    const Edges edges = EdgesOf(VideoRendererTestPeer::Positions(*renderer_, c.stream));
    EXPECT_FLOAT_EQ(edges.left, c.expected.left);
    EXPECT_FLOAT_EQ(edges.right, c.expected.right);
    EXPECT_FLOAT_EQ(edges.top, c.expected.top);
    EXPECT_FLOAT_EQ(edges.bottom, c.expected.bottom);
    // A frame without a size has no samples to look for, so that row checks its quad only.
    if (c.frameWidth > 0 && pixels()) {
      const wfhost::Picture picture = Picture();
      ASSERT_EQ(picture.width, c.viewWidth);
      ASSERT_EQ(picture.height, c.viewHeight);
      ExpectPictureAt(picture, c.stream, ToPixels(edges, picture.width, picture.height));
    }
  }
}

TEST_F(PlacementTest, FittingWritesItsVerboseLines) {
  renderer_->SetPositionSize(1280, 720, 1.0f);
  TestFrame::Ptr frame = Frame(640, 480);
  ASSERT_EQ(Deliver(REMOTE_STREAM, *frame), 0);
  Settle();
  // HasLine compares whole lines, so the six decimals count as well. The second line is the frame
  // scaled by 360 / 480 = 0.75, and the third holds the edges of that 480 x 360 picture.
  EXPECT_TRUE(HasLine(PP_LOGLEVEL_LOG, "frame width: 640.000000. frame height: 480.000000"));
  EXPECT_TRUE(HasLine(PP_LOGLEVEL_LOG, "updated width: 480.000000. updated height: 360.000000"));
  EXPECT_TRUE(HasLine(PP_LOGLEVEL_LOG,
                      "left: -0.375000. right: 0.375000. top: 1.000000. bottom: 0.000000."));
}

// A view change marks both streams, so the next frame of each is fitted to the new view.
TEST_F(PlacementTest, PicturesFollowAViewChangeWithTheirNextFrame) {
  renderer_->SetPositionSize(1280, 720, 1.0f);
  TestFrame::Ptr frame = Frame(640, 480);
  frame->FillFlat({180, 128, 128});
  ASSERT_EQ(Deliver(REMOTE_STREAM, *frame), 0);
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  // Shows that a fit for the first view was in place, so the edges checked later must come from a
  // new one.
  EXPECT_FLOAT_EQ(EdgesOf(VideoRendererTestPeer::Positions(*renderer_, LOCAL_STREAM)).left,
                  -0.375f);

  renderer_->SetPositionSize(400, 720, 1.0f);
  // With the frame unchanged, only the new view size can be the reason for fitting again.
  ASSERT_EQ(Deliver(REMOTE_STREAM, *frame), 0);  // same size and rotation as before
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  for (StreamIndex stream : {LOCAL_STREAM, REMOTE_STREAM}) {
    SCOPED_TRACE(corvale::StreamName(stream));
    const Edges edges = EdgesOf(VideoRendererTestPeer::Positions(*renderer_, stream));
    EXPECT_FLOAT_EQ(edges.left, -1.0f);
    EXPECT_FLOAT_EQ(edges.right, 1.0f);
    // The picture is now 400 x 300 in a half 360 high, and a half is 1.0 high in GL coordinates,
    // so the height is the plain ratio. The difference is the same for both streams, although
    // their halves lie apart.
    EXPECT_FLOAT_EQ(edges.top - edges.bottom, 300.0f / 360.0f);
    // Only the pixel probes are left out; the loop still checks the quad of the other stream.
    if (!pixels()) continue;
    const wfhost::Picture picture = Picture();
    ASSERT_EQ(picture.width, 400);
    ExpectPictureAt(picture, stream, ToPixels(edges, picture.width, picture.height));
  }
}

TEST_F(PlacementTest, BuffersAreSizedInDevicePixelsAndTheEngineToldTheAreas) {
  struct Case {
    int width, height;
    float scale;
    int bufferWidth, bufferHeight;
  };
  // The last row must stay 640 x 480 at scale 1: the repeated call after the loop relies on that
  // size being the current one.
  const Case cases[] = {{800, 600, 1.25f, 1000, 750},
                        {333, 200, 1.5f, 500, 300},  // 499.5 rounds away from zero
                        {640, 480, 1.0f, 640, 480}};
  RecordingObserver localObserver;
  RecordingObserver remoteObserver;
  renderer_->SetRenderContext(LOCAL_STREAM,
                              ContextWith(&localObserver, reinterpret_cast<void*>(-1)));
  renderer_->SetRenderContext(REMOTE_STREAM,
                              ContextWith(&remoteObserver, reinterpret_cast<void*>(-2)));
  // Recording has to be on before the first size is set, or the viewport call of the first row
  // would be missed.
  host_->SetGlRecording(true);
  TestFrame::Ptr frame = Frame(320, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.scale);
    // Drops the calls of the previous row, so the single viewport expected below belongs to this
    // size change.
    host_->ClearGlCalls();
    renderer_->SetPositionSize(c.width, c.height, c.scale);
    // Looked up again for each row, so the test does not depend on a context handle staying the
    // same across sizes.
    const PP_Resource context = host_->BoundContext(instance_);
    ASSERT_NE(context, 0);
    EXPECT_EQ(host_->ContextSize(context).width, c.bufferWidth);
    EXPECT_EQ(host_->ContextSize(context).height, c.bufferHeight);
    const std::vector<wfhost::GlCall> viewports = Calls("Viewport");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].args,
              (std::vector<double>{0, 0, double(c.bufferWidth), double(c.bufferHeight)}));
    // The observers are told view units, not device pixels, and the height of one half. For 800 x
    // 600 at 1.25 that is 800 x 300, although the buffer is 1000 x 750.
    const std::pair<int, int> area(c.width, c.height / 2);
    ASSERT_FALSE(localObserver.sizes.empty());
    ASSERT_FALSE(remoteObserver.sizes.empty());
    EXPECT_EQ(localObserver.sizes.back(), area);
    EXPECT_EQ(remoteObserver.sizes.back(), area);

    // A frame has to be drawn at the new size before the picture is read, as Picture() fails when
    // nothing was presented.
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
  // Both records are emptied so that what is found below comes from the repeated call alone.
  host_->ClearGlCalls();
  host_->ClearConsoleEntries();
  renderer_->SetPositionSize(640, 480, 2.0f);
  EXPECT_TRUE(Calls("Viewport").empty());
  // Had the new scale been applied, the buffer would be 1280 wide.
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

TEST_F(PlacementTest, AContextIsNotReplacedWhileItsObserverIsCalled) {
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

TEST_F(PlacementTest, TheEngineIsToldAfterTheBuffersAreSizedLocalThenRemote) {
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

// One side of zero is enough: 640 x 0 is treated like 0 x 0. Both calls still write their two
// lines, but neither leaves a context alive or bound.
TEST_F(PlacementTest, AHiddenElementGetsNoContext) {
  // Lines() returns everything on the console, so earlier entries must go before an exact
  // comparison.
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
