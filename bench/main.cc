// The benchmark program. Every arm renders with Mesa's llvmpipe in this one process, so
// LP_NUM_THREADS (2 unless given) is the same for all of them; SDL draws offscreen.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Frame copies are large blocks: keep them out of mmap and the heap untrimmed, so that every
  // arm reuses memory instead of measuring page faults (which arm paid them depended on what
  // else happened to sit at the top of the heap).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  setenv("LP_NUM_THREADS", "2", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::AddCustomContext("LP_NUM_THREADS", std::getenv("LP_NUM_THREADS"));
  benchmark::AddCustomContext("SDL_VIDEODRIVER", std::getenv("SDL_VIDEODRIVER"));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
