// Placement as pure functions, no GL: the picture's quad in its half for a view, a frame size
// and a rotation; the texture coordinates of each rotation and mirror flag; device pixels.
// placement_pixels_test.cc and orientation_test.cc check the same through drawn pixels.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "render/placement.h"

namespace wf_test {
namespace {

using corvale::FitPicture;
using corvale::LOCAL_STREAM;
using corvale::Quad;
using corvale::REMOTE_STREAM;
using corvale::StreamIndex;

TEST(PlacementFunctions, PicturesAreCentredInTheirHalfAndOnlyScaledDown) {
  struct Case {
    int32_t viewWidth, viewHeight;
    int frameWidth, frameHeight, rotation;
    StreamIndex stream;
    float left, right, top, bottom;  // the quad's edges
    float width, height;             // the picture in view units
  };
  const Case cases[] = {
      // 640 x 480 into 1280 x 360: limited by the height.
      {1280, 720, 640, 480, 0, REMOTE_STREAM, -0.375f, 0.375f, 1.0f, 0.0f, 480, 360},
      {1280, 720, 640, 480, 0, LOCAL_STREAM, -0.375f, 0.375f, 0.0f, -1.0f, 480, 360},
      // Smaller than the half: kept at its size, centred.
      {1280, 720, 320, 240, 0, REMOTE_STREAM, -0.25f, 0.25f, 0.8333333f, 0.16666667f, 320, 240},
      {1280, 720, 320, 240, 0, LOCAL_STREAM, -0.25f, 0.25f, -0.16666667f, -0.8333333f, 320, 240},
      // On its side: 480 x 640 limited by the height.
      {1280, 720, 640, 480, 90, REMOTE_STREAM, -0.2109375f, 0.2109375f, 1.0f, 0.0f, 270, 360},
      {1280, 720, 640, 480, 270, LOCAL_STREAM, -0.2109375f, 0.2109375f, 0.0f, -1.0f, 270, 360},
      {1280, 720, 640, 480, -90, REMOTE_STREAM, -0.2109375f, 0.2109375f, 1.0f, 0.0f, 270, 360},
      {1280, 720, 640, 480, -270, REMOTE_STREAM, -0.2109375f, 0.2109375f, 1.0f, 0.0f, 270, 360},
      // Upside down and odd angles keep the frame's own shape.
      {1280, 720, 640, 480, 180, LOCAL_STREAM, -0.375f, 0.375f, 0.0f, -1.0f, 480, 360},
      {1280, 720, 640, 480, 45, LOCAL_STREAM, -0.375f, 0.375f, 0.0f, -1.0f, 480, 360},
      // A narrow view: the height limit first, then the width limit.
      {400, 720, 640, 480, 0, REMOTE_STREAM, -1.0f, 1.0f, 0.9166667f, 0.083333336f, 400, 300},
      {640, 480, 320, 240, 0, LOCAL_STREAM, -0.5f, 0.5f, 0.0f, -1.0f, 320, 240},
      // A frame that reports no size (or a negative one) is fitted as 320 x 240.
      {1280, 720, 0, 0, 0, LOCAL_STREAM, -0.25f, 0.25f, -0.16666667f, -0.8333333f, 320, 240},
      {1280, 720, 640, -1, 0, LOCAL_STREAM, -0.25f, 0.25f, -0.16666667f, -0.8333333f, 320, 240},
      {1280, 720, 0, 0, 90, LOCAL_STREAM, -0.1875f, 0.1875f, -0.0555556f, -0.9444444f, 240, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.frameWidth << "x" << c.frameHeight << " at " << c.rotation << " in "
                 << c.viewWidth << "x" << c.viewHeight << " " << corvale::StreamName(c.stream));
    const std::optional<corvale::Fit> fit =
        FitPicture(c.stream, c.viewWidth, c.viewHeight, c.frameWidth, c.frameHeight, c.rotation);
    ASSERT_TRUE(fit.has_value());
    EXPECT_FLOAT_EQ(fit->width, c.width);
    EXPECT_FLOAT_EQ(fit->height, c.height);
    const Quad& p = fit->positions;
    // Top-left, top-right, bottom-left, bottom-right: an axis-aligned rectangle.
    EXPECT_FLOAT_EQ(p[0], c.left);
    EXPECT_FLOAT_EQ(p[4], c.left);
    EXPECT_FLOAT_EQ(p[2], c.right);
    EXPECT_FLOAT_EQ(p[6], c.right);
    EXPECT_NEAR(p[1], c.top, 1e-6f);
    EXPECT_NEAR(p[3], c.top, 1e-6f);
    EXPECT_NEAR(p[5], c.bottom, 1e-6f);
    EXPECT_NEAR(p[7], c.bottom, 1e-6f);
  }
}

TEST(PlacementFunctions, TheFrameSizeAsFittedIsTurnedOnItsSide) {
  const std::optional<corvale::Fit> upright = FitPicture(LOCAL_STREAM, 1280, 720, 640, 480, 0);
  const std::optional<corvale::Fit> turned = FitPicture(LOCAL_STREAM, 1280, 720, 640, 480, 90);
  ASSERT_TRUE(upright && turned);
  EXPECT_EQ(upright->frameWidth, 640.0f);
  EXPECT_EQ(upright->frameHeight, 480.0f);
  EXPECT_EQ(turned->frameWidth, 480.0f);
  EXPECT_EQ(turned->frameHeight, 640.0f);
}

TEST(PlacementFunctions, AHalfWithoutAreaHasNoPicture) {
  EXPECT_FALSE(FitPicture(LOCAL_STREAM, 0, 720, 640, 480, 0).has_value());
  EXPECT_FALSE(FitPicture(REMOTE_STREAM, 1280, 0, 640, 480, 0).has_value());
  EXPECT_FALSE(FitPicture(REMOTE_STREAM, -5, 720, 640, 480, 0).has_value());
  // One view unit high still has half a unit of area: the picture is made that small.
  const std::optional<corvale::Fit> thin = FitPicture(REMOTE_STREAM, 1280, 1, 640, 480, 0);
  ASSERT_TRUE(thin.has_value());
  EXPECT_FLOAT_EQ(thin->height, 0.5f);
}

// Which corner of the frame each corner of the picture shows, for every rotation and mirror
// flag: the texture coordinates at the picture's top-left, top-right, bottom-left and
// bottom-right corners name a corner of the frame (s = 1 right, t = 1 its last row).
TEST(PlacementFunctions, TextureCoordinatesShowTheFrameTurnedAndMirrored) {
  enum Corner { TL, TR, BL, BR };
  const float kCornerST[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  struct Case {
    int rotation;
    bool mirrored;
    Corner shown[4];
  };
  const Case cases[] = {
      {0, false, {TL, TR, BL, BR}},   {0, true, {TR, TL, BR, BL}},
      {90, false, {BL, TL, BR, TR}},  {90, true, {BR, TR, BL, TL}},
      {180, false, {BR, BL, TR, TL}}, {180, true, {BL, BR, TL, TR}},
      {270, false, {TR, BR, TL, BL}}, {270, true, {TL, BL, TR, BR}},
      {-90, false, {TR, BR, TL, BL}}, {-180, true, {BL, BR, TL, TR}},
      {45, false, {TL, TR, BL, BR}},  {360, true, {TR, TL, BR, BL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "rotation " << c.rotation << (c.mirrored ? " mirrored" : ""));
    const Quad texCoords = corvale::TexCoordsFor(c.rotation, c.mirrored);
    for (int vertex = 0; vertex < 4; ++vertex) {
      EXPECT_EQ(texCoords[2 * vertex], kCornerST[c.shown[vertex]][0]) << "vertex " << vertex;
      EXPECT_EQ(texCoords[2 * vertex + 1], kCornerST[c.shown[vertex]][1]) << "vertex " << vertex;
    }
  }
}

TEST(PlacementFunctions, DevicePixelsRoundHalvesAwayFromZero) {
  struct Case {
    int32_t viewUnits;
    float scale;
    int32_t pixels;
  };
  const Case cases[] = {{800, 1.25f, 1000}, {333, 1.5f, 500}, {331, 1.5f, 497},
                        {640, 1.0f, 640},   {0, 2.0f, 0},     {1, 0.5f, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(corvale::ToDevicePixels(c.viewUnits, c.scale), c.pixels)
        << c.viewUnits << " x " << c.scale;
  }
}

}  // namespace
}  // namespace wf_test
