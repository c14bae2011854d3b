// An engine's event thread: runs queued tasks one after another, in order. Events, render
// factory requests, renderer attach and release, and remote frames all run here.
#ifndef KORSURTC_SRC_EVENT_THREAD_H_
#define KORSURTC_SRC_EVENT_THREAD_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "library_thread.h"

namespace korsurtc {

class EventThread {
 public:
  using Task = std::function<void()>;

  EventThread();
  // Stops (discarding what is queued) if stop() was not called.
  ~EventThread();
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;

  // Any thread. False once stopping.
  bool post(Task task);
  // A frame task: dropped (false) while `limit` frame tasks are already waiting, so a slow
  // renderer makes frames drop instead of piling up.
  bool postFrame(Task task, size_t limit);

  // Any thread but this one: discards what is queued, runs `last` on the thread, then joins it.
  void stop(Task last);

  // True once nothing is queued and no task runs.
  bool waitIdle(int timeoutMs);
  bool isCurrent() const { return thread_.isCurrent(); }

 private:
  struct Entry {
    Task task;
    bool frame;
  };

  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  size_t pendingFrames_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  Task last_;
  LibraryThread thread_;  // last member: starts after the others exist
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_EVENT_THREAD_H_
