/*
 * Runs queued tasks in order on one worker thread. Posting appends under the mutex and wakes
 * run(), which takes one entry at a time and executes it unlocked, so a task may itself post.
 * stop() ends that loop and joins, while waitIdle() watches the queue together with the busy flag.
 */
#include "event_thread.h"

#include <utility>

#include "changes.h"

namespace korsurtc {

EventThread::EventThread() : thread_([this] { run(); }) {}

EventThread::~EventThread() { stop(nullptr); }

bool EventThread::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(Entry{std::move(task), false});
  }
  wake_.notify_one();
  return true;
}

bool EventThread::postFrame(Task task, size_t limit) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || pendingFrames_ >= limit) return false;
    queue_.push_back(Entry{std::move(task), true});
    ++pendingFrames_;
  }
  wake_.notify_one();
  return true;
}

// A second call, such as the destructor's after an explicit stop, keeps the first `last` and finds
// no thread left to join.
void EventThread::stop(Task last) {
  std::deque<Entry> discarded;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      last_ = std::move(last);
      discarded.swap(queue_);
      pendingFrames_ = 0;
    }
  }
  wake_.notify_one();
  discarded.clear();  // their captured frames and promises end here, outside the lock
  thread_.join();
  notifyChange();
}

bool EventThread::waitIdle(int timeoutMs) {
  return waitUntil(
      [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.empty() && !busy_;
      },
      timeoutMs);
}

void EventThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // The limit counts waiting frames only: with limit 1, one frame can run while another waits.
    if (entry.frame) --pendingFrames_;
    // Set under the same lock as the pop, or waitIdle() could see an empty queue just before the
    // task starts.
    busy_ = true;
    lock.unlock();
    entry.task();
    entry.task = nullptr;  // captured state ends before the thread reports idle
    lock.lock();
    busy_ = false;
    if (queue_.empty()) {
      lock.unlock();
      notifyChange();
      lock.lock();
    }
  }
  Task last = std::move(last_);
  lock.unlock();
  if (last) last();
}

}  // namespace korsurtc
