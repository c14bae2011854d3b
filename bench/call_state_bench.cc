// How soon a page with events="on" knows how the call stands, with the built wrenfeather.node
// in the headless host against the simulated engine:
// - BM_FailedJoinToEvent: from the element's creation (its whole start-up included) to the
//   page's "failed" event of a join the engine refuses;
// - BM_GetCallState: one GetCallState request to its response, in a call with eight remote
//   users.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "korsurtc/control.h"
#include "wfhost/host.h"

namespace wf_bench {
namespace {

constexpr auto kWait = std::chrono::milliseconds(5000);

// The module as a browser loads it; aborts the program when it does not load.
void LoadCallModule(wfhost::Host& host) {
  const wfhost::Status loaded = host.LoadModule(WF_CALL_MODULE);
  if (!loaded.ok) {
    std::fprintf(stderr, "call benchmark: %s\n", loaded.message.c_str());
    std::abort();
  }
}

bool HasFailedJoin(const std::vector<wfhost::Value>& messages) {
  for (const wfhost::Value& message : messages) {
    if (message.Get("event") == wfhost::Value("failed") &&
        message.Get("operation") == wfhost::Value("joinChannel")) {
      return true;
    }
  }
  return false;
}

void BM_FailedJoinToEvent(benchmark::State& state) {
  korsurtc_reset();
  wfhost::Host host;
  LoadCallModule(host);
  int64_t missed = 0;
  for (auto _ : state) {
    korsurtc_set_status("joinChannel", KORSURTC_ERR_JOIN_REFUSED, 1);
    const wfhost::CreateInstanceResult created =
        host.CreateInstance({{"channel", "bench"}, {"events", "on"}});
    if (!host.RunUntil([&] { return HasFailedJoin(host.MessagesFrom(created.instance)); }, kWait)) {
      ++missed;
    }
    state.PauseTiming();
    host.DestroyInstance(created.instance);
    host.RunUntilIdle();
    host.ClearPostedMessages();
    host.ClearConsoleEntries();
    state.ResumeTiming();
  }
  state.counters["missed"] = static_cast<double>(missed);
  korsurtc_reset();
}
BENCHMARK(BM_FailedJoinToEvent)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GetCallState(benchmark::State& state) {
  korsurtc_reset();
  wfhost::Host host;
  LoadCallModule(host);
  const wfhost::CreateInstanceResult created =
      host.CreateInstance({{"channel", "bench"}, {"events", "on"}});
  for (int i = 0; i < 8; ++i) {
    korsurtc_user_desc user{};
    user.noVideo = 1;
    korsurtc_add_user("bench", &user, nullptr);
  }
  host.RunUntil(
      [&] {
        korsurtc_engine_info info{};
        return korsurtc_engine_info_get(KORSURTC_LATEST_ENGINE, &info) == 0 &&
               info.remoteUsers == 8;
      },
      kWait);
  korsurtc_wait_idle(KORSURTC_LATEST_ENGINE, 5000);
  host.RunUntilIdle();
  const wfhost::Value request =
      wfhost::Value::Dict({{"type", "Request"}, {"command", "GetCallState"}});
  size_t users = 0;
  for (auto _ : state) {
    host.ClearPostedMessages();
    host.PostMessageToInstance(created.instance, request);
    host.RunUntil([&] { return !host.MessagesFrom(created.instance).empty(); }, kWait);
    state.PauseTiming();
    const std::vector<wfhost::Value> messages = host.MessagesFrom(created.instance);
    users = messages.empty() ? 0 : messages.back().Get("state").Get("users").size();
    state.ResumeTiming();
  }
  state.counters["users"] = static_cast<double>(users);
  host.DestroyInstance(created.instance);
  host.RunUntilIdle();
  korsurtc_reset();
}
BENCHMARK(BM_GetCallState)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace wf_bench
