/*
 * Builds patterned I420 frames and hands out copies that either duplicate the planes or share
 * them. Only copies enter the program-wide atomic count: copying raises it and release() lowers
 * it, so frames from Make leave it unchanged.
 */
#include "bench_frame.h"

namespace wf_bench {

std::atomic<int64_t> BenchFrame::liveCopies_{0};

BenchFrame* BenchFrame::Make(int width, int height, bool padded, Copy copy) {
  return new BenchFrame(width, height, padded, copy);
}

BenchFrame::BenchFrame(int width, int height, bool padded, Copy copy)
    : width_(width),
      height_(height),
      strides_{width + (padded ? 64 : 0), width / 2 + (padded ? 32 : 0),
               width / 2 + (padded ? 32 : 0)},
      copy_(copy),
      planes_(std::make_shared<Planes>()) {
  const int rows[3] = {height, height / 2, height / 2};
  for (int plane = 0; plane < 3; ++plane) {
    std::vector<unsigned char>& bytes = planes_->data[plane];
    bytes.resize(static_cast<size_t>(strides_[plane]) * rows[plane]);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Luma stays within 100 to 219 and chroma within 96 to 159. The index runs over whole
      // strides, so padding bytes carry the pattern too.
      bytes[i] = static_cast<unsigned char>(plane == 0 ? 100 + (i * 7) % 120 : 96 + (i % 64));
    }
  }
}

BenchFrame::BenchFrame(const BenchFrame& other, bool deep)
    : width_(other.width_),
      height_(other.height_),
      strides_{other.strides_[0], other.strides_[1], other.strides_[2]},
      copy_(other.copy_),
      planes_(deep ? std::make_shared<Planes>(*other.planes_) : other.planes_),
      isCopy_(true) {
  ++liveCopies_;
}

// The caller owns the new frame and ends it with release().
int BenchFrame::copyFrame(korsu::media::IVideoFrame** out) {
  *out = new BenchFrame(*this, copy_ == Copy::kPlanes);
  return 0;
}

}  // namespace wf_bench
