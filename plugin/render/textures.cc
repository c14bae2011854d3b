// VideoRenderer: the three single-channel plane textures of a stream. Main thread, with the
// renderer's context current.
#include "logging/logging.h"
#include "render/video_renderer.h"
#include "ppapi/gles2/gles2.h"

namespace corvale {

void VideoRenderer::CreateTextures(StreamIndex stream) {
  LogVerbose("VideoRenderer::CreateTextures() called.");
  StreamState& state = StreamOf(stream);
  const int32_t width = state.width;
  const int32_t height = state.height;
  if (width == 0 || height == 0) {
    return;  // size not known yet: earlier textures stay
  }
  for (GLuint texture : {state.yTexture, state.uTexture, state.vTexture}) {
    if (texture != 0) {
      glDeleteTextures(1, &texture);
    }
  }
  // Chroma planes are the integer halves of the frame size.
  state.yTexture = CreatePlaneTexture(width, height, state.textureUnit);
  state.uTexture = CreatePlaneTexture(width / 2, height / 2, state.textureUnit + 1);
  state.vTexture = CreatePlaneTexture(width / 2, height / 2, state.textureUnit + 2);
}

GLuint VideoRenderer::CreatePlaneTexture(int32_t width, int32_t height, int32_t textureUnit) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(textureUnit));
  // Stays bound to its unit: Render and UploadPlane rely on that binding.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
               nullptr);
  return texture;
}

}  // namespace corvale
