// The engine-thread side of a delivery: DeliverFrame (copyFrame, the callback record, the
// post) against copyFrame alone, with the same frame. With a shared-plane copy the
// difference is the hand-off itself; with a real copy it shows how little it adds.
// Posted work and copies are drained (untimed) in batches: large for the cheap copy, small
// for real copies so that the allocator keeps reusing the same few blocks in both arms.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_host.h"
#include "plugin/render/video_renderer.h"

namespace wf_bench {
namespace {

BenchFrame::Copy CopyKind(const benchmark::State& state) {
  return state.range(0) != 0 ? BenchFrame::Copy::kPlanes : BenchFrame::Copy::kShared;
}

int64_t Batch(const benchmark::State& state) { return state.range(0) != 0 ? 4 : 256; }

void BM_DeliverFrame(benchmark::State& state) {
  BenchHost bench;
  // No view: no context, so the drained FrameDelivered runs stay cheap.
  std::shared_ptr<corvale::VideoRenderer> renderer = corvale::VideoRenderer::Create(bench.instanceObject());
  FramePtr frame(BenchFrame::Make(640, 480, false, CopyKind(state)));
  const int64_t batch = Batch(state);
  int64_t sinceDrain = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer->DeliverFrame(corvale::LOCAL_STREAM, 0, false, frame.get()));
    if (++sinceDrain == batch) {
      state.PauseTiming();
      bench.host().RunUntilIdle();
      sinceDrain = 0;
      state.ResumeTiming();
    }
  }
  bench.host().RunUntilIdle();
  renderer.reset();
  bench.host().RunUntilIdle();
}

void BM_CopyFrame(benchmark::State& state) {
  FramePtr frame(BenchFrame::Make(640, 480, false, CopyKind(state)));
  const int64_t batch = Batch(state);
  std::vector<korsu::media::IVideoFrame*> copies;
  copies.reserve(static_cast<size_t>(batch));
  for (auto _ : state) {
    korsu::media::IVideoFrame* copy = nullptr;
    benchmark::DoNotOptimize(frame->copyFrame(&copy));
    copies.push_back(copy);
    if (static_cast<int64_t>(copies.size()) == batch) {
      state.PauseTiming();
      for (korsu::media::IVideoFrame* c : copies) c->release();
      copies.clear();
      state.ResumeTiming();
    }
  }
  for (korsu::media::IVideoFrame* c : copies) c->release();
}

BENCHMARK(BM_DeliverFrame)->ArgName("real_copy")->Arg(0)->Arg(1);
BENCHMARK(BM_CopyFrame)->ArgName("real_copy")->Arg(0)->Arg(1);

}  // namespace
}  // namespace wf_bench
