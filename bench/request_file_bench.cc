// wrenfeather-host's request files: a file of N page messages parsed and sent to an element one
// by one, each answered before the next, as `wrenfeather-host --requests FILE` does. The time per
// request must not grow with N (each request once cost a copy of every response before it).
// The element is the host tests' probe module, which echoes every message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console_printer.h"
#include "demo_scenario.h"
#include "options.h"
#include "request_file.h"
#include "wfhost/host.h"

namespace {

void BM_RequestFile(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string text = "[";
  for (int i = 0; i < count; ++i)
    text +=
        std::string(i ? "," : "") + R"({"type":"echo","value":{"n":)" + std::to_string(i) + "}}";
  text += "]";
  std::FILE* sink = std::fopen("/dev/null", "w");
  wfhost_tool::ConsolePrinter printer(sink, false, wfhost_tool::ColourMode::kNever);
  wfhost_tool::Options options;
  options.elements.push_back(wfhost_tool::ElementOptions{});
  options.elements.front().channel = "bench";
  for (auto _ : state) {
    state.PauseTiming();
    wfhost::Host host;
    if (!host.LoadModule(WF_PROBE_MODULE).ok) {
      state.SkipWithError("the probe module does not load");
      break;
    }
    {
      wfhost_tool::DemoScenario scenario(&host, &options, nullptr, &printer);
      scenario.EmbedElements();
      state.ResumeTiming();
      std::vector<wfhost::Value> messages;
      std::string error;
      if (!wfhost_tool::ParseRequests(text, "bench.json", &messages, &error) ||
          scenario.SendRequests(messages) != 0) {
        state.SkipWithError("the requests were not sent");
        break;
      }
      state.PauseTiming();
      scenario.Finish();
    }
    host.UnloadModule();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);  // requests per second: flat when linear
  std::fclose(sink);
}
BENCHMARK(BM_RequestFile)
    ->ArgName("requests")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
