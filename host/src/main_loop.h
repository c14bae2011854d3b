// The main plugin thread as an explicit loop: a queue of timed tasks that the thread which made
// the loop runs when a test (or the command) drives it.
//
// Threads: Post, Stall, PendingCount and IsMainThread from any thread; the Run* calls and
// DropAll on the main thread only. Tasks run on the main thread, outside the loop's lock.
#ifndef WFHOST_SRC_MAIN_LOOP_H_
#define WFHOST_SRC_MAIN_LOOP_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wfhost {

class MainLoop {
 public:
  using Clock = std::chrono::steady_clock;

  MainLoop();

  bool IsMainThread() const { return std::this_thread::get_id() == main_thread_; }

  void Post(std::function<void()> task, Clock::duration delay);
  void Stall(Clock::duration duration);
  size_t PendingCount() const;
  // Whether some task is due now (and the loop is not stalled). Any thread.
  bool HasDueTask() const;

  void RunUntilIdle();
  bool RunUntil(const std::function<bool()>& predicate, Clock::duration timeout);
  void RunFor(Clock::duration duration);
  // Forgets every queued task without running it.
  void DropAll();
  // Tasks run so far. Any thread.
  uint64_t RanCount() const { return ran_.load(); }

 private:
  struct Task {
    Clock::time_point due;
    uint64_t sequence;  // keeps posting order among tasks due at the same time
    std::function<void()> run;
  };
  struct Later {
    bool operator()(const Task& a, const Task& b) const {
      return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
  };

  // Pops one task due at `now` unless stalled. Needs mu_.
  bool PopDue(Clock::time_point now, Task* task);
  // Waits until a task may be due, something was posted, or `limit`. Needs mu_ through `lock`.
  void WaitForWork(std::unique_lock<std::mutex>& lock, Clock::time_point limit);
  // Runs due tasks until none is due; stops early when `stop` says so.
  void RunDue(const std::function<bool()>& stop, Clock::time_point give_up);

  const std::thread::id main_thread_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Task> heap_;         // guarded by mu_
  uint64_t next_sequence_ = 0;     // guarded by mu_
  Clock::time_point stall_until_;  // guarded by mu_
  uint64_t posts_ = 0;             // guarded by mu_; lets a waiter see new work
  bool running_ = false;           // main thread only: refuses nested runs
  std::atomic<uint64_t> ran_{0};
};

}  // namespace wfhost

#endif  // WFHOST_SRC_MAIN_LOOP_H_
