// SDL2's GLES2 renderer drawing the same frames offscreen: SDL_UpdateYUVTexture, then
// SDL_RenderCopy into the same halves, SDL_RenderPresent, until GL has finished the frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_args.h"
#include "bench_frame.h"

namespace wf_bench {
namespace {

// Window, renderer, textures and the frame are made before the timed loop, so an iteration pays
// only for uploads, clear, copies, present and the wait for GL.
void BM_Sdl2(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool padded = state.range(2) != 0;
  const int streams = static_cast<int>(state.range(3));
  // The hint must be set before SDL_CreateRenderer, which reads it. It is only a preference, so
  // the name of the renderer obtained is compared below.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError((std::string("SDL_Init: ") + SDL_GetError()).c_str());
    return;
  }
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, width, 2 * height, SDL_WINDOW_OPENGL);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  SDL_RendererInfo info = {};
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 ||
      std::strcmp(info.name, "opengles2") != 0) {
    state.SkipWithError((std::string("no opengles2 renderer: ") + SDL_GetError()).c_str());
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return;
  }
  using FinishFunction = void (*)();
  // Looked up once the renderer has its GL context. The result may be null, in which case the loop
  // runs without the wait.
  const auto finish = reinterpret_cast<FinishFunction>(SDL_GL_GetProcAddress("glFinish"));
  SDL_Texture* textures[2] = {};
  for (int s = 0; s < streams; ++s) {
    textures[s] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
    SDL_SetTextureScaleMode(textures[s], SDL_ScaleModeNearest);
  }
  // SDL's y runs downwards, so stream 0 gets the lower half and stream 1 the upper: at 640x480, y
  // starts at 480 and 0. Each half is frame-sized, so nothing is scaled.
  const SDL_Rect halves[2] = {{0, height, width, height}, {0, 0, width, height}};
  FramePtr frame(BenchFrame::Make(width, height, padded, BenchFrame::Copy::kPlanes));
  for (auto _ : state) {
    for (int s = 0; s < streams; ++s) {
      SDL_UpdateYUVTexture(textures[s], nullptr, frame->buffer(0), frame->stride(0),
                           frame->buffer(1), frame->stride(1), frame->buffer(2), frame->stride(2));
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int s = 0; s < streams; ++s) {
      SDL_RenderCopy(renderer, textures[s], nullptr, &halves[s]);
    }
    SDL_RenderPresent(renderer);
    // Presenting may return while GL is still drawing; without this wait that work would fall
    // outside the iteration that caused it.
    if (finish) finish();
  }
  // Read back after one more frame (the back buffer holds it until the next present).
  SDL_RenderClear(renderer);
  for (int s = 0; s < streams; ++s) SDL_RenderCopy(renderer, textures[s], nullptr, &halves[s]);
  Uint32 pixel = 0;
  // The centre of the lower half, (320, 720) at 640x480, which stream 0 covers even when it is the
  // only one.
  const SDL_Rect probe = {width / 2, height + height / 2, 1, 1};
  const bool read =
      SDL_RenderReadPixels(renderer, &probe, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) == 0;
  // Alpha is left out of the sum: the black clear has alpha 255 and would pass by itself.
  state.counters["picture_ok"] =
      read && ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) > 30;
  // With one stream the second entry is still null.
  for (SDL_Texture* texture : textures) {
    if (texture) SDL_DestroyTexture(texture);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(BM_Sdl2)->Apply(FrameGrid);

}  // namespace
}  // namespace wf_bench
