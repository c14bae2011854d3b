// VideoStream: taking a delivered frame over, its textures, uploading its planes and drawing
// its quad. Main thread.
#include "render/video_stream.h"

#include <utility>

#include "logging/logging.h"
#include "render/color_matrix.h"
#include "ppapi/gles2/gles2.h"

namespace corvale {
namespace {

// The quad as a triangle strip: (top-right, top-left, bottom-right) and
// (top-left, bottom-right, bottom-left). Passed from client memory on every draw.
const GLubyte kQuadIndices[4] = {1, 0, 3, 2};

}  // namespace

VideoStream::VideoStream(StreamIndex index)
    : index_(index),
      textureUnit_(static_cast<int32_t>(3 * IndexOf(index))),  // units 0-2 local, 3-5 remote
      positions_(HalfOf(index)),
      texCoords_(TexCoordsFor(0, false)) {}

void VideoStream::TakeOver(DeliveredFrame delivered, int32_t viewWidth, int32_t viewHeight,
                           bool gl) {
  if (delivered.rotation != held_.rotation) {
    dirty_ = true;
  }
  held_ = std::move(delivered);  // the frame held before is given back here

  korsu::media::IVideoFrame* frame = held_.frame.get();
  if (width_ != frame->width() || height_ != frame->height()) {
    LogVerbose("VideoRenderer::FrameDelivered(): frame size updated.");
    LogVerbose("previous: width: (%d), height: (%d).", width_, height_);
    width_ = frame->width() < 0 ? 0 : frame->width();
    height_ = frame->height() < 0 ? 0 : frame->height();
    LogVerbose("currently: width: (%d), height: (%d).", width_, height_);
    if (gl) {
      CreateTextures();
    }
    dirty_ = true;
  }
  if (dirty_) {
    dirty_ = false;
    Fit(viewWidth, viewHeight);
  }
  // The rotation is the quad's (refitted above when it changed); the mirror flag only flips.
  texCoords_ = TexCoordsFor(held_.rotation, held_.mirrored);
  if (gl) {
    Upload();
  }
}

void VideoStream::Fit(int32_t viewWidth, int32_t viewHeight) {
  const std::optional<corvale::Fit> fit = FitPicture(
      index_, viewWidth, viewHeight, held_.frame->width(), held_.frame->height(), held_.rotation);
  if (!fit) {
    return;  // no area: the quad stays
  }
  LogVerbose("frame width: %f. frame height: %f", static_cast<double>(fit->frameWidth),
             static_cast<double>(fit->frameHeight));
  LogVerbose("updated width: %f. updated height: %f", static_cast<double>(fit->width),
             static_cast<double>(fit->height));
  const Quad& p = fit->positions;
  LogVerbose("left: %f. right: %f. top: %f. bottom: %f.", static_cast<double>(p[0]),
             static_cast<double>(p[2]), static_cast<double>(p[1]), static_cast<double>(p[5]));
  positions_ = p;
}

void VideoStream::Clear(bool gl) {
  held_ = DeliveredFrame();
  DeleteTextures(gl);
  width_ = 0;
  height_ = 0;
  dirty_ = true;
}

void VideoStream::CreateTextures() {
  LogVerbose("VideoRenderer::CreateTextures() called.");
  if (width_ == 0 || height_ == 0) {
    return;  // size not known yet: earlier textures stay
  }
  for (GLuint texture : {textures_.y, textures_.u, textures_.v}) {
    if (texture != 0) {
      glDeleteTextures(1, &texture);
    }
  }
  // Chroma planes are the integer halves of the frame size.
  textures_.y = CreatePlaneTexture(width_, height_, textureUnit_);
  textures_.u = CreatePlaneTexture(width_ / 2, height_ / 2, textureUnit_ + 1);
  textures_.v = CreatePlaneTexture(width_ / 2, height_ / 2, textureUnit_ + 2);
}

void VideoStream::DeleteTextures(bool gl) {
  for (GLuint* texture : {&textures_.y, &textures_.u, &textures_.v}) {
    if (*texture != 0) {
      if (gl) {
        glDeleteTextures(1, texture);
      }
      *texture = 0;
    }
  }
}

GLuint VideoStream::CreatePlaneTexture(int32_t width, int32_t height, int32_t textureUnit) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(textureUnit));
  // Stays bound to its unit: Draw and UploadPlane rely on that binding.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
               nullptr);
  return texture;
}

void VideoStream::Upload() {
  korsu::media::IVideoFrame* frame = held_.frame.get();
  const GLenum unit = GL_TEXTURE0 + static_cast<GLenum>(textureUnit_);
  const int32_t width = frame->width();
  const int32_t height = frame->height();
  // Each unit still has the stream's plane texture bound from CreatePlaneTexture.
  glActiveTexture(unit);
  UploadPlane(width, height, frame->stride(korsu::media::Y_PLANE),
              frame->buffer(korsu::media::Y_PLANE));
  glActiveTexture(unit + 1);
  UploadPlane(width / 2, height / 2, frame->stride(korsu::media::U_PLANE),
              frame->buffer(korsu::media::U_PLANE));
  glActiveTexture(unit + 2);
  UploadPlane(width / 2, height / 2, frame->stride(korsu::media::V_PLANE),
              frame->buffer(korsu::media::V_PLANE));
}

void VideoStream::UploadPlane(int32_t width, int32_t height, int32_t stride, const uint8_t* data) {
  if (stride == width) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
    return;
  }
  // ES 2.0 has no row length: padded rows go up one by one, straight from the frame.
  for (int32_t row = 0; row < height; ++row) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    data + static_cast<intptr_t>(row) * stride);
  }
}

void VideoStream::Draw(GLuint program) const {
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "y_texture"), textureUnit_);
  glUniform1i(glGetUniformLocation(program, "u_texture"), textureUnit_ + 1);
  glUniform1i(glGetUniformLocation(program, "v_texture"), textureUnit_ + 2);
  glUniformMatrix3fv(glGetUniformLocation(program, "color_matrix"), 1, GL_FALSE,
                     kBt601LimitedRangeMatrix);
  const GLint position = glGetAttribLocation(program, "a_position");
  const GLint texCoord = glGetAttribLocation(program, "a_texCoord");
  glEnableVertexAttribArray(static_cast<GLuint>(position));
  glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, positions_.data());
  glEnableVertexAttribArray(static_cast<GLuint>(texCoord));
  glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_FLOAT, GL_FALSE, 0, texCoords_.data());
  glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, kQuadIndices);
}

}  // namespace corvale
