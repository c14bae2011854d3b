/*
 * Keeps timed tasks in a heap and runs them on the thread that made the loop. Post and Stall
 * change the shared state under mu_, raise posts_ and wake a waiter; RunUntil and RunFor alternate
 * between RunDue and WaitForWork until they are done. Tasks run without the lock, so they may
 * post, but running_ makes a nested run return without running tasks.
 */
#include "main_loop.h"

#include <algorithm>
#include <cstdio>

namespace wfhost {
namespace {

// A module that reposts work with no delay forever would never let RunUntilIdle return.
constexpr std::chrono::seconds kIdleGiveUp(10);

}  // namespace

MainLoop::MainLoop() : main_thread_(std::this_thread::get_id()) {}

void MainLoop::Post(std::function<void()> task, Clock::duration delay) {
  if (delay < Clock::duration::zero()) delay = Clock::duration::zero();
  {
    std::lock_guard<std::mutex> lock(mu_);
    heap_.push_back(Task{Clock::now() + delay, next_sequence_++, std::move(task)});
    // Later puts the earliest task at the front; of two due at the same moment, sequence 4 runs
    // before 5.
    std::push_heap(heap_.begin(), heap_.end(), Later());
    ++posts_;
  }
  wake_.notify_all();
}

void MainLoop::Stall(Clock::duration duration) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A shorter stall never cuts a longer one: 100 ms followed at once by 20 ms still lasts the
    // 100.
    stall_until_ = std::max(stall_until_, Clock::now() + duration);
    ++posts_;
  }
  wake_.notify_all();
}

bool MainLoop::HasDueTask() const {
  std::lock_guard<std::mutex> lock(mu_);
  const Clock::time_point now = Clock::now();
  return now >= stall_until_ && !heap_.empty() && heap_.front().due <= now;
}

size_t MainLoop::PendingCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return heap_.size();
}

bool MainLoop::PopDue(Clock::time_point now, Task* task) {
  if (now < stall_until_ || heap_.empty() || heap_.front().due > now) return false;
  std::pop_heap(heap_.begin(), heap_.end(), Later());
  *task = std::move(heap_.back());
  heap_.pop_back();
  return true;
}

void MainLoop::WaitForWork(std::unique_lock<std::mutex>& lock, Clock::time_point limit) {
  Clock::time_point until = limit;
  const Clock::time_point now = Clock::now();
  // While stalled nothing can run, so the due times of queued tasks do not matter yet.
  if (now < stall_until_) {
    until = std::min(until, stall_until_);
  } else if (!heap_.empty()) {
    until = std::min(until, heap_.front().due);
  }
  // Wake up now and then even without posts: a predicate may watch other threads' work.
  until = std::min(until, now + std::chrono::milliseconds(5));
  // Read under the lock, so a post is either in the heap already or changes the count and ends the
  // wait. Spurious wakeups do not.
  const uint64_t seen = posts_;
  wake_.wait_until(lock, until, [&] { return posts_ != seen; });
}

void MainLoop::RunDue(const std::function<bool()>& stop, Clock::time_point give_up) {
  for (;;) {
    // Asked before each task, so tasks after the one that met the condition stay queued.
    if (stop && stop()) return;
    Task task;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The clock is read again for every task, so work posted without delay by a task can run in
      // the same pass.
      if (!PopDue(Clock::now(), &task)) return;
    }
    task.run();
    ++ran_;
    // Checked between tasks only; a long task can overrun the limit.
    if (Clock::now() >= give_up) return;
  }
}

// Idle means that nothing is due now: later tasks stay queued, and a stalled loop counts as idle.
void MainLoop::RunUntilIdle() {
  if (!IsMainThread() || running_) return;
  running_ = true;
  const Clock::time_point give_up = Clock::now() + kIdleGiveUp;
  RunDue(nullptr, give_up);
  if (Clock::now() >= give_up) {
    std::fprintf(stderr, "wfhost: RunUntilIdle gave up after %lld s: tasks keep falling due\n",
                 static_cast<long long>(kIdleGiveUp.count()));
  }
  running_ = false;
}

bool MainLoop::RunUntil(const std::function<bool()>& predicate, Clock::duration timeout) {
  // No tasks can be run from here, so the answer is just the predicate's present state.
  if (!IsMainThread() || running_) return predicate();
  running_ = true;
  const Clock::time_point deadline = Clock::now() + timeout;
  // Asked once before the deadline is looked at, so a zero timeout can still succeed.
  bool done = predicate();
  while (!done && Clock::now() < deadline) {
    RunDue(predicate, deadline);
    done = predicate();
    if (done) break;
    std::unique_lock<std::mutex> lock(mu_);
    WaitForWork(lock, deadline);
  }
  running_ = false;
  return done;
}

void MainLoop::RunFor(Clock::duration duration) {
  if (!IsMainThread() || running_) return;
  running_ = true;
  const Clock::time_point deadline = Clock::now() + duration;
  // Lasts the whole duration even when the queue is empty.
  while (Clock::now() < deadline) {
    RunDue(nullptr, deadline);
    std::unique_lock<std::mutex> lock(mu_);
    WaitForWork(lock, deadline);
  }
  running_ = false;
}

void MainLoop::DropAll() {
  std::vector<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    dropped.swap(heap_);
  }
  // Destroyed outside the lock: a task's captures may post again.
}

}  // namespace wfhost
