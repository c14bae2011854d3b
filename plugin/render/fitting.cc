// VideoRenderer: the view's size and the placement of each stream's picture. The remote
// picture is centred in the upper half, the local one in the lower half; each keeps its
// aspect ratio and is only ever scaled down. Main thread.
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "plugin/logging/logging.h"
#include "plugin/module/main_thread.h"
#include "plugin/render/video_renderer.h"
#include "ppapi/gles2/gles2.h"

namespace corvale {
namespace {

// Used when the held frame reports no size.
constexpr float kDefaultFrameWidth = 320.0f;
constexpr float kDefaultFrameHeight = 240.0f;

}  // namespace

int32_t VideoRenderer::ToDevicePixels(int32_t viewUnits, float scale) {
  // Single precision; halves round away from zero (333 x 1.5 = 499.5 gives 500).
  return static_cast<int32_t>(std::roundf(static_cast<float>(viewUnits) * scale));
}

void VideoRenderer::SetPositionSize(int32_t width, int32_t height, float scale) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::SetPositionSize() called.");
  LogVerbose("width: (%d). height: (%d). scale: (%f)", width, height, static_cast<double>(scale));
  if (width == 0 || height == 0) {
    return;
  }
  if (width == viewWidth_ && height == viewHeight_) {
    return;  // a change of the scale alone is not taken in
  }
  deviceScale_ = scale;
  viewWidth_ = width < 0 ? 0 : width;
  viewHeight_ = height < 0 ? 0 : height;
  // The pictures follow the new view size with each stream's next frame.
  localStream_.dirty = true;
  remoteStream_.dirty = true;

  const bool gl = MakeContextCurrent();
  if (gl && !graphics_) {
    InitGL();
    if (graphics_) {
      // Textures made while no context existed name nothing: make them in the new context.
      CreateTextures(LOCAL_STREAM);
      CreateTextures(REMOTE_STREAM);
    }
  }
  const int32_t bufferWidth = ToDevicePixels(width, scale);
  const int32_t bufferHeight = ToDevicePixels(height, scale);
  if (graphics_) {
    // Sizes of zero or more are accepted; there is nothing to do about a refusal.
    static_cast<void>(graphics_->ResizeBuffers(bufferWidth, bufferHeight));
  }
  if (gl) {
    glViewport(0, 0, bufferWidth, bufferHeight);
  }

  // The observers are read under the lock and told outside it: no lock is held across an
  // engine call (plugin/README.md, Locks). An observer stays the engine's to keep valid for
  // as long as the renderer holds its context, so one replaced meanwhile may still be told.
  std::array<korsu::media::IVideoSizeObserver*, 2> observers = {};
  {
    pp::AutoLock lock(contextMutex_);
    for (std::size_t i = 0; i < contexts_.size(); ++i) {
      observers[i] = contexts_[i] ? contexts_[i]->sizeObserver : nullptr;
    }
  }
  for (korsu::media::IVideoSizeObserver* observer : observers) {
    if (observer) {
      observer->sizeChanged(viewWidth_, viewHeight_ / 2);
    }
  }
}

void VideoRenderer::FitToView(StreamIndex stream) {
  const float areaWidth = static_cast<float>(viewWidth_);
  const float areaHeight = static_cast<float>(viewHeight_) * 0.5f;
  if (areaWidth <= 0.0f || areaHeight <= 0.0f) {
    return;
  }
  const DeliveredFrame& held = FrameOf(stream);
  int frameWidth = held.frame->width();
  int frameHeight = held.frame->height();
  float fw = static_cast<float>(frameWidth);
  float fh = static_cast<float>(frameHeight);
  if (frameWidth <= 0 || frameHeight <= 0) {
    fw = kDefaultFrameWidth;
    fh = kDefaultFrameHeight;
  }
  const int rotation = held.rotation < 0 ? held.rotation + 360 : held.rotation;
  if (rotation == 90 || rotation == 270) {
    std::swap(fw, fh);
  }
  // Height limit first, then width; each only shrinks.
  float w = fw;
  float h = fh;
  if (h > areaHeight) {
    w = w / (h / areaHeight);
    h = areaHeight;
  }
  if (w > areaWidth) {
    h = h / (w / areaWidth);
    w = areaWidth;
  }
  LogVerbose("frame width: %f. frame height: %f", static_cast<double>(fw), static_cast<double>(fh));
  LogVerbose("updated width: %f. updated height: %f", static_cast<double>(w), static_cast<double>(h));

  // The whole width spans 2 in normalized device coordinates, one half height spans 1.
  const float m = ((areaWidth - w) / areaWidth) * 2.0f * 0.5f;
  const float left = m - 1.0f;
  const float right = 1.0f - m;
  const float n = ((areaHeight - h) / areaHeight) * 0.5f;
  float top;
  float bottom;
  if (stream == REMOTE_STREAM) {
    top = 1.0f - n;
    bottom = 0.0f + n;
  } else {
    top = 0.0f - n;
    bottom = -1.0f + n;
  }
  LogVerbose("left: %f. right: %f. top: %f. bottom: %f.", static_cast<double>(left),
             static_cast<double>(right), static_cast<double>(top), static_cast<double>(bottom));
  PositionsOf(stream) = {left, top, right, top, left, bottom, right, bottom};
}

}  // namespace corvale
