// One frame on its way from an engine thread to the main thread, and while the renderer
// holds it.
#ifndef WF_PLUGIN_RENDER_DELIVERED_FRAME_H_
#define WF_PLUGIN_RENDER_DELIVERED_FRAME_H_

#include "engine/video_frame.h"

namespace corvale {

// Plain record: `frame` is a copy owned by whoever holds the record (ended with release()),
// or null. rotation (degrees) and mirrored are as the engine gave them.
struct DeliveredFrame {
  korsu::media::IVideoFrame* frame = nullptr;
  int rotation = 0;
  bool mirrored = false;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_DELIVERED_FRAME_H_
