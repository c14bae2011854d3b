// One frame on its way from an engine thread to the main thread, and while the renderer
// holds it.
#ifndef WF_PLUGIN_RENDER_DELIVERED_FRAME_H_
#define WF_PLUGIN_RENDER_DELIVERED_FRAME_H_

#include "engine/adapter.h"
#include "engine/scoped_interface.h"

namespace corvale {

// Move-only record: `frame` is a copy the record owns, given back when the record ends or
// its frame is replaced; or empty. rotation (degrees) and mirrored are as the engine gave
// them.
struct DeliveredFrame {
  ScopedInterface<engine::IVideoFrame> frame;
  int rotation = 0;
  bool mirrored = false;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_DELIVERED_FRAME_H_
