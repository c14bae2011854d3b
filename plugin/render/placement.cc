#include "render/placement.h"

#include <cmath>
#include <utility>

namespace corvale {
namespace {

// Used when the frame reports no size.
constexpr float kDefaultFrameWidth = 320.0f;
constexpr float kDefaultFrameHeight = 240.0f;

// The screen's top-left samples (0, 1), the frame's bottom-left corner: a clockwise quarter turn.
constexpr Quad kTexCoords90 = {0, 1, 0, 0, 1, 1, 1, 0};
constexpr Quad kTexCoords180 = {1, 1, 0, 1, 1, 0, 0, 0};
constexpr Quad kTexCoords270 = {1, 0, 1, 1, 0, 0, 0, 1};
constexpr Quad kTexCoordsUpright = {0, 0, 1, 0, 0, 1, 1, 1};

int Normalized(int rotation) { return rotation < 0 ? rotation + 360 : rotation; }

}  // namespace

std::optional<Fit> FitPicture(StreamIndex stream, int32_t viewWidth, int32_t viewHeight,
                              int frameWidth, int frameHeight, int rotation) {
  const float areaWidth = static_cast<float>(viewWidth);
  const float areaHeight = static_cast<float>(viewHeight) * 0.5f;
  if (areaWidth <= 0.0f || areaHeight <= 0.0f) {
    return std::nullopt;
  }
  float fw = static_cast<float>(frameWidth);
  float fh = static_cast<float>(frameHeight);
  if (frameWidth <= 0 || frameHeight <= 0) {
    fw = kDefaultFrameWidth;
    fh = kDefaultFrameHeight;
  }
  const int turned = Normalized(rotation);
  if (turned == 90 || turned == 270) {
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
  return Fit{fw, fh, w, h, {left, top, right, top, left, bottom, right, bottom}};
}

Quad TexCoordsFor(int rotation, bool mirrored) {
  const int turned = Normalized(rotation);
  Quad texCoords = kTexCoordsUpright;
  if (turned == 90) {
    texCoords = kTexCoords90;
  } else if (turned == 180) {
    texCoords = kTexCoords180;
  } else if (turned == 270) {
    texCoords = kTexCoords270;
  }
  if (mirrored) {
    for (int vertex = 0; vertex < 4; ++vertex) {
      // At 90 and 270 s runs vertically on the screen, so there the flip swaps top and bottom.
      texCoords[2 * vertex] = 1.0f - texCoords[2 * vertex];
    }
  }
  return texCoords;
}

int32_t ToDevicePixels(int32_t viewUnits, float scale) {
  return static_cast<int32_t>(std::roundf(static_cast<float>(viewUnits) * scale));
}

}  // namespace corvale
