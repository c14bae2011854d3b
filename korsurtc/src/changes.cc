/*
 * Counts live objects in atomics and wakes the threads that wait for a change. countUp() and
 * countDown() alter the counter first and then call notifyChange(), which bumps a generation
 * number under the mutex and makes waitUntil() test its condition again.
 */
#include "changes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace korsurtc {

namespace {

std::atomic<int> gCounts[static_cast<int>(Counter::kCount)];

struct Notifier {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t generation = 0;
};

Notifier& notifier() {
  static Notifier* instance = new Notifier();  // never destroyed: threads may outlive statics
  return *instance;
}

}  // namespace

void countUp(Counter counter) {
  gCounts[static_cast<int>(counter)].fetch_add(1);
  notifyChange();
}

void countDown(Counter counter) {
  gCounts[static_cast<int>(counter)].fetch_sub(1);
  notifyChange();
}

int liveCount(Counter counter) { return gCounts[static_cast<int>(counter)].load(); }

void notifyChange() {
  Notifier& n = notifier();
  {
    std::lock_guard<std::mutex> lock(n.mutex);
    ++n.generation;
  }
  n.changed.notify_all();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  Notifier& n = notifier();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(n.mutex);
      // Read before condition() runs: a change made during the test moves the generation past
      // seen, so the wait below returns at once instead of missing it.
      seen = n.generation;
    }
    if (condition()) return true;
    std::unique_lock<std::mutex> lock(n.mutex);
    if (!n.changed.wait_until(lock, deadline, [&] { return n.generation != seen; })) {
      // condition() may take other locks, so it runs without this one here too.
      lock.unlock();
      return condition();
    }
  }
}

}  // namespace korsurtc
