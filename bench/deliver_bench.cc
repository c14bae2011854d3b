// The engine-thread side of a delivery: DeliverFrame (copyFrame, the backlog push, the
// callback record, the post) against copyFrame alone, with the same frame. With a
// shared-plane copy the difference is the hand-off itself; with a real copy it shows how
// little it adds.
// One iteration is a batch of frames, timed by hand; the posted work and the copies are
// drained between batches, outside the time. A batch of cheap copies is as many as the
// renderer lets wait per stream (beyond that a delivery releases the oldest waiting copy
// instead of posting, which is another path); of real copies a few, so that the allocator
// keeps reusing the same blocks in both arms. per_frame_ns is the time of one frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench_frame.h"
#include "bench_host.h"
#include "render/frame_backlog.h"
#include "render/video_renderer.h"

namespace wf_bench {
namespace {

using Clock = std::chrono::steady_clock;

BenchFrame::Copy CopyKind(const benchmark::State& state) {
  return state.range(0) != 0 ? BenchFrame::Copy::kPlanes : BenchFrame::Copy::kShared;
}

int64_t Batch(const benchmark::State& state) {
  return state.range(0) != 0 ? 4 : static_cast<int64_t>(corvale::FrameBacklog::kMaxWaiting);
}

// Times `batch` calls of `work` as one iteration; answers the seconds.
template <typename Work>
double TimeBatch(int64_t batch, Work&& work) {
  const Clock::time_point start = Clock::now();
  for (int64_t i = 0; i < batch; ++i) {
    work();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void ReportPerFrame(benchmark::State& state, double seconds, int64_t batch) {
  state.counters["per_frame_ns"] = seconds * 1e9 / static_cast<double>(state.iterations() * batch);
}

void BM_DeliverFrame(benchmark::State& state) {
  BenchHost bench;
  // No view: no context, so the drained FrameDelivered runs stay cheap.
  std::shared_ptr<corvale::VideoRenderer> renderer =
      corvale::VideoRenderer::Create(bench.instanceObject());
  FramePtr frame(BenchFrame::Make(640, 480, false, CopyKind(state)));
  const int64_t batch = Batch(state);
  double total = 0;
  for (auto _ : state) {
    const double seconds = TimeBatch(batch, [&] {
      benchmark::DoNotOptimize(
          renderer->DeliverFrame(corvale::LOCAL_STREAM, 0, false, frame.get()));
    });
    state.SetIterationTime(seconds);
    total += seconds;
    bench.host().RunUntilIdle();
  }
  ReportPerFrame(state, total, batch);
  renderer.reset();
  bench.host().RunUntilIdle();
}

void BM_CopyFrame(benchmark::State& state) {
  FramePtr frame(BenchFrame::Make(640, 480, false, CopyKind(state)));
  const int64_t batch = Batch(state);
  std::vector<korsu::media::IVideoFrame*> copies;
  copies.reserve(static_cast<size_t>(batch));
  double total = 0;
  for (auto _ : state) {
    const double seconds = TimeBatch(batch, [&] {
      korsu::media::IVideoFrame* copy = nullptr;
      benchmark::DoNotOptimize(frame->copyFrame(&copy));
      copies.push_back(copy);
    });
    state.SetIterationTime(seconds);
    total += seconds;
    for (korsu::media::IVideoFrame* c : copies) c->release();
    copies.clear();
  }
  ReportPerFrame(state, total, batch);
}

BENCHMARK(BM_DeliverFrame)->ArgName("real_copy")->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_CopyFrame)->ArgName("real_copy")->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
}  // namespace wf_bench
