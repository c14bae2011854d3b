// The simulated engine's YUV4MPEG2 reader: any bytes as a clip file. A clip it accepts has
// frames of its size, each plane as large as its stride and rows say; a refusal says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "y4m.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the row padding the engine asks for.
  const int pad[3] = {data[0] & 7, (data[0] >> 3) & 7, (data[0] >> 6) & 3};
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  korsurtc::Clip clip;
  std::string error;
  if (korsurtc::parseY4m(bytes, "fuzz.y4m", pad, &clip, &error) != 0) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (clip.width <= 0 || clip.height <= 0 || clip.frames.empty()) std::abort();
  for (const auto& frame : clip.frames) {
    for (int p = 0; p < 3; ++p) {
      if (frame->stride[p] < frame->planeWidth(p)) std::abort();
      if (frame->plane[p].size() <
          static_cast<size_t>(frame->stride[p]) * static_cast<size_t>(frame->planeHeight(p)))
        std::abort();
    }
  }
  return 0;
}
