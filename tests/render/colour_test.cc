// Colour: 100% colour bars through the shader against the BT.601 limited-range conversion
// computed on the CPU. Swapping U and V must break the match (the comparison can fail).
#include <vector>

#include "render_fixture.h"
#include "pixels.h"

namespace wf_test {
namespace {

const wfhost::Rgba kBars[8] = {
    {255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
    {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255},
};
constexpr int kBarWidth = 80;  // 8 bars across 640; chroma boundaries fall on bar edges
constexpr int kTolerance = 3;

class ColourTest : public RenderTest {};

TEST_F(ColourTest, ColourBarsMatchTheCpuConversionAndSwappedChromaDoesNot) {
  WF_SKIP_WITHOUT_PIXELS();
  struct Case {
    const char* name;
    bool swapChroma;
    bool expectMatch;
  };
  const Case cases[] = {{"U and V in place", false, true},
                        {"U and V swapped (negative control)", true, false}};
  renderer_->SetPositionSize(640, 960, 1.0f);  // the lower half fits 640 x 480 at 1:1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame::Ptr frame = Frame(640, 480);
    frame->FillRgb([](int x, int) { return kBars[x / kBarWidth]; });
    std::vector<wfhost::Rgba> expected;
    for (int bar = 0; bar < 8; ++bar) {
      const int x = bar * kBarWidth + kBarWidth / 2;
      expected.push_back(Yuv601ToRgb(
          {frame->Sample(0, x, 0), frame->Sample(1, x / 2, 0), frame->Sample(2, x / 2, 0)}));
      // The reference itself lands on the nominal bar colour.
      ASSERT_TRUE(wfhost::Near(expected.back(), kBars[bar], 2)) << expected.back();
    }
    if (c.swapChroma) {
      frame->SwapChromaPlanes();
    }
    ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
    Settle();
    const wfhost::Picture picture = Picture();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 960);
    int matching = 0;
    for (int bar = 0; bar < 8; ++bar) {
      const wfhost::Rgba shown = picture.At(bar * kBarWidth + kBarWidth / 2, 720);
      const bool near = wfhost::Near(shown, expected[bar], kTolerance);
      matching += near ? 1 : 0;
      if (c.expectMatch) {
        EXPECT_TRUE(near) << "bar " << bar << ": shown " << shown << ", expected " << expected[bar];
      }
    }
    if (c.expectMatch) {
      EXPECT_EQ(matching, 8);
    } else {
      // Grey bars (white, black) survive the swap; the coloured ones must not.
      EXPECT_LE(matching, 2) << "the comparison did not notice swapped chroma";
    }
    EXPECT_TRUE(IsBlack(picture.At(320, 240))) << "upper half has no remote picture";
  }
}

}  // namespace
}  // namespace wf_test
