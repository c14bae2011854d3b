#include "render/render_proxy.h"

#include <utility>

#include "render/video_renderer.h"

namespace corvale {

RenderProxy::RenderProxy(StreamIndex stream, std::shared_ptr<VideoRenderer> renderer)
    : renderer_(std::move(renderer)), stream_(stream) {}

RenderProxy::~RenderProxy() = default;  // drops this share; the last one ends the renderer

void RenderProxy::release() noexcept {
  try {
    if (renderer_) {
      renderer_->DetachProxy(stream_);
    }
  } catch (...) {
    // The detach could not be posted (no memory): the proxy is given back all the same.
  }
  delete this;  // the engine gives the proxy back: it owned it since createRenderInstance
}

int RenderProxy::attach() noexcept {
  try {
    return renderer_ ? renderer_->AttachProxy(stream_) : 0;
  } catch (...) {
    return 0;  // the attach is a notice: the engine uses the renderer either way
  }
}

int RenderProxy::deliverFrame(engine::IVideoFrame* frame, int rotation, bool mirrored) noexcept {
  try {
    return renderer_ ? renderer_->DeliverFrame(stream_, rotation, mirrored, frame) : 0;
  } catch (...) {
    return -1;  // the frame is dropped; the engine keeps its own
  }
}

}  // namespace corvale
