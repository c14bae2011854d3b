/*
 * Draws a numbered test picture into caller-owned I420 planes: colour bars on top, a binary frame
 * counter at the bottom and a white block moving across a dominant colour between them.
 * drawPattern() classifies each row with rowKindAt(), computes the first row of a kind through
 * sampleAt() and copies it for the rest. Both helpers derive the band limits separately, so a
 * change to one must be made in the other.
 */
#include "pattern.h"

#include <algorithm>
#include <cmath>

namespace korsurtc {

namespace {

const uint8_t kDominant[8][3] = {
    {200, 40, 40},   // 1 red
    {40, 170, 60},   // 2 green
    {40, 70, 200},   // 3 blue
    {210, 190, 40},  // 4 yellow
    {190, 50, 180},  // 5 magenta
    {40, 180, 190},  // 6 cyan
    {230, 120, 30},  // 7 orange
    {110, 50, 160},  // 8 purple
};

// 75% bars: white, yellow, cyan, green, magenta, red, blue.
const uint8_t kBars[7][3] = {
    {191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
    {191, 0, 191},   {191, 0, 0},   {0, 0, 191},
};

// The same values rgbToYuv() gives for full white and black: luma 235 and 16, with neutral chroma
// 128.
const Yuv kWhite = {235, 128, 128};
const Yuv kBlack = {16, 128, 128};

uint8_t clampByte(double value) {
  return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::round(value))));
}

struct BarColours {
  Yuv bar[7];
  BarColours() {
    for (int i = 0; i < 7; ++i) bar[i] = rgbToYuv(kBars[i][0], kBars[i][1], kBars[i][2]);
  }
};

// Converted once on first use; initialisation of a local static is thread-safe.
const BarColours& barColours() {
  static const BarColours colours;
  return colours;
}

// Colour of luma sample (x, y) of the picture.
Yuv sampleAt(int x, int y, int width, int height, Yuv dominant, unsigned frameNumber) {
  const int barRows = height / 4;
  if (y < barRows) {
    const int barWidth = std::max(1, width / 7);
    // Division leaves spare columns on the right, which join the last bar: at width 640 a bar is
    // 91 wide, so columns 637 to 639 would give index 7 and are held at 6.
    const int bar = std::min(6, x / barWidth);
    return barColours().bar[bar];
  }
  const int counterTop = height - height / 8;
  if (y >= counterTop && height / 8 > 0) {
    const int cellWidth = std::max(1, width / 16);
    const int cell = x / cellWidth;
    if (cell < 16) {
      // The leftmost cell is bit 15 and the rightmost bit 0: frame 5 lights cells 13 and 15. Only
      // the low 16 bits show, so the counter repeats after 65536 frames.
      const bool bit = ((frameNumber >> (15 - cell)) & 1u) != 0;
      return bit ? kWhite : kBlack;
    }
    // Columns beyond the sixteenth cell, such as 640 to 649 at width 650.
    return dominant;
  }
  // Clearing the low bit makes the side even. At height 480 it is 80, and the block covers rows
  // 200 to 279.
  const int side = (height / 6) & ~1;
  if (side > 0 && width > side) {
    const int top = (height / 2 - side / 2) & ~1;
    // Moves 4 columns per frame and wraps before the right edge: at 640x480 the range is 560, so
    // the block is back at the left after 140 frames. The width test above keeps the divisor
    // positive.
    const int left =
        static_cast<int>((4u * frameNumber) % static_cast<unsigned>(width - side)) & ~1;
    if (y >= top && y < top + side && x >= left && x < left + side) return kWhite;
  }
  return dominant;
}

// Rows of the picture fall into four kinds (bars, counter, the moving block's rows, plain);
// every row of one kind is the same, so each kind is sampled once per plane.
enum RowKind { kBarRow, kCounterRow, kBlockRow, kPlainRow, kRowKinds };

// Tests the bands in the same order as sampleAt(), which uses y only to choose a band; that is why
// rows of one kind are identical.
RowKind rowKindAt(int y, int width, int height) {
  if (y < height / 4) return kBarRow;
  if (y >= height - height / 8 && height / 8 > 0) return kCounterRow;
  const int side = (height / 6) & ~1;
  if (side > 0 && width > side) {
    const int top = (height / 2 - side / 2) & ~1;
    if (y >= top && y < top + side) return kBlockRow;
  }
  return kPlainRow;
}

}  // namespace

