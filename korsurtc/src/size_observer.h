// The engine objects renderers tell their stream's area size to. Each renderer request gets a
// fresh one; they live as long as the library, because the plugin keeps render contexts (and
// calls sizeChanged on them) for as long as its renderer lives, which may outlast the engine.
#ifndef KORSURTC_SRC_SIZE_OBSERVER_H_
#define KORSURTC_SRC_SIZE_OBSERVER_H_

#include <vector>

#include <korsurtc/control.h>

#include "engine/video_frame.h"

namespace korsurtc {

// Any thread (the plugin calls it on its main thread). sizeChanged only records and wakes
// waits: the plugin calls it holding the lock that its createRenderInstance takes on the
// event thread, so it must never wait for an engine thread.
class SizeObserver final : public korsu::media::IVideoSizeObserver {
 public:
  SizeObserver(int engine, int stream, unsigned uid)
      : engine_(engine), stream_(stream), uid_(uid) {}
  void sizeChanged(int width, int height) override;

 private:
  const int engine_;
  const int stream_;
  const unsigned uid_;
};

// A new observer owned by the library.
SizeObserver* makeSizeObserver(int engine, int stream, unsigned uid);

std::vector<korsurtc_size_change> sizeChanges();
void clearSizeChanges();

}  // namespace korsurtc

#endif  // KORSURTC_SRC_SIZE_OBSERVER_H_
