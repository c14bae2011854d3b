// VideoRenderer: taking a delivered frame over, orienting it and uploading its planes.
// Main thread, as the callback that DeliverFrame posted.
#include "plugin/logging/logging.h"
#include "plugin/module/main_thread.h"
#include "plugin/render/video_renderer.h"
#include "ppapi/gles2/gles2.h"

namespace corvale {
namespace {

// Texture coordinates (s, t) of top-left, top-right, bottom-left, bottom-right; t = 0 is the
// frame's first row. At 90 the picture turns a quarter turn clockwise on the screen.
constexpr GLfloat kTexCoords90[8] = {0, 1, 0, 0, 1, 1, 1, 0};
constexpr GLfloat kTexCoords180[8] = {1, 1, 0, 1, 1, 0, 0, 0};
constexpr GLfloat kTexCoords270[8] = {1, 0, 1, 1, 0, 0, 0, 1};
constexpr GLfloat kTexCoordsUpright[8] = {0, 0, 1, 0, 0, 1, 1, 1};

// Flips the picture along its s axis.
void Mirror(GLfloat* texCoords) {
  for (int vertex = 0; vertex < 4; ++vertex) {
    texCoords[2 * vertex] = 1.0f - texCoords[2 * vertex];
  }
}

}  // namespace

void VideoRenderer::FrameDelivered(int32_t /*result*/, StreamIndex stream) {
  WF_DCHECK_MAIN_THREAD();
  const FrameBacklog::Taken taken = BacklogOf(stream).Take();
  if (taken.releasedToReport > 0) {
    LogWarning("VideoRenderer: the main thread fell behind; the %u oldest waiting frames of the "
               "%s stream were released (at most %u wait).",
               taken.releasedToReport, stream == LOCAL_STREAM ? "local" : "remote",
               static_cast<unsigned>(FrameBacklog::kMaxWaiting));
  }
  if (!taken.frame.frame) {
    return;  // not reached: each waiting copy has one callback, which takes it
  }
  const DeliveredFrame delivered = taken.frame;
  StreamState& state = StreamOf(stream);
  DeliveredFrame& held = FrameOf(stream);
  Quad& texCoords = TexCoordsOf(stream);
  const bool gl = MakeContextCurrent();

  const bool mirrorChanged = delivered.mirrored != held.mirrored;
  if (delivered.rotation != held.rotation) {
    state.dirty = true;
  }
  if (held.frame) {
    held.frame->release();
  }
  held = delivered;

  korsu::media::IVideoFrame* frame = held.frame;
  if (state.width != frame->width() || state.height != frame->height()) {
    LogVerbose("VideoRenderer::FrameDelivered(): frame size updated.");
    LogVerbose("previous: width: (%d), height: (%d).", state.width, state.height);
    state.width = frame->width() < 0 ? 0 : frame->width();
    state.height = frame->height() < 0 ? 0 : frame->height();
    LogVerbose("currently: width: (%d), height: (%d).", state.width, state.height);
    if (gl) {
      CreateTextures(stream);
    }
    state.dirty = true;
  }
  if (state.dirty) {
    state.dirty = false;
    UpdateTexCoords(stream);
    FitToView(stream);
    if (held.mirrored) {
      Mirror(texCoords.data());
    }
  } else if (mirrorChanged) {
    Mirror(texCoords.data());  // toggles the flip in place
  }
  if (gl) {
    UploadFrame(stream, frame);
  }

  // One swap in flight: what arrives meanwhile, of either stream, is drawn by the Render
  // that follows it. With none in flight a frame of either stream draws at once, so that
  // neither stream waits for the other.
  if (swapPending_) {
    redrawPending_ = true;
    return;
  }
  Render();
}

void VideoRenderer::UpdateTexCoords(StreamIndex stream) {
  const int rotation = FrameOf(stream).rotation < 0 ? FrameOf(stream).rotation + 360
                                                     : FrameOf(stream).rotation;
  const GLfloat* row = kTexCoordsUpright;
  if (rotation == 90) {
    row = kTexCoords90;
  } else if (rotation == 180) {
    row = kTexCoords180;
  } else if (rotation == 270) {
    row = kTexCoords270;
  }
  Quad& texCoords = TexCoordsOf(stream);
  for (int i = 0; i < 8; ++i) {
    texCoords[i] = row[i];
  }
}

void VideoRenderer::UploadFrame(StreamIndex stream, korsu::media::IVideoFrame* frame) {
  const GLenum unit = GL_TEXTURE0 + static_cast<GLenum>(StreamOf(stream).textureUnit);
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

void VideoRenderer::SetUploadPixelStore() {
  // Plane rows are packed one byte per sample: GL's default alignment of four would read a
  // 641-wide plane 644 bytes per row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void VideoRenderer::UploadPlane(int32_t width, int32_t height, int32_t stride,
                                const uint8_t* data) {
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

}  // namespace corvale
