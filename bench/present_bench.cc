// The host's present alone: a picture already drawn and finished by GL, then SwapBuffers, the
// swap's completion and glFinish, all timed on the main thread. What is left is what the host
// adds to every frame for presenting it (a trade of two buffers).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_host.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/gles2/gl2ext_ppapi.h"
#include "ppapi/gles2/gles2.h"

namespace wf_bench {
namespace {

void SwapDone(void* flag, int32_t) { *static_cast<bool*>(flag) = true; }

void BM_HostPresent(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  BenchHost bench;
  if (!glInitializePPAPI(pp::Module::Get()->get_browser_interface())) {
    state.SkipWithError("no GLES2 interface");
    return;
  }
  const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_ALPHA_SIZE, 0, PP_GRAPHICS3DATTRIB_DEPTH_SIZE,
                                0, PP_GRAPHICS3DATTRIB_NONE};
  pp::Graphics3D context(bench.instanceObject(), attributes);
  if (!bench.instanceObject()->BindGraphics(context) ||
      context.ResizeBuffers(width, 2 * height) != PP_OK) {
    state.SkipWithError("no context");
    return;
  }
  glSetCurrentContextPPAPI(context.pp_resource());
  int colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    colour = (colour + 1) % 2;
    glClearColor(static_cast<float>(colour), 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bench.Finish();
    state.ResumeTiming();
    bool swapped = false;
    if (context.SwapBuffers(pp::CompletionCallback(&SwapDone, &swapped)) !=
        PP_OK_COMPLETIONPENDING) {
      state.SkipWithError("swap refused");
      break;
    }
    bench.host().RunUntil([&] { return swapped; }, std::chrono::seconds(10));
    bench.Finish();
  }
  const std::optional<wfhost::Picture> picture =
      bench.host().ReadPresentedPicture(bench.instance());
  state.counters["picture_ok"] =
      picture && !picture->empty() && picture->At(width / 2, height).r == (colour == 1 ? 255 : 0);
  glSetCurrentContextPPAPI(0);
}
BENCHMARK(BM_HostPresent)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf_bench
