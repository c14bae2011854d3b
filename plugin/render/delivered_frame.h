// One frame on its way from an engine thread to the main thread, and while the renderer
// holds it.
#ifndef WF_PLUGIN_RENDER_DELIVERED_FRAME_H_
#define WF_PLUGIN_RENDER_DELIVERED_FRAME_H_

#include <utility>

#include "plugin/engine/video_frame.h"

namespace corvale {

// Plain record: `frame` is a copy owned by whoever holds the record (ended with release()),
// or null. rotation (degrees) and mirrored are as the engine gave them.
struct DeliveredFrame {
  korsu::media::IVideoFrame* frame = nullptr;
  int rotation = 0;
  bool mirrored = false;
};

// The hand-off's owning wrapper: the posted callback carries one by value. FrameDelivered
// takes the record over with Take(); a wrapper whose record was never taken (its renderer
// was gone when the callback ran) releases the copy when it is destroyed. Move-only.
class FrameHandoff {
 public:
  explicit FrameHandoff(DeliveredFrame delivered) : delivered_(delivered) {}
  FrameHandoff(FrameHandoff&& other) noexcept
      : delivered_(std::exchange(other.delivered_, DeliveredFrame())) {}
  FrameHandoff& operator=(FrameHandoff&&) = delete;
  FrameHandoff(const FrameHandoff&) = delete;
  FrameHandoff& operator=(const FrameHandoff&) = delete;
  ~FrameHandoff() {
    if (delivered_.frame) {
      delivered_.frame->release();
    }
  }

  // Hands the record, with its copy, to the caller; this wrapper keeps nothing.
  DeliveredFrame Take() { return std::exchange(delivered_, DeliveredFrame()); }

 private:
  DeliveredFrame delivered_;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_DELIVERED_FRAME_H_
