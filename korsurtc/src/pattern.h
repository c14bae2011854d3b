// The synthetic camera picture: colour bars, a dominant colour per pattern id, a moving block
// and a frame counter, in BT.601 limited-range YCbCr. The layout is described in control.h.
#ifndef KORSURTC_SRC_PATTERN_H_
#define KORSURTC_SRC_PATTERN_H_

#include <cstdint>

namespace korsurtc {

struct Yuv {
  uint8_t y, u, v;
};

// BT.601 limited range (video range) from 8-bit RGB.
Yuv rgbToYuv(int r, int g, int b);

// 1..8; other ids wrap onto that range.
int normalisePattern(int patternId);
void patternRgb(int patternId, uint8_t rgb[3]);
Yuv patternYuv(int patternId);

// Draws into planes of the strides; bytes past each plane's width are not touched.
void drawPattern(int patternId, unsigned frameNumber, int width, int height,
                 uint8_t* const planes[3], const int stride[3]);

// Sets every sample (not the padding) of each plane.
void fillSolid(Yuv colour, int width, int height, uint8_t* const planes[3], const int stride[3]);

}  // namespace korsurtc

#endif  // KORSURTC_SRC_PATTERN_H_
