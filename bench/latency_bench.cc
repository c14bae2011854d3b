// Delivery-to-present latency: an engine thread delivers frames at 30 per second on each
// stream (the remote stream half an interval after the local one), real copies as the engine
// makes them, for a few seconds, while the main thread runs the host's loop. Each frame's time
// runs from its DeliverFrame to the completion of the first swap whose picture shows it, from
// host-side timestamps: a frame is in a picture when the renderer uploaded it (its planes are
// read) before the Render that started the swap, and no later frame of its stream replaced it.
// Counted: p50 and p99 per stream, frames never shown (released by the backlog, or replaced
// before any Render), the main thread's CPU per presented picture, and GL calls per picture
// (recorded in a second, untimed run).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_host.h"
#include "engine/video_frame.h"
#include "render/video_renderer.h"

namespace wf_bench {
namespace {

using Clock = std::chrono::steady_clock;
using corvale::LOCAL_STREAM;
using corvale::REMOTE_STREAM;
using corvale::StreamIndex;

constexpr auto kInterval = std::chrono::microseconds(33333);  // 30 per second
constexpr auto kTimedRun = std::chrono::seconds(4);
constexpr auto kRecordedRun = std::chrono::seconds(1);

// What happened to one delivered frame. Written by the delivering thread (delivered) and the
// main thread (uploaded), read on the main thread.
struct FrameRecord {
  StreamIndex stream = LOCAL_STREAM;
  Clock::time_point delivered;
};

// The frames' shared bookkeeping: records by frame number, and the numbers the main thread
// has uploaded since it last looked.
class Ledger {
 public:
  int Add(StreamIndex stream) {
    std::lock_guard<std::mutex> lock(mu_);
    FrameRecord record;
    record.stream = stream;
    record.delivered = Clock::now();
    records_.push_back(record);
    return static_cast<int>(records_.size()) - 1;
  }
  void Uploaded(int number) {
    std::lock_guard<std::mutex> lock(mu_);
    uploads_.push_back(number);
  }
  std::vector<int> TakeUploads() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<int> out;
    out.swap(uploads_);
    return out;
  }
  FrameRecord Record(int number) {
    std::lock_guard<std::mutex> lock(mu_);
    return records_[static_cast<size_t>(number)];
  }
  int Count() {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(records_.size());
  }

 private:
  std::mutex mu_;
  std::vector<FrameRecord> records_;
  std::vector<int> uploads_;
};

// An I420 frame whose copies share its planes and carry a frame number; a copy reports its
// upload the first time the renderer reads its Y plane.
class LatencyFrame final : public korsu::media::IVideoFrame {
 public:
  ~LatencyFrame() = default;
  LatencyFrame(int width, int height, Ledger* ledger)
      : width_(width), height_(height), ledger_(ledger), planes_(std::make_shared<Planes>()) {
    const size_t sizes[3] = {static_cast<size_t>(width) * height,
                             static_cast<size_t>(width / 2) * (height / 2),
                             static_cast<size_t>(width / 2) * (height / 2)};
    for (int plane = 0; plane < 3; ++plane)
      planes_->data[plane].assign(sizes[plane], plane == 0 ? 120 : 100);
  }
  // The number the next copy carries.
  void SetNumber(int number) { number_ = number; }

  void release() override { delete this; }
  unsigned char* buffer(int plane) override {
    if (plane == 0 && isCopy_ && !reported_) {
      reported_ = true;
      ledger_->Uploaded(number_);
    }
    return planes_->data[plane].data();
  }
  int copyFrame(korsu::media::IVideoFrame** out) override {
    LatencyFrame* copy = new LatencyFrame(*this);
    copy->isCopy_ = true;
    *out = copy;
    return 0;
  }
  int allocatedSize(int plane) override { return static_cast<int>(planes_->data[plane].size()); }
  int64_t timestampMs() override { return 0; }
  int stride(int plane) override { return plane == 0 ? width_ : width_ / 2; }
  int width() override { return width_; }
  int height() override { return height_; }

 private:
  struct Planes {
    std::vector<unsigned char> data[3];
  };
  LatencyFrame(const LatencyFrame&) = default;

  int width_;
  int height_;
  Ledger* ledger_;
  std::shared_ptr<Planes> planes_;
  int number_ = -1;
  bool isCopy_ = false;
  bool reported_ = false;
};

double ThreadCpuSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1,
                                static_cast<size_t>(fraction * static_cast<double>(values.size())));
  return values[index];
}

// Which streams the engine thread delivers.
enum Streams { kBoth = 0, kLocalOnly = 1, kRemoteOnly = 2 };

struct RunResult {
  std::vector<double> latencyMs[2];  // by stream
  int delivered = 0;
  int neverShown = 0;
  int64_t presented = 0;
  double mainCpuSeconds = 0;
};

