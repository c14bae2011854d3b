#include "plugin/render/render_proxy.h"

#include <utility>

#include "plugin/render/video_renderer.h"

namespace corvale {

RenderProxy::RenderProxy(StreamIndex stream, std::shared_ptr<VideoRenderer> renderer)
    : renderer_(std::move(renderer)), stream_(stream) {}

RenderProxy::~RenderProxy() = default;  // drops this share; the last one ends the renderer

void RenderProxy::release() {
  if (renderer_) {
    renderer_->DetachProxy(stream_);
  }
  delete this;  // the engine gives the proxy back: it owned it since createRenderInstance
}

int RenderProxy::attach() { return renderer_ ? renderer_->AttachProxy(stream_) : 0; }

int RenderProxy::deliverFrame(korsu::media::IVideoFrame* frame, int rotation, bool mirrored) {
  return renderer_ ? renderer_->DeliverFrame(stream_, rotation, mirrored, frame) : 0;
}

}  // namespace corvale
