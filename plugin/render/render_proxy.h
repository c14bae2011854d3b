// RenderProxy: the renderer object the engine obtains for a bound view. It forwards the
// engine's three calls to the instance's VideoRenderer for its stream.
//
// Threads: the engine calls release, attach and deliverFrame on its own threads. The members
// do not change after construction.
// Ownership: the engine owns the proxy from createRenderInstance until release(), which
// deletes it. The proxy holds a share of the renderer; the last share, wherever it is
// dropped, destroys the renderer on the main thread.
#ifndef WF_PLUGIN_RENDER_RENDER_PROXY_H_
#define WF_PLUGIN_RENDER_RENDER_PROXY_H_

#include <memory>

#include "engine/adapter.h"
#include "render/stream_index.h"

namespace corvale {

class VideoRenderer;

class RenderProxy : public engine::IExternalVideoRender {
 public:
  RenderProxy(StreamIndex stream, std::shared_ptr<VideoRenderer> renderer);
  RenderProxy(const RenderProxy&) = delete;
  RenderProxy& operator=(const RenderProxy&) = delete;

  // The engine calls these on its threads; no exception leaves them (none could unwind
  // through the engine's frames).
  // Detaches the stream, then deletes this proxy.
  void release() noexcept override;
  // 0, with or without a renderer.
  int attach() noexcept override;
  // 0 when the frame was copied and handed on (or there is no renderer), -1 when the copy
  // failed or the hand-off ran out of memory. The frame is lent for the call.
  int deliverFrame(engine::IVideoFrame* frame, int rotation, bool mirrored) noexcept override;

  virtual ~RenderProxy();

 private:
  std::shared_ptr<VideoRenderer> renderer_;  // a share of the instance's renderer
  const StreamIndex stream_;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_RENDER_PROXY_H_
