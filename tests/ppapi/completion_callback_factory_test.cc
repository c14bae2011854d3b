// pp::CompletionCallback and pp::CompletionCallbackFactory: bound arguments, callbacks that
// outlive their target, callbacks made on other threads.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ppapi/c/pp_errors.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/completion_callback_factory.h"
#include "ppapi/cpp/module.h"
#include "wrapper_test.h"

namespace wf_test {
namespace {

// Move-only and owning, like a frame copy: counts its release exactly once.
class OwnedPayload {
 public:
  OwnedPayload(std::atomic<int>* released, int value) : released_(released), value_(value) {}
  // The source gives up its counter pointer, so of all the objects a payload moves through, just
  // the last one counts the release. The value stays readable in the source.
  OwnedPayload(OwnedPayload&& other) noexcept
      : released_(std::exchange(other.released_, nullptr)), value_(other.value_) {}
  // With the move constructor declared, the class has no copy operations either, so a factory that
  // tried to copy a bound argument would not compile.
  OwnedPayload& operator=(OwnedPayload&&) = delete;
  ~OwnedPayload() {
    if (released_) {
      ++*released_;
    }
  }
  int value() const { return value_; }

 private:
  // Null once the payload has been moved on; the counter belongs to the test and must outlive the
  // payload.
  std::atomic<int>* released_;
  int value_;
};

// Receiver of the callbacks: its methods take bound arguments by value and by const reference and
// note each call as a line in calls. Traits selects the factory's threading, so the same target
// serves both variants.
template <typename Traits>
class Target {
 public:
  Target() : factory_(this) {}

  void OnResult(int32_t result) { calls.push_back("result " + std::to_string(result)); }
  // std::to_string prints six decimals, so a fraction of 0.5 is noted as 0.500000.
  void OnThree(int32_t result, int number, const std::string& text, double fraction) {
    calls.push_back("three " + std::to_string(result) + " " + std::to_string(number) + " " + text +
                    " " + std::to_string(fraction));
  }
  // Takes the payload by value, so it must be moved out of the callback's record and is released
  // when the call ends.
  void OnPayload(int32_t result, OwnedPayload payload) {
    calls.push_back("payload " + std::to_string(result) + " " + std::to_string(payload.value()));
  }
  // Takes a reference, so the payload stays in the callback's record and is released with it.
  void OnPayloadRef(int32_t result, const OwnedPayload& payload) {
    calls.push_back("payload-ref " + std::to_string(payload.value()));
  }

