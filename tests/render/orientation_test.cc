// Orientation: rotations and mirroring, read from the four corners of a gradient picture.
// The same renderer takes the cases one after another in two orders, so the geometry after
// every frame is checked whatever the frame before it was.
#include <string>
#include <vector>

#include "render_fixture.h"
#include "pixels.h"

namespace wf_test {
namespace {

// Corners of the source frame: the gradient is dark red-free at the left, red at the right,
// green-free at the top and green at the bottom.
enum Corner { TL, TR, BL, BR };
const char* const kCornerNames[] = {"TL", "TR", "BL", "BR"};

Corner Classify(const wfhost::Rgba& pixel) {
  const bool right = pixel.r > 128;
  const bool bottom = pixel.g > 128;
  return bottom ? (right ? BR : BL) : (right ? TR : TL);
}

struct Case {
  int rotation;
  bool mirrored;
  Corner shown[4];  // the source corner shown at the picture's TL, TR, BL, BR
};

// At 90 the picture turns a quarter turn clockwise (the frame's top row runs down the right
// edge); mirroring flips the picture along the frame's own horizontal axis.
const Case kCases[] = {
    {0, false, {TL, TR, BL, BR}},   {0, true, {TR, TL, BR, BL}},    {90, false, {BL, TL, BR, TR}},
    {90, true, {BR, TR, BL, TL}},   {180, false, {BR, BL, TR, TL}}, {180, true, {BL, BR, TL, TR}},
    {270, false, {TR, BR, TL, BL}}, {270, true, {TL, BL, TR, BR}},  {-90, false, {TR, BR, TL, BL}},
    {-90, true, {TL, BL, TR, BR}},
};

class OrientationTest : public RenderTest {
 protected:
  void Check(TestFrame& frame, const Case& c) {
    SCOPED_TRACE(::testing::Message()
                 << "rotation " << c.rotation << (c.mirrored ? " mirrored" : ""));
    ASSERT_EQ(Deliver(LOCAL_STREAM, frame, c.rotation, c.mirrored), 0);
    Settle();
    const wfhost::Picture picture = Picture();
    // 320 x 240 (240 x 320 on its side) at 1:1, centred in the lower half of 640 x 960.
    const bool onSide = c.rotation == 90 || c.rotation == 270 || c.rotation == -90;
    const int w = onSide ? 240 : 320;
    const int h = onSide ? 320 : 240;
    const int x0 = (640 - w) / 2;
    const int y0 = 480 + (480 - h) / 2;
    const int inset = 3;
    const wfhost::Rgba corners[4] = {picture.At(x0 + inset, y0 + inset),
                                     picture.At(x0 + w - 1 - inset, y0 + inset),
                                     picture.At(x0 + inset, y0 + h - 1 - inset),
                                     picture.At(x0 + w - 1 - inset, y0 + h - 1 - inset)};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(kCornerNames[Classify(corners[i])], std::string(kCornerNames[c.shown[i]]))
          << "at the picture's " << kCornerNames[i] << ": " << corners[i];
    }
    // The picture is exactly that big: black just outside it.
    EXPECT_TRUE(IsBlack(picture.At(x0 - 1, y0 + h / 2)));
    EXPECT_TRUE(IsBlack(picture.At(x0 + w, y0 + h / 2)));
    EXPECT_TRUE(IsBlack(picture.At(x0 + w / 2, y0 - 1)));
    EXPECT_FALSE(IsBlack(picture.At(x0 + w / 2, y0)));
  }
};

TEST_F(OrientationTest, CornersOfAGradientFollowRotationAndMirroring) {
  WF_SKIP_WITHOUT_PIXELS();
  renderer_->SetPositionSize(640, 960, 1.0f);
  TestFrame::Ptr frame = Frame(320, 240);
  frame->FillRgb([](int x, int y) {
    return wfhost::Rgba{static_cast<uint8_t>(x * 255 / 319), static_cast<uint8_t>(y * 255 / 239),
                        40, 255};
  });
  for (const Case& c : kCases) {
    Check(*frame, c);
  }
  for (int i = static_cast<int>(std::size(kCases)) - 1; i >= 0; --i) {
    Check(*frame, kCases[i]);
  }
  // The mirror flag alternating on frames of one rotation flips the picture every frame.
  for (int repeat = 0; repeat < 2; ++repeat) {
    Check(*frame, kCases[2]);
    Check(*frame, kCases[3]);
  }
}

}  // namespace
}  // namespace wf_test
