// Live object counts and the one place waits of the control interface sleep on.
#ifndef KORSURTC_SRC_CHANGES_H_
#define KORSURTC_SRC_CHANGES_H_

#include <functional>

namespace korsurtc {

enum class Counter {
  kEngines,
  kFrames,
  kCopies,
  kRenderers,
  kAudioControls,
  kVideoControls,
  kDeviceLists,
  kMediaEngines,
  kUsers,
  kThreads,
  kCount
};

// Any thread. Each change wakes the waits.
void countUp(Counter counter);
void countDown(Counter counter);
int liveCount(Counter counter);

// Wakes every wait. Call it after a change a wait may look at, holding no lock of the caller's:
// waits evaluate their conditions without the notifier's lock, so any lock order is safe.
void notifyChange();

// Waits until condition() holds (true) or timeoutMs passed (false). condition() runs on the
// calling thread, taking whatever locks it needs.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

}  // namespace korsurtc

#endif  // KORSURTC_SRC_CHANGES_H_
