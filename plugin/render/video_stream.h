// VideoStream: one of the renderer's two streams, everything it draws from: the frame it
// holds, the copies waiting for the main thread, the size of its frames, its three plane
// textures, and where and which way up its picture is drawn.
//
// Threads: engine threads push to `backlog` (it has a lock of its own); everything else is
// the main thread's. The GL operations need the renderer's context current.
// Ownership: each member gives back what it owns when it ends (the held frame and the waiting
// copies through their holders); the textures belong to the renderer's 3D context and end
// with it.
#ifndef WF_PLUGIN_RENDER_VIDEO_STREAM_H_
#define WF_PLUGIN_RENDER_VIDEO_STREAM_H_

#include <cstdint>

#include "render/delivered_frame.h"
#include "render/frame_backlog.h"
#include "render/placement.h"
#include "render/stream_index.h"
#include "ppapi/c/ppb_opengles2.h"

namespace corvale {

class VideoStream {
 public:
  explicit VideoStream(StreamIndex index);
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  StreamIndex index() const { return index_; }
  FrameBacklog& backlog() { return backlog_; }
  const Quad& positions() const { return positions_; }
  const Quad& texCoords() const { return texCoords_; }
  // Whether the stream has textures to draw from.
  bool drawn() const { return textures_.y != 0; }

  // Main thread: the next frame is fitted to the view again.
  void MarkDirty() { dirty_ = true; }

  // Main thread: the delivered copy becomes the held frame (the one before it is given
  // back). Its size, rotation and mirror flag set the textures' size (new textures when gl),
  // the quad in the view of viewWidth x viewHeight and the texture coordinates; with gl its
  // planes are uploaded.
  void TakeOver(DeliveredFrame delivered, int32_t viewWidth, int32_t viewHeight, bool gl);

  // ---- GL, with the renderer's context current ----
  // Makes the three plane textures of the frames' size (the old ones are deleted); nothing
  // while the size is still unknown.
  void CreateTextures();
  // Deletes the textures (with gl) and forgets them: the stream is no longer drawn.
  void DeleteTextures(bool gl);
  // Gives the held frame back, deletes the textures (with gl) and forgets the frames' size:
  // nothing is drawn until the next frame.
  void Clear(bool gl);
  // Forgets the textures without deleting them: their context is gone.
  void ForgetTextures() { textures_ = {}; }
  // Binds the planes to the program's samplers and draws the quad.
  void Draw(GLuint program) const;

 private:
  struct PlaneTextures {
    GLuint y = 0;  // 0: not drawn
    GLuint u = 0;
    GLuint v = 0;
  };

  // Fits the held frame's picture into the stream's half, writing the fitting's lines.
  void Fit(int32_t viewWidth, int32_t viewHeight);
  void Upload();
  void UploadPlane(int32_t width, int32_t height, int32_t stride, const uint8_t* data);
  GLuint CreatePlaneTexture(int32_t width, int32_t height, int32_t textureUnit);

  const StreamIndex index_;
  // Y on textureUnit_, U on textureUnit_ + 1, V on textureUnit_ + 2.
  const int32_t textureUnit_;
  DeliveredFrame held_;  // the frame last taken over, or none
  FrameBacklog backlog_;
  // Size of the stream's current frames; the Y texture has this size.
  int32_t width_ = 0;
  int32_t height_ = 0;
  PlaneTextures textures_;
  Quad positions_;
  Quad texCoords_;
  // The quad is fitted again with the stream's next frame.
  bool dirty_ = false;

  friend class VideoRendererTestPeer;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_VIDEO_STREAM_H_
