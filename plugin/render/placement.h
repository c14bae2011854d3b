// Where and which way up a stream's picture is drawn: pure functions of the view's size, the
// frame's size and the engine's rotation and mirror flag. No GL, no state, any thread.
//
// The remote picture is centred in the upper half of the view, the local one in the lower
// half; each keeps its aspect ratio and is only ever scaled down. Rotations are degrees
// clockwise; a negative one counts from 360 (-90 is 270); values other than 90, 180 and 270
// are drawn upright.
#ifndef WF_PLUGIN_RENDER_PLACEMENT_H_
#define WF_PLUGIN_RENDER_PLACEMENT_H_

#include <array>
#include <cstdint>
#include <optional>

#include "render/stream_index.h"

namespace corvale {

// Four (x, y) or (s, t) pairs: top-left, top-right, bottom-left, bottom-right. Positions are
// normalized device coordinates; texture coordinates have t = 0 at the frame's first row.
typedef std::array<float, 8> Quad;

// The whole half of the view, as drawn before the stream's first fitted frame.
constexpr Quad kLowerHalf = {-1, 0, 1, 0, -1, -1, 1, -1};
constexpr Quad kUpperHalf = {-1, 1, 1, 1, -1, 0, 1, 0};
constexpr Quad HalfOf(StreamIndex stream) {
  return stream == REMOTE_STREAM ? kUpperHalf : kLowerHalf;
}

// One picture fitted into its half.
struct Fit {
  // The frame's size as fitted: turned on its side at 90 and 270, and 320 x 240 for a frame
  // that reports no size.
  float frameWidth;
  float frameHeight;
  // The picture's size in view units.
  float width;
  float height;
  Quad positions;
};

// The picture of a frameWidth x frameHeight frame at rotation in the stream's half of a
// viewWidth x viewHeight view (view units). Empty when the half has no area.
std::optional<Fit> FitPicture(StreamIndex stream, int32_t viewWidth, int32_t viewHeight,
                              int frameWidth, int frameHeight, int rotation);

// Texture coordinates that show the frame turned by rotation and, when mirrored, flipped
// along its s axis. At 90 the picture turns a quarter turn clockwise on the screen.
Quad TexCoordsFor(int rotation, bool mirrored);

// roundf(viewUnits x scale) in single precision, as int32: halves round away from zero.
int32_t ToDevicePixels(int32_t viewUnits, float scale);

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_PLACEMENT_H_
