// The frame backlog while the main thread runs no callbacks: two engine threads deliver
// 1920 x 1080 I420 frames at 30 per second, one to each stream, with real copies, and the
// main thread stalls for the argument's milliseconds. Counted: the copies that wait for the
// main thread, their bytes, how fast they grow in the stall's second half, how long a 2 GB
// address space would last at that rate, and how long the main thread takes to catch up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench_frame.h"
#include "bench_host.h"
#include "render/video_renderer.h"

namespace wf_bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameBytes = kWidth * kHeight * 1.5;  // I420
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kAddressSpaceMiB = 2048.0;  // a 32-bit process's user half
constexpr int kHeldCopies = 2;               // one per stream, held by the renderer

// Resident set size in MiB, as a check that counted copies are real memory.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
}

double WaitingCopies() { return static_cast<double>(BenchFrame::LiveCopies() - kHeldCopies); }

// One engine thread: a frame every 1/30 s on its stream until told to stop.
class Camera {
 public:
  Camera(corvale::VideoRenderer& renderer, corvale::StreamIndex stream)
      : frame_(BenchFrame::Make(kWidth, kHeight, false, BenchFrame::Copy::kPlanes)),
        thread_([this, &renderer, stream] {
          const auto interval = std::chrono::microseconds(33333);
          auto next = Clock::now();
          while (!stop_.load()) {
            if (renderer.DeliverFrame(stream, 0, false, frame_.get()) == 0) {
              ++delivered_;
            }
            next += interval;
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~Camera() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  int64_t delivered() const { return delivered_.load(); }

 private:
  FramePtr frame_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> delivered_{0};
  std::thread thread_;
};

void BM_StalledBacklog(benchmark::State& state) {
  const milliseconds stall(state.range(0));
  BenchHost bench;
  std::shared_ptr<corvale::VideoRenderer> renderer =
      corvale::VideoRenderer::Create(bench.instanceObject());
  // A small area: the uploads are full size, the drawing stays cheap, so the main thread
  // keeps up whenever it runs.
  renderer->SetPositionSize(640, 720, 1.0f);
  double peakWaiting = 0;
  double growthMiBPerSecond = 0;
  double drainMs = 0;
  double residentGrowthMiB = 0;
  int64_t delivered = 0;
  for (auto _ : state) {
    Camera local(*renderer, corvale::LOCAL_STREAM);
    Camera remote(*renderer, corvale::REMOTE_STREAM);
    bench.host().RunFor(milliseconds(500));  // running normally: nothing piles up
    const double residentBefore = ResidentMiB();

    bench.host().StallMainThread(stall);
    const Clock::time_point start = Clock::now();
    const Clock::time_point half = start + stall / 2;
    double waitingAtHalf = -1;
    while (Clock::now() < start + stall) {
      std::this_thread::sleep_for(milliseconds(20));
      const double waiting = WaitingCopies();
      peakWaiting = std::max(peakWaiting, waiting);
      if (waitingAtHalf < 0 && Clock::now() >= half) {
        waitingAtHalf = waiting;
      }
    }
    const double waitingAtEnd = WaitingCopies();
    const double secondHalf = std::chrono::duration<double>(stall).count() / 2;
    growthMiBPerSecond = (waitingAtEnd - waitingAtHalf) * kFrameBytes / kMiB / secondHalf;
    residentGrowthMiB = ResidentMiB() - residentBefore;

    // Caught up: no more than one frame per stream waits.
    const Clock::time_point drainStart = Clock::now();
    bench.host().RunUntil([] { return WaitingCopies() <= 2; }, milliseconds(60000));
    drainMs = std::chrono::duration<double, std::milli>(Clock::now() - drainStart).count();
    local.Stop();
    remote.Stop();
    delivered = local.delivered() + remote.delivered();
    bench.host().RunUntilIdle();
  }
  state.counters["peak_waiting"] = peakWaiting;
  state.counters["peak_MiB"] = peakWaiting * kFrameBytes / kMiB;
  state.counters["rss_growth_MiB"] = residentGrowthMiB;
  state.counters["growth_MiB_per_s"] = growthMiBPerSecond;
  state.counters["s_to_2GiB"] = growthMiBPerSecond > 1.0 ? kAddressSpaceMiB / growthMiBPerSecond
                                                         : std::numeric_limits<double>::infinity();
  state.counters["drain_ms"] = drainMs;
  state.counters["delivered"] = static_cast<double>(delivered);
  renderer.reset();
  bench.host().RunUntilIdle();
  state.counters["copies_left"] = static_cast<double>(BenchFrame::LiveCopies());
}
BENCHMARK(BM_StalledBacklog)
    ->ArgName("stall_ms")
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wf_bench
