// Where a stream's pictures come from: the synthetic pattern or a Y4M clip played in a loop,
// at a size, row padding, rotation and mirroring of its own.
#ifndef KORSURTC_SRC_VIDEO_SOURCE_H_
#define KORSURTC_SRC_VIDEO_SOURCE_H_

#include <memory>
#include <string>

#include "frame_buffer.h"
#include "y4m.h"

struct korsurtc_source_desc;

namespace korsurtc {

struct SourceSpec {
  int width = 0;  // 0: the size the producer asks for
  int height = 0;
  int pad[3] = {0, 0, 0};
  int rotation = 0;
  bool mirrored = false;
  int patternId = 0;  // 0: the producer's default
  std::string y4mPath;
  int clipId = 0;           // a shared clip (SharedClips), instead of a path
  int frameIntervalUs = 0;  // 0: the clip's rate, or the producer's

  static SourceSpec from(const korsurtc_source_desc* desc);  // null: the defaults
};

// One frame on its way to renderers: shared, immutable pixels with the stream's orientation.
struct SourceFrame {
  std::shared_ptr<const FrameBuffer> pixels;
  int rotation = 0;
  bool mirrored = false;
};

// Used by one producing thread at a time (next() advances the picture).
class VideoSource {
 public:
  // Checks the settings and reads a clip whole; a bad one answers KORSURTC_ERR_* and *error.
  static int create(const SourceSpec& desc, int defaultPattern, std::unique_ptr<VideoSource>* out,
                    std::string* error);
  // The plain pattern at the producer's size and rate; cannot fail.
  static std::unique_ptr<VideoSource> pattern(int patternId);

  // The next picture; a pattern source draws it at its set size, or at the given one.
  SourceFrame next(int defaultWidth, int defaultHeight);
  // Microseconds between frames: the set interval, the clip's rate, or defaultFps.
  int intervalUs(int defaultFps) const;

  const SourceSpec& desc() const { return spec_; }
  int patternId() const { return patternId_; }

 private:
  VideoSource(SourceSpec desc, int patternId) : spec_(std::move(desc)), patternId_(patternId) {}

  SourceSpec spec_;
  int patternId_;
  std::shared_ptr<const Clip> clip_;  // null: the pattern; may be shared with other sources
  unsigned frameNumber_ = 0;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_VIDEO_SOURCE_H_
