// The synthetic picture: its layout, and colours as the plugin's BT.601 shader will show them.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine_fixture.h"

namespace enginetest {
namespace {

// Checks the synthetic test picture without a renderer: it draws patterns into memory, converts
// pixels to RGB as the shader would, and compares them with the colours and layout the library
// promises. Picture owns the drawn planes and shown() does the conversion, with tolerances
// absorbing the rounding between colour spaces. The last test runs two engines and two simulated
// users, and checks that the frames reaching one engine's renderers carry four different
// background colours.
struct Rgb {
  int r, g, b;
};

// The renderer's conversion: BT.601 limited range, offsets (16, 128, 128) / 255 first.
Rgb shown(uint8_t y, uint8_t u, uint8_t v) {
  // Works on the 0 to 1 scale, as a shader does. Neutral chroma 128 becomes about 0.002, not
  // exactly 0, so greys come out a step apart: (235, 128, 128) gives (255, 254, 255).
  const double yf = y / 255.0 - 0.0625, uf = u / 255.0 - 0.5, vf = v / 255.0 - 0.5;
  // Clamps before scaling, since some YUV triples fall outside the RGB cube.
  auto channel = [](double value) {
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, value)) * 255.0));
  };
  return {channel(1.1643828 * yf + 1.5960274 * vf),
          channel(1.1643828 * yf - 0.39176172 * uf - 0.81296873 * vf),
          channel(1.1643828 * yf + 2.0172343 * uf)};
}

// The tolerance is inclusive and applies per channel; 0 demands identical colours.
void expectNear(const Rgb& expected, const Rgb& actual, int tolerance) {
  EXPECT_NEAR(expected.r, actual.r, tolerance);
  EXPECT_NEAR(expected.g, actual.g, tolerance);
  EXPECT_NEAR(expected.b, actual.b, tolerance);
}

class Picture {
 public:
  Picture(int patternId, unsigned frameNumber, int width, int height) : width_(width) {
    for (int p = 0; p < 3; ++p) {
      // Chroma planes are half size both ways, so width and height should be even: 112 by 96 gives
      // chroma planes of 56 by 48.
      const int w = p == 0 ? width : width / 2, h = p == 0 ? height : height / 2;
      planes_[p].assign(static_cast<size_t>(w) * h, 0);
      // Rows are packed without padding, which lets luma() and at() index by width alone.
      stride_[p] = w;
    }
    unsigned char* planes[3] = {planes_[0].data(), planes_[1].data(), planes_[2].data()};
    EXPECT_EQ(0, korsurtc_draw_pattern(patternId, frameNumber, width, height, planes, stride_));
  }
  uint8_t luma(int x, int y) const { return planes_[0][static_cast<size_t>(y) * width_ + x]; }
  Rgb at(int x, int y) const {
    // Four neighbouring pixels share one chroma sample, so y is halved before the multiplication:
    // (35, 55) reads index 27 * 56 + 17 = 1529.
    const size_t c = static_cast<size_t>(y / 2) * (width_ / 2) + x / 2;
    return shown(luma(x, y), planes_[1][c], planes_[2][c]);
  }
  const std::vector<uint8_t>& y() const { return planes_[0]; }

 private:
  int width_;
  int stride_[3];
  std::vector<uint8_t> planes_[3];
};

