/*
 * Builds I420 frames in memory for the renderer tests and converts single colours between RGB and
 * YCbCr. Make allocates three planes and the Fill methods write their samples. copyFrame
 * duplicates the planes but shares the counters, so copies and releases add up in one place.
 * isCopy_ tells which ending a frame may have, release or Destroy.
 */
#include "test_frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

namespace wf_test {
namespace {

// Rounds before clamping, halves away from zero: -0.97 becomes -1, then 0.
uint8_t ToByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

TestFrame::Ptr TestFrame::Make(int width, int height, int yStride, int chromaStride,
                               std::shared_ptr<FrameCounters> counters, uint8_t padding) {
  return Ptr(new TestFrame(width, height, yStride, chromaStride, std::move(counters), padding));
}

TestFrame::Ptr TestFrame::Make(int width, int height, std::shared_ptr<FrameCounters> counters) {
  return Make(width, height, width, width / 2, std::move(counters));
}

TestFrame::TestFrame(int width, int height, int yStride, int chromaStride,
                     std::shared_ptr<FrameCounters> counters, uint8_t padding)
    : width_(width),
      height_(height),
      strides_{yStride, chromaStride, chromaStride},
      counters_(std::move(counters)) {
  // Odd heights round down for chroma: 481 rows of luma go with 240 of U and V. The minimum of one
  // row and one byte keeps each plane non-empty even for a zero or negative size.
  const int rows[3] = {std::max(height, 0), std::max(height / 2, 0), std::max(height / 2, 0)};
  for (int plane = 0; plane < 3; ++plane) {
    planes_[plane].assign(static_cast<size_t>(std::max(strides_[plane], 1)) *
                              static_cast<size_t>(std::max(rows[plane], 1)),
                          padding);
  }
}

void TestFrame::Fill(const std::function<uint8_t(int, int)>& luma,
                     const std::function<uint8_t(int, int)>& u,
                     const std::function<uint8_t(int, int)>& v) {
  // Writes samples only, so bytes between the width and the stride keep the padding value.
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      planes_[0][static_cast<size_t>(y) * strides_[0] + x] = luma(x, y);
    }
  }
  for (int cy = 0; cy < chromaHeight(); ++cy) {
    for (int cx = 0; cx < chromaWidth(); ++cx) {
      planes_[1][static_cast<size_t>(cy) * strides_[1] + cx] = u(cx, cy);
      planes_[2][static_cast<size_t>(cy) * strides_[2] + cx] = v(cx, cy);
    }
  }
}

void TestFrame::FillFlat(Yuv colour) {
  Fill([&](int, int) { return colour.y; }, [&](int, int) { return colour.u; },
       [&](int, int) { return colour.v; });
}

void TestFrame::FillRgb(const std::function<wfhost::Rgba(int, int)>& rgb) {
  Fill([&](int x, int y) { return RgbToYuv601(rgb(x, y)).y; },
       [&](int cx, int cy) { return RgbToYuv601(rgb(2 * cx, 2 * cy)).u; },
       [&](int cx, int cy) { return RgbToYuv601(rgb(2 * cx, 2 * cy)).v; });
}

// Swaps the bytes alone; the strides can stay because U and V share one.
void TestFrame::SwapChromaPlanes() { std::swap(planes_[1], planes_[2]); }

uint8_t TestFrame::Sample(int plane, int x, int y) const {
  return planes_[plane][static_cast<size_t>(y) * strides_[plane] + x];
}

void TestFrame::release() {
  if (!isCopy_) {
    ADD_FAILURE() << "release() on a frame the engine only lent";
    return;
  }
  // Counted before the callback, so live() read inside onRelease already leaves this copy out.
  ++counters_->released;
  if (counters_->onRelease) {
    counters_->onRelease();
  }
  delete this;
}

void TestFrame::Destroy() {
  EXPECT_FALSE(isCopy_) << "a copy is ended with release()";
  delete this;
}

unsigned char* TestFrame::buffer(int plane) { return planes_[plane].data(); }

int TestFrame::copyFrame(korsu::media::IVideoFrame** out) {
  // A refused copy leaves *out untouched and is not counted.
  if (counters_->failCopy.load()) {
    return -1;
  }
  auto* copy = new TestFrame(*this);
  // The copy constructor carried over the source's flag, which is false for a lent frame; without
  // this, release() would fail the test and leak the copy.
  copy->isCopy_ = true;
  ++counters_->copies;
  *out = copy;
  return 0;
}

int TestFrame::allocatedSize(int plane) { return static_cast<int>(planes_[plane].size()); }

int TestFrame::stride(int plane) { return strides_[plane]; }

// Pure red has luma 0.299 and gives (81, 90, 240).
Yuv RgbToYuv601(wfhost::Rgba rgb) {
  const double r = rgb.r / 255.0;
  const double g = rgb.g / 255.0;
  const double b = rgb.b / 255.0;
  const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
  Yuv yuv;
  yuv.y = ToByte(16.0 + 219.0 * luma);
  yuv.u = ToByte(128.0 + 224.0 * (b - luma) / 1.772);
  yuv.v = ToByte(128.0 + 224.0 * (r - luma) / 1.402);
  return yuv;
}

// Bytes lose precision on the way: (81, 90, 240) comes back as (254, 0, 0), so compare with a
// tolerance.
wfhost::Rgba Yuv601ToRgb(Yuv yuv) {
  const double y = (yuv.y - 16.0) * 255.0 / 219.0;
  const double u = (yuv.u - 128.0) * 255.0 / 224.0;
  const double v = (yuv.v - 128.0) * 255.0 / 224.0;
  wfhost::Rgba rgb;
  rgb.r = ToByte(y + 1.402 * v);
  rgb.g = ToByte(y - 0.344136 * u - 0.714136 * v);
  rgb.b = ToByte(y + 1.772 * u);
  rgb.a = 255;
  return rgb;
}

}  // namespace wf_test
