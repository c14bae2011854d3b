// The argument grid shared by the per-frame arms: width, height, padded (0/1), streams (1/2).
#ifndef WF_BENCH_BENCH_ARGS_H_
#define WF_BENCH_BENCH_ARGS_H_

#include <benchmark/benchmark.h>

namespace wf_bench {

inline void FrameGrid(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "padded", "streams"});
  const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
  for (const auto& size : sizes) {
    for (int padded = 0; padded <= 1; ++padded) {
      for (int streams = 1; streams <= 2; ++streams) {
        b->Args({size[0], size[1], padded, streams});
      }
    }
  }
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace wf_bench

#endif  // WF_BENCH_BENCH_ARGS_H_