Rgb dominant(int patternId) {
  unsigned char rgb[3];
  korsurtc_pattern_rgb(patternId, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

TEST(Pattern, TheLayoutIsBarsColourBlockAndCounter) {
  const int width = 112, height = 96;  // bars 16 wide, counter cells 7 wide
  const Picture picture(3, 5, width, height);
  const Rgb bars[7] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                       {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
  for (int bar = 0; bar < 7; ++bar) {
    SCOPED_TRACE(bar);
    // Samples the middle of each bar, at row 12, away from the edges where chroma is shared.
    expectNear(bars[bar], picture.at(bar * 16 + 8, height / 8), 3);
  }
  // This point is (56, 36), above the moving block's first row at 40; the next one, (4, 82), is
  // well below it.
  expectNear(dominant(3), picture.at(width / 2, 3 * height / 8), 3);
  expectNear(dominant(3), picture.at(4, height - height / 8 - 2), 3);

  // The block: side H/6 = 16, top H/2 - 8 = 40, left (4 * 5) mod (W - 16) = 20.
  EXPECT_EQ(235, picture.luma(20, 40));
  // The far corner, 20 + 15 and 40 + 15; the four checks after it step one pixel outside each
  // side.
  EXPECT_EQ(235, picture.luma(35, 55));
  EXPECT_NE(235, picture.luma(19, 40));
  EXPECT_NE(235, picture.luma(36, 40));
  EXPECT_NE(235, picture.luma(20, 39));
  EXPECT_NE(235, picture.luma(20, 56));
  const Picture later(3, 6, width, height);  // four columns on
  EXPECT_EQ(235, later.luma(24, 40));
  EXPECT_NE(235, later.luma(20, 40));

  // The counter holds 16 bits, so 0x10003 must read back as 3.
  for (unsigned frame : {0u, 1u, 0xA5A5u, 0xFFFFu, 0x10003u}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(frame & 0xFFFFu, readCounter(Picture(3, frame, width, height).y(), width, height));
  }
}

TEST(Pattern, DominantColoursAreDistinctAndSurviveTheRenderersConversion) {
  std::vector<Rgb> colours;
  for (int id = 1; id <= 8; ++id) {
    SCOPED_TRACE(id);
    unsigned char yuv[3];
    ASSERT_EQ(0, korsurtc_pattern_yuv(id, yuv));
    expectNear(dominant(id), shown(yuv[0], yuv[1], yuv[2]), 2);
    for (const Rgb& other : colours) {
      const Rgb mine = dominant(id);
      const int distance =
          std::abs(mine.r - other.r) + std::abs(mine.g - other.g) + std::abs(mine.b - other.b);
      // Summed over three channels, 90 is far beyond what the conversion tolerance of 2 per
      // channel can blur.
      EXPECT_GT(distance, 90);
    }
    colours.push_back(dominant(id));
  }
  // Eight patterns repeat: 9 is 1 again, and 0 is 8.
  expectNear(dominant(1), dominant(9), 0);  // ids wrap
  expectNear(dominant(8), dominant(0), 0);
  EXPECT_NE(0, korsurtc_pattern_rgb(1, nullptr));
  unsigned char* planes[3] = {nullptr, nullptr, nullptr};
  // Strides that fit a 16-pixel width, leaving the null planes as the reason for refusal.
  const int stride[3] = {16, 8, 8};
  EXPECT_NE(0, korsurtc_draw_pattern(1, 0, 16, 16, planes, stride));
}

TEST_F(EngineTest, EveryEngineAndEveryUserShowsItsOwnColour) {
  TestEngine& a = newEngine();
  TestEngine& b = newEngine();
  a.startCall("colours");
  ASSERT_EQ(0, b.initialize());
  ASSERT_EQ(0, b.engine->enableVideo());
  ASSERT_EQ(0, b.engine->joinChannel("", "colours", nullptr, 0));  // sends, draws nothing
  korsurtc_user_desc user{};
  user.video.frameIntervalUs = 2000;
  ASSERT_EQ(0, korsurtc_add_user("colours", &user, nullptr));
  ASSERT_EQ(0, korsurtc_add_user("colours", &user, nullptr));
  ASSERT_TRUE(a.factory.waitFrames(LOCAL_VIEW, 1, kWait));
  // The three remote streams are engine b and the two users.
  ASSERT_TRUE(a.factory.waitRenderers(REMOTE_VIEW, 3, kWait));
  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(a.factory.waitRendererFrames(REMOTE_VIEW, i, 1, kWait));

  // A set ignores arrival order and merges equal colours, so two senders sharing one would leave
  // fewer than four entries.
  std::set<std::vector<uint8_t>> seen;
  unsigned char yuv[3];
  korsurtc_pattern_yuv(1, yuv);
  const FrameRecord local = a.factory.lastFrame(LOCAL_VIEW);
  EXPECT_EQ(yuv[0], local.background[0]);
  seen.insert({local.background[0], local.background[1], local.background[2]});
  for (const RendererRecord& renderer : a.factory.renderers(REMOTE_VIEW)) {
    // back() needs a frame to exist, which the per-renderer waits above ensure.
    const FrameRecord& frame = renderer.frames.back();
    seen.insert({frame.background[0], frame.background[1], frame.background[2]});
  }
  std::set<std::vector<uint8_t>> expected;
  // Pattern 1 is engine a's own picture, checked above; 2, 5 and 6 must be the remote ones, in any
  // order.
  for (int id : {1, 2, 5, 6}) {
    korsurtc_pattern_yuv(id, yuv);
    expected.insert({yuv[0], yuv[1], yuv[2]});
  }
  EXPECT_EQ(expected, seen);
}

}  // namespace
}  // namespace enginetest
