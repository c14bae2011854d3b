#include "render/frame_backlog.h"

#include <utility>

namespace corvale {

FrameBacklog::Pushed FrameBacklog::Push(DeliveredFrame copy) {
  Pushed pushed;
  pp::AutoLock lock(mutex_);
  if (waiting_.size() >= kMaxWaiting) {
    pushed.dropped = std::move(waiting_.front());
    waiting_.pop_front();
    ++released_;
  } else {
    pushed.post = true;
  }
  waiting_.push_back(std::move(copy));
  return pushed;
}

FrameBacklog::Taken FrameBacklog::Take() {
  Taken taken;
  pp::AutoLock lock(mutex_);
  if (waiting_.empty()) {
    return taken;
  }
  taken.frame = std::move(waiting_.front());
  waiting_.pop_front();
  // Copies released after this report stay uncounted in any warning until the queue empties and
  // both fields reset.
  if (released_ > 0 && !reported_) {
    taken.releasedToReport = released_;
    reported_ = true;
  }
  if (waiting_.empty()) {  // caught up: the episode is over
    released_ = 0;
    reported_ = false;
  }
  return taken;
}

void FrameBacklog::ReleaseAll() {
  std::deque<DeliveredFrame> waiting;
  {
    pp::AutoLock lock(mutex_);
    waiting.swap(waiting_);
  }
  // The copies go back here, outside the lock.
}

}  // namespace corvale
