// A test I420 frame (any size and strides) and the colour arithmetic the tests compare with.
#ifndef WF_TESTS_RENDER_TEST_FRAME_H_
#define WF_TESTS_RENDER_TEST_FRAME_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/video_frame.h"
#include "wfhost/picture.h"

namespace wf_test {

// Shared by a frame and all its copies.
struct FrameCounters {
  std::atomic<int> copies{0};    // copies made by copyFrame
  std::atomic<int> released{0};  // copies ended with release()
  std::atomic<bool> failCopy{false};
  // Runs as a copy is released, before it is freed; set before the first delivery.
  std::function<void()> onRelease;
  int live() const { return copies.load() - released.load(); }
};

struct Yuv {
  uint8_t y = 0;
  uint8_t u = 0;
  uint8_t v = 0;
};

// The engine-side frame is lent to DeliverFrame and ended by the test (Destroy); copies are
// counted and ended by whoever holds them with release(). Releasing a lent frame, or a copy
// twice, fails the test.
class TestFrame final : public korsu::media::IVideoFrame {
 public:
  struct Deleter {
    void operator()(TestFrame* frame) const { frame->Destroy(); }
  };
  using Ptr = std::unique_ptr<TestFrame, Deleter>;

  // Planes of the given strides; every byte starts as `padding`, samples as given by Fill.
  static Ptr Make(int width, int height, int yStride, int chromaStride,
                  std::shared_ptr<FrameCounters> counters, uint8_t padding = 0xEE);
  // Packed strides.
  static Ptr Make(int width, int height, std::shared_ptr<FrameCounters> counters);

  // Sets every sample: Y from pixel (x, y), U and V from chroma sample (cx, cy).
  void Fill(const std::function<uint8_t(int x, int y)>& luma,
            const std::function<uint8_t(int cx, int cy)>& u,
            const std::function<uint8_t(int cx, int cy)>& v);
  // One colour everywhere.
  void FillFlat(Yuv colour);
  // Each pixel's colour converted to limited-range BT.601 (chroma from the top-left pixel of
  // its 2 x 2 block).
  void FillRgb(const std::function<wfhost::Rgba(int x, int y)>& rgb);
  void SwapChromaPlanes();

  int chromaWidth() const { return width_ / 2; }
  int chromaHeight() const { return height_ / 2; }
  uint8_t Sample(int plane, int x, int y) const;

  // IVideoFrame
  void release() override;
  unsigned char* buffer(int plane) override;
  int copyFrame(korsu::media::IVideoFrame** out) override;
  int allocatedSize(int plane) override;
  int64_t timestampMs() override { return 0; }
  int stride(int plane) override;
  int width() override { return width_; }
  int height() override { return height_; }

 private:
  TestFrame(int width, int height, int yStride, int chromaStride,
            std::shared_ptr<FrameCounters> counters, uint8_t padding);
  TestFrame(const TestFrame& other) = default;  // for copyFrame
  ~TestFrame() = default;
  void Destroy();

  int width_;
  int height_;
  int strides_[3];
  std::vector<uint8_t> planes_[3];
  std::shared_ptr<FrameCounters> counters_;
  bool isCopy_ = false;
};

// Limited-range BT.601 from full-range RGB, rounded.
Yuv RgbToYuv601(wfhost::Rgba rgb);
// The reference conversion back: limited-range BT.601 YCbCr to RGB in double precision
// (255/219 on luma, 255/224 on chroma), rounded and clamped, alpha 255.
wfhost::Rgba Yuv601ToRgb(Yuv yuv);

}  // namespace wf_test

#endif  // WF_TESTS_RENDER_TEST_FRAME_H_