  std::vector<std::string> calls;
  // Declared last and therefore destroyed first: callbacks lose their target while calls still
  // exists.
  pp::CompletionCallbackFactory<Target, Traits> factory_;
};

using SafeTarget = Target<pp::ThreadSafeThreadTraits>;

class CompletionCallbackFactoryTest : public WrapperTest {
 protected:
  // Post needs pp::Module::Get(), which is null until the module has started.
  void SetUp() override { StartModule(); }
  // Queues the callback even with a delay of 0; it runs in RunPendingCallbacks. A callback's bound
  // arguments are freed when it runs, so a test that counts releases has to drain the queue.
  void Post(const pp::CompletionCallback& callback, int32_t result) {
    pp::Module::Get()->core()->CallOnMainThread(0, callback, result);
  }
};

TEST_F(CompletionCallbackFactoryTest, RunsTheMethodWithResultAndBoundArguments) {
  SafeTarget target;
  std::atomic<int> released{0};
  pp::CompletionCallback plain = target.factory_.NewCallback(&SafeTarget::OnResult);
  pp::CompletionCallback three =
      target.factory_.NewCallback(&SafeTarget::OnThree, 7, std::string("seven"), 0.5);
  pp::CompletionCallback payload =
      target.factory_.NewOptionalCallback(&SafeTarget::OnPayload, OwnedPayload(&released, 9));
  EXPECT_EQ(plain.flags(), PP_COMPLETIONCALLBACK_FLAG_NONE);
  EXPECT_FALSE(plain.IsOptional());
  EXPECT_EQ(payload.flags(), PP_COMPLETIONCALLBACK_FLAG_OPTIONAL);
  EXPECT_TRUE(payload.IsOptional());
  EXPECT_EQ(released, 0);  // moved into the record, not copied and dropped

  Post(plain, 1);
  Post(three, -2);
  Post(payload, 3);
  // Posting must not run anything inline.
  EXPECT_TRUE(target.calls.empty());
  EXPECT_EQ(RunPendingCallbacks(), 3u);
  EXPECT_EQ(target.calls,
            (std::vector<std::string>{"result 1", "three -2 7 seven 0.500000", "payload 3 9"}));
  // One release after the run: the payload went from the argument to the record to the method
  // without a second owner.
  EXPECT_EQ(released, 1);
}

// The callbacks, not the factory, own the bound arguments. Destroying the target therefore
// releases nothing at first; running the three tasks frees the two payloads without calling a
// method, and the third task has none.
TEST_F(CompletionCallbackFactoryTest, CallbacksOfAGoneTargetOnlyFreeTheirArguments) {
  std::atomic<int> released{0};
  auto target = std::make_unique<SafeTarget>();
  Post(target->factory_.NewCallback(&SafeTarget::OnPayload, OwnedPayload(&released, 1)), 0);
  Post(target->factory_.NewCallback(&SafeTarget::OnPayloadRef, OwnedPayload(&released, 2)), 0);
  Post(target->factory_.NewCallback(&SafeTarget::OnResult), 0);
  target.reset();
  EXPECT_EQ(released, 0);
  EXPECT_EQ(RunPendingCallbacks(), 3u);  // no method to call: they just end
  EXPECT_EQ(released, 2);
}

TEST_F(CompletionCallbackFactoryTest, CallbackMadeOnAnotherThread) {
  for (const bool target_survives : {true, false}) {
    SCOPED_TRACE(target_survives ? "target alive" : "target gone");
    std::atomic<int> released{0};
    auto target = std::make_unique<SafeTarget>();
    // Makes and posts the callback off the main thread. The join comes before the target may be
    // reset, so creation never overlaps destruction; the method itself runs later on the main
    // thread.
    std::thread engine([&] {
      Post(target->factory_.NewCallback(&SafeTarget::OnPayload, OwnedPayload(&released, 5)), 4);
    });
    engine.join();
    if (!target_survives) {
      target.reset();
    }
    EXPECT_EQ(RunPendingCallbacks(), 1u);
    if (target) {
      EXPECT_EQ(target->calls, std::vector<std::string>{"payload 4 5"});
    }
    EXPECT_EQ(released, 1);
  }
}

// Four threads share one factory, which the thread-safe traits have to allow. The calls vector has
// no lock and needs none, since the 1000 callbacks run on this thread after the joins.
TEST_F(CompletionCallbackFactoryTest, ManyThreadsMakeCallbacksAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 250;
  std::atomic<int> released{0};
  SafeTarget target;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while threads run; the other captures outlive the
    // threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        Post(target.factory_.NewCallback(&SafeTarget::OnPayload, OwnedPayload(&released, t)), 0);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(RunPendingCallbacks(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(target.calls.size(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(released, kThreads * kPerThread);
}

// The cancelled callback still runs as a task but reaches no method, and the factory stays usable
// for callbacks made afterwards.
TEST_F(CompletionCallbackFactoryTest, CancelAllSilencesEarlierCallbacksOnly) {
  SafeTarget target;
  Post(target.factory_.NewCallback(&SafeTarget::OnResult), 1);
  target.factory_.CancelAll();
  Post(target.factory_.NewCallback(&SafeTarget::OnResult), 2);
  RunPendingCallbacks();
  EXPECT_EQ(target.calls, std::vector<std::string>{"result 2"});
}

TEST_F(CompletionCallbackFactoryTest, InitializeBindsAFactoryMadeWithoutObject) {
  SafeTarget target;
  // Declared after target, so it is destroyed before the object it points to.
  pp::CompletionCallbackFactory<SafeTarget> late;
  EXPECT_EQ(late.GetObject(), nullptr);
  late.Initialize(&target);
  EXPECT_EQ(late.GetObject(), &target);
  Post(late.NewCallback(&SafeTarget::OnResult), 8);
  RunPendingCallbacks();
  EXPECT_EQ(target.calls, std::vector<std::string>{"result 8"});
}

// Repeats the basic run and the gone-target case with traits that do no locking, which is why
// everything here stays on one thread.
TEST_F(CompletionCallbackFactoryTest, NonThreadSafeTraitsOnTheMainThread) {
  using MainTarget = Target<pp::NonThreadSafeThreadTraits>;
  std::atomic<int> released{0};
  auto target = std::make_unique<MainTarget>();
  Post(target->factory_.NewCallback(&MainTarget::OnResult), 3);
  RunPendingCallbacks();
  EXPECT_EQ(target->calls, std::vector<std::string>{"result 3"});
  Post(target->factory_.NewCallback(&MainTarget::OnPayload, OwnedPayload(&released, 1)), 0);
  target.reset();
  RunPendingCallbacks();
  EXPECT_EQ(released, 1);
}

// Plain C callback; user_data must point to a std::vector<int32_t> that outlives every run.
void Record(void* user_data, int32_t result) {
  static_cast<std::vector<int32_t>*>(user_data)->push_back(result);
}

TEST_F(CompletionCallbackFactoryTest, CompletionCallbackRunsAndForces) {
  std::vector<int32_t> results;
  EXPECT_TRUE(pp::CompletionCallback().IsOptional());  // blocking

  pp::CompletionCallback required(&Record, &results);
  // A pending result passes through and queues nothing, because the host will deliver the
  // completion itself.
  EXPECT_EQ(required.MayForce(PP_OK_COMPLETIONPENDING), PP_OK_COMPLETIONPENDING);
  EXPECT_EQ(host_.PendingTaskCount(), 0u);
  // A synchronous result of a required callback is delivered later, on the main thread.
  EXPECT_EQ(required.MayForce(PP_ERROR_BADRESOURCE), PP_OK_COMPLETIONPENDING);
  EXPECT_TRUE(results.empty());
  RunPendingCallbacks();
  EXPECT_EQ(results, std::vector<int32_t>{PP_ERROR_BADRESOURCE});

  pp::CompletionCallback optional(&Record, &results, PP_COMPLETIONCALLBACK_FLAG_OPTIONAL);
  // An optional callback lets the caller take a synchronous result directly, so no task is queued
  // and the callback does not run.
  EXPECT_EQ(optional.MayForce(PP_OK), PP_OK);
  EXPECT_EQ(host_.PendingTaskCount(), 0u);

  // RunAndClear drops the function after the call, while Run leaves the callback intact and can be
  // repeated, as 7 and 8 show.
  required.RunAndClear(6);
  EXPECT_EQ(results.back(), 6);
  EXPECT_EQ(required.pp_completion_callback().func, nullptr);
  optional.Run(7);
  optional.Run(8);
  EXPECT_EQ(results, (std::vector<int32_t>{PP_ERROR_BADRESOURCE, 6, 7, 8}));
}

}  // namespace
}  // namespace wf_test
