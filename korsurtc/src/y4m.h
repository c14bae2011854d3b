// YUV4MPEG2 clips, 4:2:0 only, read and checked whole so that playback cannot fail later.
#ifndef KORSURTC_SRC_Y4M_H_
#define KORSURTC_SRC_Y4M_H_

#include <memory>
#include <string>
#include <vector>

#include "frame_buffer.h"

namespace korsurtc {

struct Clip {
  int width = 0;
  int height = 0;
  int rateNumerator = 0;  // frames per second = numerator / denominator; 0 when not given
  int rateDenominator = 0;
  std::vector<std::shared_ptr<const FrameBuffer>> frames;
};

// Reads the file and converts every frame to a FrameBuffer with pad[p] extra bytes per row.
// Answers 0, or a KORSURTC_ERR_CLIP_* status with a text naming the file and the fault in *error.
int loadY4m(const std::string& path, const int pad[3], Clip* clip, std::string* error);

// The same over bytes already read; `name` is used in error texts.
int parseY4m(const std::string& bytes, const std::string& name, const int pad[3], Clip* clip,
             std::string* error);

}  // namespace korsurtc

#endif  // KORSURTC_SRC_Y4M_H_
