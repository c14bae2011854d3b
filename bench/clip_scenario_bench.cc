// serve's clips: the main thread's time for a page's addUser that names a clip not held yet
// (the scenario call, then the hand-over once the loader has read and decoded it), and what a
// user costs once the clip is held. Reading and decoding run on the clip library's loader and
// are not counted; the main thread must stay free while a large clip loads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "korsurtc/control.h"
#include "linked_peer_control.h"
#include "simulated_peers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A page folder with one 640x480 clip of `mib` MiB (about).
fs::path ClipFolder(int mib) {
  const fs::path folder = fs::temp_directory_path() / ("wf-clip-bench-" + std::to_string(mib));
  fs::create_directories(folder);
  const size_t frame = 640 * 480 * 3 / 2;
  std::ofstream out(folder / "clip.y4m", std::ios::binary | std::ios::trunc);
  out << "YUV4MPEG2 W640 H480 F30:1 C420jpeg\n";
  const std::string pixels(frame, '\x50');
  for (size_t bytes = 0; bytes < (size_t(mib) << 20); bytes += frame) out << "FRAME\n" << pixels;
  return folder;
}

// The main thread's tasks, run by the benchmark as serve's loop would.
class MainThread {
 public:
  wfserve::ClipLibrary::Post post() {
    return [this](std::function<void()> task) {
      std::lock_guard<std::mutex> lock(mu_);
      tasks_.push_back(std::move(task));
      posted_.notify_all();
    };
  }
  // Runs tasks until `done`; answers the time spent running them.
  Clock::duration RunUntil(const bool& done) {
    Clock::duration busy{};
    std::unique_lock<std::mutex> lock(mu_);
    while (!done) {
      posted_.wait_for(lock, std::chrono::seconds(30), [&] { return !tasks_.empty(); });
      if (tasks_.empty()) break;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      const Clock::time_point start = Clock::now();
      task();
      busy += Clock::now() - start;
      lock.lock();
    }
    return busy;
  }

 private:
  std::mutex mu_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// range(0): clip MiB; range(1): 1 when the clip is held already (the second user of a clip).
void BM_ClipAddUserMainThread(benchmark::State& state) {
  const fs::path folder = ClipFolder(static_cast<int>(state.range(0)));
  const bool held = state.range(1) != 0;
  korsurtc_reset();
  for (auto _ : state) {
    MainThread main;
    auto peers = std::make_unique<wfserve::SimulatedPeers>(
        wftest::LinkedPeerControl(), [](const std::string&) {}, false,
        std::vector<wfserve::UserValues>{}, main.post());
    std::string error;
    peers->AddClipFolder(folder, &error);
    peers->ElementStarted(1, {{"channel", "bench"}});
    const std::string action = R"({"do":"addUser","clip":"clip.y4m"})";
    bool answered = false, ok = false;
    auto done = [&](bool result_ok, const std::string&) {
      answered = true;
      ok = result_ok;
    };
    if (held) {
      peers->Scenario(1, {{"channel", "bench"}}, action, done);
      main.RunUntil(answered);
      answered = false;
    }
    const Clock::time_point start = Clock::now();
    peers->Scenario(1, {{"channel", "bench"}}, action, done);
    Clock::duration busy = Clock::now() - start;
    busy += main.RunUntil(answered);
    if (!ok) {
      state.SkipWithError("the clip was not played");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(busy).count());
    peers.reset();
    korsurtc_reset();
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_ClipAddUserMainThread)
    ->ArgNames({"MiB", "held"})
    ->Args({8, 0})
    ->Args({48, 0})
    ->Args({48, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
