// The benchmark program. Every arm renders with Mesa's llvmpipe in this one process, so
// LP_NUM_THREADS (2 unless given) is the same for all of them; SDL draws offscreen.
#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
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
