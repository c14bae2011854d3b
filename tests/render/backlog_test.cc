// The bound on frames waiting for the main thread: past it the oldest waiting copies are
// released at once, the newest are drawn, one warning per episode says how many went, and
// nothing leaks.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render_fixture.h"

namespace wf_test {
namespace {

using corvale::FrameBacklog;

constexpr int kBound = static_cast<int>(FrameBacklog::kMaxWaiting);

std::string ReleasedLine(int released, const char* stream) {
  return "VideoRenderer: the main thread fell behind; the " + std::to_string(released) +
         " oldest waiting frames of the " + stream + " stream were released (at most " +
         std::to_string(kBound) + " wait).";
}

// Frames each with counters of their own, so that a test can tell which copies live.
struct NumberedFrames {
  NumberedFrames(int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
      counters.push_back(std::make_shared<FrameCounters>());
      frames.push_back(TestFrame::Make(width, height, counters.back()));
      frames.back()->FillFlat(Colour(i));
    }
  }
  static Yuv Colour(int i) { return {static_cast<uint8_t>(20 + 6 * i), 128, 128}; }
  int LiveOf(int i) const { return counters[static_cast<size_t>(i)]->live(); }
  int TotalLive() const {
    int live = 0;
    for (const auto& c : counters) live += c->live();
    return live;
  }
  std::vector<std::shared_ptr<FrameCounters>> counters;
  std::vector<TestFrame::Ptr> frames;
};

class BacklogTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_->SetPositionSize(320, 480, 1.0f);
    host_->SetGlRecording(true);
    frame_ = Frame(160, 120);
  }
  // Delivers the frames in order on one engine thread while the main thread runs nothing.
  void DeliverAll(StreamIndex stream, NumberedFrames& numbered) {
    std::thread engine([&] {
      for (TestFrame::Ptr& frame : numbered.frames) {
        EXPECT_EQ(renderer_->DeliverFrame(stream, 0, false, frame.get()), 0);
      }
    });
    engine.join();
  }
  std::vector<std::string> SortedWarnings() const {
    std::vector<std::string> lines = Lines(PP_LOGLEVEL_WARNING);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  TestFrame::Ptr frame_;
};

TEST_F(BacklogTest, BeyondTheBoundTheOldestGoAndTheNewestAreDrawn) {
  const struct {
    StreamIndex stream;
    const char* name;
    int beyond;
  } cases[] = {
      {LOCAL_STREAM, "local", 1},
      {REMOTE_STREAM, "remote", 5},
      {LOCAL_STREAM, "local", 3 * kBound + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " stream, " + std::to_string(c.beyond) + " beyond");
    NumberedFrames numbered(kBound + c.beyond, 160, 120);
    host_->ClearGlCalls();
    host_->ClearConsoleEntries();
    DeliverAll(c.stream, numbered);
    for (int i = 0; i < kBound + c.beyond; ++i) {
      EXPECT_EQ(numbered.LiveOf(i), i < c.beyond ? 0 : 1) << "frame " << i;
    }
    EXPECT_TRUE(Lines(PP_LOGLEVEL_WARNING).empty()) << "the main thread tells, once it runs";

    Settle();
    EXPECT_EQ(Calls("TexSubImage2D").size(), 3u * kBound) << "one FrameDelivered per kept copy";
    EXPECT_EQ(numbered.TotalLive(), 1);
    EXPECT_EQ(numbered.LiveOf(kBound + c.beyond - 1), 1) << "the newest is held";
    EXPECT_EQ(Lines(PP_LOGLEVEL_WARNING), std::vector<std::string>{ReleasedLine(c.beyond, c.name)});
    if (c.stream == LOCAL_STREAM && pixels()) {
      EXPECT_TRUE(wfhost::Near(Picture().At(160, 360),
                               Yuv601ToRgb(NumberedFrames::Colour(kBound + c.beyond - 1)), 2));
    }
    // The next frame replaces the held copy: the test's frames end with nothing left.
    TestFrame::Ptr next = Frame(160, 120);
    ASSERT_EQ(Deliver(c.stream, *next), 0);
    Settle();
    EXPECT_EQ(numbered.TotalLive(), 0);
  }
}

// One warning per episode: an episode ends once the main thread has taken every waiting
// copy, and frames that it keeps up with start none.
TEST_F(BacklogTest, EachEpisodeWarnsOnce) {
  NumberedFrames first(kBound + 3, 64, 48);
  DeliverAll(LOCAL_STREAM, first);
  Settle();
  NumberedFrames calm(4, 64, 48);
  for (TestFrame::Ptr& frame : calm.frames) {
    ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
    Settle();
  }
  NumberedFrames second(kBound + 2, 64, 48);
  DeliverAll(LOCAL_STREAM, second);
  Settle();
  EXPECT_EQ(Lines(PP_LOGLEVEL_WARNING),
            (std::vector<std::string>{ReleasedLine(3, "local"), ReleasedLine(2, "local")}));
}

// Several engine threads on both streams: each stream keeps at most the bound, whatever the
// interleaving, and the streams do not take from each other.
TEST_F(BacklogTest, ConcurrentDeliveriesKeepEachStreamWithinTheBound) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 3 * kBound;
  std::vector<std::thread> engines;
  for (int t = 0; t < kThreads; ++t) {
    engines.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        EXPECT_EQ(renderer_->DeliverFrame(t % 2 == 0 ? LOCAL_STREAM : REMOTE_STREAM, 0, false,
                                          frame_.get()),
                  0);
      }
    });
  }
  for (std::thread& engine : engines) engine.join();
  EXPECT_EQ(counters_->copies.load(), kThreads * kPerThread);
  EXPECT_EQ(counters_->live(), 2 * kBound);
  host_->ClearGlCalls();
  Settle();
  EXPECT_EQ(Calls("TexSubImage2D").size(), 3u * 2 * kBound);
  EXPECT_EQ(counters_->live(), 2) << "one held copy per stream";
  const int released = kThreads * kPerThread / 2 - kBound;
  // The streams' first callbacks run in whichever order the threads posted them.
  EXPECT_EQ(SortedWarnings(), (std::vector<std::string>{ReleasedLine(released, "local"),
                                                        ReleasedLine(released, "remote")}));
}

}  // namespace
}  // namespace wf_test