// Delivers for `duration` while the main thread runs the loop and follows the uploads and
// swaps after every task.
RunResult Run(BenchHost& bench, corvale::VideoRenderer& renderer, Ledger& ledger, int width,
              int height, Streams streams, Clock::duration duration) {
  RunResult result;
  wfhost::Host& host = bench.host();
  const PP_Instance instance = bench.instance();
  const int firstNumber = ledger.Count();
  ledger.TakeUploads();
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    LatencyFrame source[2] = {LatencyFrame(width, height, &ledger),
                              LatencyFrame(width, height, &ledger)};
    const Clock::time_point start = Clock::now();
    for (int64_t tick = 0; !stop.load(); ++tick) {
      // Half ticks: local on even ones, remote on odd ones.
      std::this_thread::sleep_until(start + tick * kInterval / 2);
      const StreamIndex stream = tick % 2 == 0 ? LOCAL_STREAM : REMOTE_STREAM;
      if ((stream == LOCAL_STREAM && streams == kRemoteOnly) ||
          (stream == REMOTE_STREAM && streams == kLocalOnly)) {
        continue;
      }
      LatencyFrame& frame = source[corvale::IndexOf(stream)];
      frame.SetNumber(ledger.Add(stream));
      renderer.DeliverFrame(stream, 0, false, &frame);
    }
  });

  int waiting[2] = {-1, -1};               // uploaded, in no Render yet
  std::vector<std::vector<int>> inFlight;  // by swap number since the start: the frames it shows
  int64_t completedBefore = host.CompletedSwapCount(instance);
  int64_t started = completedBefore + (host.SwapPending(instance) ? 1 : 0);
  const int64_t firstSwap = started;
  int uploaded = 0;
  int replaced = 0;
  const double cpuStart = ThreadCpuSeconds();
  const Clock::time_point end = Clock::now() + duration;
  auto follow = [&] {
    const Clock::time_point now = Clock::now();
    for (int number : ledger.TakeUploads()) {
      const StreamIndex stream = ledger.Record(number).stream;
      if (waiting[corvale::IndexOf(stream)] >= 0) ++replaced;
      waiting[corvale::IndexOf(stream)] = number;
      ++uploaded;
    }
    const int64_t completed = host.CompletedSwapCount(instance);
    for (int64_t swap = completedBefore; swap < completed; ++swap) {
      const size_t index = static_cast<size_t>(swap - firstSwap);
      if (swap < firstSwap || index >= inFlight.size()) continue;  // started before the run
      for (int number : inFlight[index]) {
        const FrameRecord record = ledger.Record(number);
        result.latencyMs[corvale::IndexOf(record.stream)].push_back(
            std::chrono::duration<double, std::milli>(now - record.delivered).count());
      }
    }
    completedBefore = completed;
    const int64_t startedNow = completed + (host.SwapPending(instance) ? 1 : 0);
    if (startedNow > started) {
      // The Render that started the new swap drew the latest upload of each stream.
      std::vector<int> shown;
      for (int& number : waiting) {
        if (number >= 0) shown.push_back(number);
        number = -1;
      }
      inFlight.resize(static_cast<size_t>(startedNow - firstSwap));
      inFlight.back() = shown;
      started = startedNow;
    }
    return now >= end;
  };
  host.RunUntil(follow, std::chrono::duration_cast<std::chrono::milliseconds>(duration) +
                            std::chrono::seconds(5));
  result.mainCpuSeconds = ThreadCpuSeconds() - cpuStart;
  result.presented = completedBefore - firstSwap;
  stop = true;
  engine.join();
  host.RunUntil([&] { return !host.SwapPending(instance); }, std::chrono::seconds(5));
  host.RunUntilIdle();
  // Frames delivered in the run that were released by the backlog, or replaced before any
  // Render; the run's last frames, still on their way, are not counted.
  const int delivered = ledger.Count() - firstNumber;
  result.delivered = delivered;
  ledger.TakeUploads();
  result.neverShown = replaced + std::max(0, delivered - uploaded - 2);
  return result;
}

void BM_Latency(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const Streams streams = static_cast<Streams>(state.range(2));
  BenchHost bench;
  std::shared_ptr<corvale::VideoRenderer> renderer =
      corvale::VideoRenderer::Create(bench.instanceObject());
  renderer->SetPositionSize(width, 2 * height, 1.0f);  // each half shows a frame at 1:1
  Ledger ledger;
  // A short run first: textures made, shaders compiled, the rasterizer's threads started.
  Run(bench, *renderer, ledger, width, height, streams, std::chrono::milliseconds(300));
  RunResult timed;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    timed = Run(bench, *renderer, ledger, width, height, streams, kTimedRun);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  bench.host().ClearGlCalls();
  bench.host().SetGlRecording(true);
  const RunResult recorded = Run(bench, *renderer, ledger, width, height, streams, kRecordedRun);
  bench.host().SetGlRecording(false);
  const double glCalls = static_cast<double>(bench.host().GlCalls().size());
  bench.host().ClearGlCalls();

  const char* names[2] = {"local", "remote"};
  for (StreamIndex stream : {LOCAL_STREAM, REMOTE_STREAM}) {
    if ((stream == LOCAL_STREAM && streams == kRemoteOnly) ||
        (stream == REMOTE_STREAM && streams == kLocalOnly)) {
      continue;
    }
    const std::size_t i = corvale::IndexOf(stream);
    state.counters[std::string(names[i]) + "_p50_ms"] = Percentile(timed.latencyMs[i], 0.5);
    state.counters[std::string(names[i]) + "_p99_ms"] = Percentile(timed.latencyMs[i], 0.99);
  }
  const double presented = static_cast<double>(std::max<int64_t>(1, timed.presented));
  state.counters["delivered"] = timed.delivered;
  state.counters["never_shown"] = timed.neverShown;
  state.counters["presented_fps"] =
      static_cast<double>(timed.presented) / std::chrono::duration<double>(kTimedRun).count();
  state.counters["main_cpu_ms_per_present"] = 1000.0 * timed.mainCpuSeconds / presented;
  state.counters["gl_calls_per_present"] =
      glCalls / static_cast<double>(std::max<int64_t>(1, recorded.presented));
  renderer.reset();
  bench.host().RunUntilIdle();
}
BENCHMARK(BM_Latency)
    ->ArgNames({"w", "h", "streams"})
    ->ArgsProduct({{640}, {480}, {kBoth, kLocalOnly, kRemoteOnly}})
    ->ArgsProduct({{1280}, {720}, {kBoth, kLocalOnly, kRemoteOnly}})
    ->ArgsProduct({{1920}, {1080}, {kBoth, kLocalOnly, kRemoteOnly}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wf_bench
