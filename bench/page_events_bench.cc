// Call events to the page under a flood: an engine thread adds a burst of 1,000 events (as
// EngineInstance's handlers do with events="on") while the main thread runs; the burst is over
// when the page has every message. Counted: the messages each burst delivered (and whether they
// were in order), the vars left alive afterwards, and the resident memory's growth from the
// first burst to the last (flat: the queue keeps nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "bench_host.h"
#include "instance/page_events.h"

namespace wf_bench {
namespace {

constexpr int kBurst = 1000;

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

void BM_PageEventBurst(benchmark::State& state) {
  BenchHost bench;
  wfhost::Host& host = bench.host();
  const int64_t varsBefore = host.LiveVarCount();
  double firstResident = 0;
  int64_t bursts = 0;
  int64_t outOfOrder = 0;
  int64_t delivered = 0;
  {
    corvale::PageEvents events(bench.instanceObject());
    for (auto _ : state) {
      std::thread engine([&events] {
        for (int i = 0; i < kBurst; ++i) {
          events.Add({"userMuteAudio",
                      {corvale::EventField::Number("uid", i),
                       corvale::EventField::Bool("muted", (i & 1) != 0),
                       corvale::EventField::Text("note", "a flood of events")}});
        }
      });
      host.RunUntil(
          [&] { return host.MessagesFrom(bench.instance()).size() >= static_cast<size_t>(kBurst); },
          std::chrono::milliseconds(10000));
      engine.join();
      host.RunUntilIdle();
      state.PauseTiming();
      const std::vector<wfhost::Value> messages = host.MessagesFrom(bench.instance());
      delivered += static_cast<int64_t>(messages.size());
      for (size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].Get("uid").AsDouble() != static_cast<double>(i)) ++outOfOrder;
      }
      host.ClearPostedMessages();
      if (bursts++ == 0) firstResident = ResidentMiB();
      state.ResumeTiming();
    }
    events.Stop();
  }
  host.RunUntilIdle();
  state.counters["events_per_s"] =
      benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
  state.counters["delivered_per_burst"] =
      static_cast<double>(delivered) / static_cast<double>(bursts);
  state.counters["out_of_order"] = static_cast<double>(outOfOrder);
  state.counters["vars_left"] = static_cast<double>(host.LiveVarCount() - varsBefore);
  state.counters["rss_growth_MiB"] = ResidentMiB() - firstResident;
}
BENCHMARK(BM_PageEventBurst)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace wf_bench
