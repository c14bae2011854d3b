// An I420 frame for the benchmarks: any size and strides, a test pattern, and a copy that is
// either a real copy of the planes or (for measuring the hand-off alone) a shared one.
#ifndef WF_BENCH_BENCH_FRAME_H_
#define WF_BENCH_BENCH_FRAME_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/video_frame.h"

namespace wf_bench {

class BenchFrame final : public korsu::media::IVideoFrame {
 public:
  enum class Copy { kPlanes, kShared };
  // padded: strides 64 bytes (Y) and 32 bytes (U, V) wider than the planes.
  static BenchFrame* Make(int width, int height, bool padded, Copy copy);
  // Copies made by copyFrame and not yet released, over every frame of the program (any
  // thread).
  static int64_t LiveCopies() { return liveCopies_.load(); }

  void release() override {
    if (isCopy_) {
      --liveCopies_;
    }
    delete this;
  }
  unsigned char* buffer(int plane) override { return planes_->data[plane].data(); }
  int copyFrame(korsu::media::IVideoFrame** out) override;
  int allocatedSize(int plane) override { return static_cast<int>(planes_->data[plane].size()); }
  int64_t timestampMs() override { return 0; }
  int stride(int plane) override { return strides_[plane]; }
  int width() override { return width_; }
  int height() override { return height_; }

 private:
  struct Planes {
    std::vector<unsigned char> data[3];
  };
  BenchFrame(const BenchFrame& other, bool deep);
  BenchFrame(int width, int height, bool padded, Copy copy);
  ~BenchFrame() = default;

  int width_;
  int height_;
  int strides_[3];
  Copy copy_;
  std::shared_ptr<Planes> planes_;
  bool isCopy_ = false;
  static std::atomic<int64_t> liveCopies_;
};

// Ends a BenchFrame with release().
struct ReleaseFrame {
  void operator()(korsu::media::IVideoFrame* frame) const { frame->release(); }
};
using FramePtr = std::unique_ptr<BenchFrame, ReleaseFrame>;

}  // namespace wf_bench

#endif  // WF_BENCH_BENCH_FRAME_H_
