// The renderer's main-thread cost per frame: FrameDelivered with its three uploads, Render
// and the swap, until GL has finished the frame. The engine-side copy is not timed.
// swaps_per_iter counts the pictures per iteration (one).
#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "bench_frame.h"
#include "bench_host.h"
#include "render/video_renderer.h"

namespace wf_bench {
namespace {

void BM_Renderer(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool padded = state.range(2) != 0;
  const bool twoStreams = state.range(3) == 2;
  BenchHost bench;
  std::shared_ptr<corvale::VideoRenderer> renderer =
      corvale::VideoRenderer::Create(bench.instanceObject());
  renderer->SetPositionSize(width, 2 * height, 1.0f);  // each half shows a frame at 1:1
  FramePtr frame(BenchFrame::Make(width, height, padded, BenchFrame::Copy::kPlanes));
  auto deliver = [&] {
    if (twoStreams) {
      benchmark::DoNotOptimize(
          renderer->DeliverFrame(corvale::REMOTE_STREAM, 0, false, frame.get()));
    }
    benchmark::DoNotOptimize(renderer->DeliverFrame(corvale::LOCAL_STREAM, 0, false, frame.get()));
  };
  // Swaps complete when the benchmark says: each iteration's frames arrive while the last
  // swap is in flight, as frames do when the renderer keeps up with them, so that both streams
  // go into the one picture the swap's completion draws (frames that find no swap in flight
  // are drawn at once, one picture each).
  bench.host().SetManualSwapCompletion(true);
  deliver();  // the first frame makes the textures
  bench.host().RunUntilIdle();
  bench.Finish();
  const int64_t swapsBefore = bench.host().CompletedSwapCount(bench.instance());
  for (auto _ : state) {
    state.PauseTiming();
    deliver();
    state.ResumeTiming();
    bench.host().RunUntilIdle();  // FrameDelivered(s): uploads
    bench.host().CompletePendingSwap(bench.instance());
    bench.host().RunUntilIdle();  // the swap's completion, Render, the next swap
    bench.Finish();
  }
  state.counters["swaps_per_iter"] = benchmark::Counter(
      static_cast<double>(bench.host().CompletedSwapCount(bench.instance()) - swapsBefore) /
      static_cast<double>(state.iterations()));
  // A benchmark of nothing would be fast too: the lower half must show the frame.
  const std::optional<wfhost::Picture> picture =
      bench.host().ReadPresentedPicture(bench.instance());
  state.counters["picture_ok"] =
      picture && !picture->empty() && Lit(picture->At(width / 2, height + height / 2));
  renderer.reset();
  bench.host().RunUntilIdle();
}
BENCHMARK(BM_Renderer)->Apply(FrameGrid);

}  // namespace
}  // namespace wf_bench
