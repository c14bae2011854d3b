// I420 pixels with per-plane strides, and the IVideoFrame the engine lends and copies.
#ifndef KORSURTC_SRC_FRAME_BUFFER_H_
#define KORSURTC_SRC_FRAME_BUFFER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/video_frame.h"

namespace korsurtc {

// Planes: Y width x height, U and V (width / 2) x (height / 2), each row `stride[p]` bytes, the
// bytes past a plane's width filled with KORSURTC_PAD_BYTE. Immutable once shared.
struct FrameBuffer {
  int width = 0;
  int height = 0;
  int stride[3] = {0, 0, 0};
  std::vector<uint8_t> plane[3];
  int64_t timestampMs = 0;

  static int planeWidth(int frameWidth, int plane) {
    return plane == 0 ? frameWidth : frameWidth / 2;
  }
  static int planeHeight(int frameHeight, int plane) {
    return plane == 0 ? frameHeight : frameHeight / 2;
  }
  int planeWidth(int plane) const { return planeWidth(width, plane); }
  int planeHeight(int plane) const { return planeHeight(height, plane); }

  // A buffer of the size with the strides (0 = packed), padding filled; null when a stride is
  // smaller than its plane's width or a size is out of 1..8192.
  static std::shared_ptr<FrameBuffer> make(int width, int height, const int stride[3]);
  // Packed strides plus pad[p] extra bytes per row.
  static std::shared_ptr<FrameBuffer> makePadded(int width, int height, const int pad[3]);
};

// A frame over a buffer. Engine frames are lent to renderers for one deliverFrame call (on the
// stack); copies come from copyFrame, have their own pixels and end with release(). Every live
// object is counted. The renderer may call any operation from any thread.
class I420Frame final : public korsu::media::IVideoFrame {
 public:
  I420Frame(std::shared_ptr<const FrameBuffer> pixels, bool isCopy);
  ~I420Frame();
  I420Frame(const I420Frame&) = delete;
  I420Frame& operator=(const I420Frame&) = delete;

  void release() override;
  unsigned char* buffer(int plane) override;
  int copyFrame(IVideoFrame** out) override;
  int allocatedSize(int plane) override;
  int64_t timestampMs() override;
  int stride(int plane) override;
  int width() override;
  int height() override;

 private:
  std::shared_ptr<const FrameBuffer> pixels_;
  bool isCopy_;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_FRAME_BUFFER_H_
