/*
 * Produces a camera's or user's frames, either drawn as a pattern or replayed from a clip. A
 * descriptor is copied into a SourceSpec, create() checks it and settles where the pictures come
 * from, and then each next() call yields one frame while intervalUs() gives the pacing. The frame
 * counter advances on every next() call and selects both the clip frame and the pattern's state.
 */
#include "video_source.h"

#include <chrono>

#include <korsurtc/control.h>

#include "pattern.h"
#include "shared_clips.h"

namespace korsurtc {

namespace {

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SourceSpec SourceSpec::from(const korsurtc_source_desc* desc) {
  SourceSpec out;
  if (desc == nullptr) return out;
  out.width = desc->width;
  out.height = desc->height;
  for (int p = 0; p < 3; ++p) out.pad[p] = desc->pad[p];
  out.rotation = desc->rotation;
  out.mirrored = desc->mirrored != 0;
  out.patternId = desc->patternId;
  if (desc->y4mPath != nullptr) out.y4mPath = desc->y4mPath;
  out.clipId = desc->clipId;
  out.frameIntervalUs = desc->frameIntervalUs;
  return out;
}

int VideoSource::create(const SourceSpec& desc, int defaultPattern,
                        std::unique_ptr<VideoSource>* out, std::string* error) {
  // Both sides must be zero or neither: next() applies its defaults per side, so 640 x 0 would
  // otherwise mix a chosen width with a default height.
  if (desc.width < 0 || desc.height < 0 || desc.width > 8192 || desc.height > 8192 ||
      (desc.width == 0) != (desc.height == 0)) {
    *error = "source size must be 1..8192 on both sides, or 0 x 0 for the default";
    return KORSURTC_ERR_INVALID_ARGUMENT;
  }
  for (int p = 0; p < 3; ++p) {
    if (desc.pad[p] < 0 || desc.pad[p] > 4096) {
      *error = "row padding must be 0..4096 bytes";
      return KORSURTC_ERR_INVALID_ARGUMENT;
    }
  }
  if (desc.frameIntervalUs < 0 || desc.frameIntervalUs > 10000000) {
    *error = "frame interval must be 0..10000000 microseconds";
    return KORSURTC_ERR_INVALID_ARGUMENT;
  }
  // Held locally until every check has passed, so a failure leaves *out untouched.
  std::unique_ptr<VideoSource> source(
      new VideoSource(desc, desc.patternId != 0 ? desc.patternId : defaultPattern));
  if (desc.clipId != 0) {
    // A shared clip was decoded without row padding, once for all who play it.
    if (!desc.y4mPath.empty() || desc.pad[0] != 0 || desc.pad[1] != 0 || desc.pad[2] != 0) {
      *error = "a shared clip is played without a path and without row padding";
      return KORSURTC_ERR_INVALID_ARGUMENT;
    }
    // This share keeps the clip playable after its id is released from the table.
    source->clip_ = SharedClips::get().find(desc.clipId);
    if (!source->clip_) {
      *error = "no shared clip " + std::to_string(desc.clipId);
      return KORSURTC_ERR_INVALID_ARGUMENT;
    }
  } else if (!desc.y4mPath.empty()) {
    auto clip = std::make_shared<Clip>();
    // Padding is applied here, at load time, because next() copies clip frames with the strides
    // they already have.
    const int status = loadY4m(desc.y4mPath, desc.pad, clip.get(), error);
    if (status != KORSURTC_OK) return status;
    source->clip_ = std::move(clip);
  }
  *out = std::move(source);
  return KORSURTC_OK;
}

std::unique_ptr<VideoSource> VideoSource::pattern(int patternId) {
  return std::unique_ptr<VideoSource>(new VideoSource(SourceSpec(), patternId));
}

SourceFrame VideoSource::next(int defaultWidth, int defaultHeight) {
  SourceFrame frame;
  frame.rotation = spec_.rotation;
  frame.mirrored = spec_.mirrored;
  const unsigned number = frameNumber_++;
  // Clips loop: with 3 frames, calls 0, 1, 2, 3 return frames 0, 1, 2, 0. The spec's size and the
  // caller's defaults are ignored here.
  if (clip_) {
    // Each delivery gets pixels of its own with a fresh timestamp; the clip stays untouched.
    auto copy = std::make_shared<FrameBuffer>(*clip_->frames[number % clip_->frames.size()]);
    copy->timestampMs = nowMs();
    frame.pixels = std::move(copy);
    return frame;
  }
  const int width = spec_.width != 0 ? spec_.width : defaultWidth;
  const int height = spec_.height != 0 ? spec_.height : defaultHeight;
  std::shared_ptr<FrameBuffer> pixels = FrameBuffer::makePadded(width, height, spec_.pad);
  // A size outside the buffer's limits, possible through the defaults, returns a frame without
  // pixels, though its number is already used up.
  if (!pixels) return frame;
  uint8_t* planes[3] = {pixels->plane[0].data(), pixels->plane[1].data(), pixels->plane[2].data()};
  drawPattern(patternId_, number, width, height, planes, pixels->stride);
  pixels->timestampMs = nowMs();
  frame.pixels = std::move(pixels);
  return frame;
}

// An explicit interval wins, then the clip's own rate, then the default frame rate.
int VideoSource::intervalUs(int defaultFps) const {
  if (spec_.frameIntervalUs > 0) return spec_.frameIntervalUs;
  if (clip_ && clip_->rateNumerator > 0 && clip_->rateDenominator > 0) {
    // A rate of 30000/1001 gives 33366 us, rounded down; the 64-bit product avoids int overflow
    // for large denominators. Results of 0 or above ten seconds fall through to the default.
    const long long interval = 1000000LL * clip_->rateDenominator / clip_->rateNumerator;
    if (interval > 0 && interval <= 10000000) return static_cast<int>(interval);
  }
  return 1000000 / (defaultFps > 0 ? defaultFps : 30);
}

}  // namespace korsurtc
