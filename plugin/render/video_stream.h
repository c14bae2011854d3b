// VideoStream: one of the renderer's two streams, everything it draws from: the frame it
// holds, the copies waiting for the main thread, the size of its frames, its three plane
// textures, and where and which way up its picture is drawn.
//
// Threads: engine threads push to `backlog` (it has a lock of its own); everything else is
// the main thread's. The GL operations need the renderer's 3D context current.
// Ownership: the held frame and the waiting copies are given back through their holders (the
// renderer's destructor gives them back first); the textures are PlaneTextures', made and
// deleted in the renderer's 3D context and forgotten when it ends.
#ifndef WF_PLUGIN_RENDER_VIDEO_STREAM_H_
#define WF_PLUGIN_RENDER_VIDEO_STREAM_H_

#include <cstdint>

#include "render/delivered_frame.h"
#include "render/frame_backlog.h"
#include "render/placement.h"
#include "render/plane_textures.h"
#include "render/stream_index.h"
#include "ppapi/c/ppb_opengles2.h"

namespace corvale {

class VideoStream {
 public:
  explicit VideoStream(StreamIndex index);
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  FrameBacklog& backlog() { return backlog_; }
  const Quad& positions() const { return positions_; }
  const Quad& texCoords() const { return texCoords_; }
  // Whether the stream has textures to draw from (else it is not drawn).
  bool hasTextures() const { return textures_.exist(); }

  // Main thread: gives the held frame back to the engine (the renderer's end).
  void ReleaseHeldFrame() { held_.frame.reset(); }
  // Main thread: the next frame is fitted to the view again.
  void MarkDirty() { dirty_ = true; }

  // Main thread: the delivered copy becomes the held frame (the one before it is given
  // back). Its size, rotation and mirror flag set the textures' size (new textures when gl),
  // the quad in the view of viewWidth x viewHeight and the texture coordinates; with gl its
  // planes are uploaded.
  void TakeOver(DeliveredFrame delivered, int32_t viewWidth, int32_t viewHeight, bool gl);

  // ---- GL, with the renderer's 3D context current ----
  // Makes the three plane textures of the frames' size (the old ones are deleted); nothing
  // while the size is still unknown.
  void CreateTextures();
  // Deletes the textures: the stream is no longer drawn.
  void DeleteTextures() { textures_.Delete(); }
  // The 3D context ended: its textures went with it.
  void ForgetTextures() { textures_.Forget(); }
  // Gives the held frame back, deletes the textures and forgets the frames' size: nothing
  // is drawn until the next frame. The caller has made the 3D context current.
  void Clear();
  // Binds the planes to the program's samplers and draws the quad.
  void Draw(GLuint program) const;

 private:
  // Fits the held frame's picture into the stream's half, writing the fitting's lines.
  void Fit(int32_t viewWidth, int32_t viewHeight);
  void Upload();
  void UploadPlane(int32_t width, int32_t height, int32_t stride, const uint8_t* data);

  const StreamIndex index_;
  DeliveredFrame held_;  // the frame last taken over, or none
  FrameBacklog backlog_;
  // Size of the stream's current frames; the Y texture has this size.
  int32_t width_ = 0;
  int32_t height_ = 0;
  PlaneTextures textures_;  // on units 0-2 (local) or 3-5 (remote)
  Quad positions_;
  Quad texCoords_;
  // The quad is fitted again with the stream's next frame.
  bool dirty_ = false;

  friend class VideoRendererTestPeer;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_VIDEO_STREAM_H_