// BT.601 conversion to limited range, from components in 0..255. Pure red (255, 0, 0) becomes Y
// 81, U 90, V 240.
Yuv rgbToYuv(int r, int g, int b) {
  const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
  Yuv out;
  out.y = clampByte(16.0 + 65.481 * rf + 128.553 * gf + 24.966 * bf);
  out.u = clampByte(128.0 - 37.797 * rf - 74.203 * gf + 112.0 * bf);
  out.v = clampByte(128.0 + 112.0 * rf - 93.786 * gf - 18.214 * bf);
  return out;
}

// Wraps any id into 1..8: 9 becomes 1, and 0 becomes 8, because the remainder of -1 is negative
// and needs the added 8.
int normalisePattern(int patternId) {
  int wrapped = (patternId - 1) % 8;
  if (wrapped < 0) wrapped += 8;
  return wrapped + 1;
}

void patternRgb(int patternId, uint8_t rgb[3]) {
  const uint8_t* colour = kDominant[normalisePattern(patternId) - 1];
  rgb[0] = colour[0];
  rgb[1] = colour[1];
  rgb[2] = colour[2];
}

Yuv patternYuv(int patternId) {
  const uint8_t* colour = kDominant[normalisePattern(patternId) - 1];
  return rgbToYuv(colour[0], colour[1], colour[2]);
}

void drawPattern(int patternId, unsigned frameNumber, int width, int height,
                 uint8_t* const planes[3], const int stride[3]) {
  const Yuv dominant = patternYuv(patternId);
  const uint8_t* firstRow[kRowKinds] = {};  // the first luma row drawn of each kind
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying so a large offset does not overflow int. Only `width` bytes of
    // each row are written, so padding keeps its content.
    uint8_t* row = planes[0] + static_cast<size_t>(y) * stride[0];
    const RowKind kind = rowKindAt(y, width, height);
    // The source is an earlier row of the destination itself, so finished rows must stay
    // unmodified until the plane is done.
    if (firstRow[kind]) {
      std::copy_n(firstRow[kind], width, row);
      continue;
    }
    for (int x = 0; x < width; ++x) row[x] = sampleAt(x, y, width, height, dominant, frameNumber).y;
    firstRow[kind] = row;
  }
  // Chroma of a 2x2 block from its top-left luma sample; the block and the bands start on even
  // rows and columns, so their colours stay clean.
  const uint8_t* firstU[kRowKinds] = {};
  const uint8_t* firstV[kRowKinds] = {};
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* uRow = planes[1] + static_cast<size_t>(y) * stride[1];
    uint8_t* vRow = planes[2] + static_cast<size_t>(y) * stride[2];
    // Classified by the luma row it samples, so both planes agree on the bands. With an odd height
    // the last luma row has no chroma row: height 5 gives 2.
    const RowKind kind = rowKindAt(2 * y, width, height);
    if (firstU[kind]) {
      std::copy_n(firstU[kind], width / 2, uRow);
      std::copy_n(firstV[kind], width / 2, vRow);
      continue;
    }
    for (int x = 0; x < width / 2; ++x) {
      const Yuv sample = sampleAt(2 * x, 2 * y, width, height, dominant, frameNumber);
      uRow[x] = sample.u;
      vRow[x] = sample.v;
    }
    firstU[kind] = uRow;
    firstV[kind] = vRow;
  }
}

// Writes one colour over the visible samples of each plane and leaves the bytes between row end
// and stride untouched.
void fillSolid(Yuv colour, int width, int height, uint8_t* const planes[3], const int stride[3]) {
  const uint8_t values[3] = {colour.y, colour.u, colour.v};
  for (int p = 0; p < 3; ++p) {
    const int rows = p == 0 ? height : height / 2;
    const int columns = p == 0 ? width : width / 2;
    for (int y = 0; y < rows; ++y) {
      std::fill_n(planes[p] + static_cast<size_t>(y) * stride[p], columns, values[p]);
    }
  }
}

}  // namespace korsurtc
