// The main plugin thread loop: CallOnMainThread queues (never runs directly), honours delays
// and order, takes work from any thread, and a stall holds every callback back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "ppapi/c/ppb_core.h"
#include "wfhost/host.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The two vectors grow together: index i in both belongs to the same callback, in the order the
// callbacks ran.
struct Recorded {
  std::vector<int32_t> results;
  std::vector<bool> on_main_thread;
};

class MainLoopTest : public ::testing::Test {
 protected:
  // Runs as the completion callback, with the fixture as user_data. It takes no lock, because
  // callbacks run only on the main thread, even when Call was made from another one.
  static void Record(void* user_data, int32_t result) {
    auto* self = static_cast<MainLoopTest*>(user_data);
    self->recorded_.results.push_back(result);
    self->recorded_.on_main_thread.push_back(self->core_->IsMainThread() == PP_TRUE);
  }
  void Call(int32_t delay_ms, int32_t result) {
    core_->CallOnMainThread(delay_ms, PP_MakeCompletionCallback(&Record, this), result);
  }
  size_t Count() const { return recorded_.results.size(); }

  wfhost::Host host_;
  // Has to be declared after host_: members are initialised in declaration order, and without a
  // living host the lookup answers null.
  const PPB_Core_1_0* core_ = wfhost::Host::BrowserInterfaceAs<PPB_Core_1_0>("PPB_Core;1.0");
  Recorded recorded_;
};

TEST_F(MainLoopTest, NeverRunsTheCallbackDirectly) {
  ASSERT_EQ(core_->IsMainThread(), PP_TRUE);
  Call(0, 17);
  EXPECT_EQ(Count(), 0u);
  host_.RunUntilIdle();
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(recorded_.results[0], 17) << "the result is passed unchanged";
  EXPECT_TRUE(recorded_.on_main_thread[0]);
}

TEST_F(MainLoopTest, DelaysAndOrder) {
  const Clock::time_point start = Clock::now();
  // Posted first but due last, so the results 1, 2, 3 show that the due time counts before the
  // posting order.
  Call(60, 3);
  Call(0, 1);
  Call(0, 2);
  host_.RunUntilIdle();
  EXPECT_EQ(recorded_.results, (std::vector<int32_t>{1, 2}))
      << "same delay: posting order; later ones wait";
  ASSERT_TRUE(host_.RunUntil([&] { return Count() == 3; }, 5s));
  EXPECT_GE(Clock::now() - start, 60ms);
  EXPECT_EQ(recorded_.results.back(), 3);
}

TEST_F(MainLoopTest, TakesWorkFromOtherThreads) {
  constexpr int kPerThread = 50;
  std::vector<std::thread> threads;
  std::atomic<int> off_main{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      if (core_->IsMainThread() == PP_FALSE) ++off_main;
      // Delays cycle through 0, 1 and 2 ms. The result tells thread and step apart: thread 2 at
      // step 7 posts 2007.
      for (int i = 0; i < kPerThread; ++i) Call(i % 3, t * 1000 + i);
    });
  }
  // Not an ASSERT: returning early would destroy threads that are still joinable, which ends the
  // process.
  EXPECT_TRUE(host_.RunUntil([&] { return Count() == 4 * kPerThread; }, 10s));
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(off_main, 4);
  for (bool on_main : recorded_.on_main_thread) EXPECT_TRUE(on_main);
}

TEST_F(MainLoopTest, StallHoldsCallbacksWhileTimePasses) {
  // Read before the stall begins, so the time measured at the end cannot come out shorter than the
  // stall.
  const Clock::time_point start = Clock::now();
  host_.StallMainThread(150ms);
  Call(0, 1);
  host_.RunFor(50ms);
  EXPECT_EQ(Count(), 0u) << "stalled";
  host_.RunUntilIdle();
  EXPECT_EQ(Count(), 0u) << "RunUntilIdle does not wait the stall out";
  ASSERT_TRUE(host_.RunUntil([&] { return Count() == 1; }, 5s));
  EXPECT_GE(Clock::now() - start, 150ms);
}

TEST_F(MainLoopTest, RunUntilGivesUpAtTheTimeout) {
  Call(10000, 1);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(host_.RunUntil([&] { return Count() > 0; }, 80ms));
  EXPECT_GE(Clock::now() - start, 80ms);
  // Giving up does not cancel anything: the task due after 10 seconds is still queued.
  EXPECT_EQ(host_.PendingTaskCount(), 1u);
}

TEST_F(MainLoopTest, WorkPostedByTasksRunsInTheSameIdleRun) {
  int steps = 0;
  std::function<void()> step = [&] {
    // Runs 1 to 4 post the step again and run 5 does not, so a single RunUntilIdle has to go round
    // five times.
    if (++steps < 5) host_.PostTask(step);
  };
  host_.PostTask(step);
  host_.RunUntilIdle();
  EXPECT_EQ(steps, 5);
}

}  // namespace
