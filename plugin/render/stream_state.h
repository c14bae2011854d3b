// StreamState: the drawing state of one of the renderer's two streams.
#ifndef WF_PLUGIN_RENDER_STREAM_STATE_H_
#define WF_PLUGIN_RENDER_STREAM_STATE_H_

#include <cstdint>
#include <memory>

#include "plugin/engine/video_frame.h"
#include "ppapi/c/ppb_opengles2.h"

namespace corvale {

struct StreamState {
  explicit StreamState(int32_t firstTextureUnit) : textureUnit(firstTextureUnit) {}

  // Size of the stream's current frames; the Y texture has this size. Main thread, as is
  // everything below.
  int32_t width = 0;
  int32_t height = 0;
  // Y on textureUnit, U on textureUnit + 1, V on textureUnit + 2.
  int32_t textureUnit;
  // Plane textures, owned by the renderer's 3D context; yTexture 0 means "not drawn".
  GLuint yTexture = 0;
  GLuint uTexture = 0;
  GLuint vTexture = 0;
  // Texture coordinates and quad are recomputed with the stream's next frame.
  bool dirty = false;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_STREAM_STATE_H_
