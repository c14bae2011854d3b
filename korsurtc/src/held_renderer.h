// A renderer the engine holds: counted while held, given back with release() when the holder
// ends. Only ever ended on an engine thread.
#ifndef KORSURTC_SRC_HELD_RENDERER_H_
#define KORSURTC_SRC_HELD_RENDERER_H_

#include "changes.h"
#include "engine/video_render.h"

namespace korsurtc {

class HeldRenderer {
 public:
  HeldRenderer() = default;
  explicit HeldRenderer(korsu::media::IExternalVideoRender* renderer) : renderer_(renderer) {
    if (renderer_ != nullptr) countUp(Counter::kRenderers);
  }
  HeldRenderer(HeldRenderer&& other) noexcept : renderer_(other.renderer_) {
    other.renderer_ = nullptr;
  }
  HeldRenderer& operator=(HeldRenderer&& other) noexcept {
    if (this != &other) {
      reset();
      renderer_ = other.renderer_;
      other.renderer_ = nullptr;
    }
    return *this;
  }
  HeldRenderer(const HeldRenderer&) = delete;
  HeldRenderer& operator=(const HeldRenderer&) = delete;
  ~HeldRenderer() { reset(); }

  korsu::media::IExternalVideoRender* get() const { return renderer_; }
  explicit operator bool() const { return renderer_ != nullptr; }

  // Gives the renderer back now.
  void reset() {
    korsu::media::IExternalVideoRender* renderer = renderer_;
    renderer_ = nullptr;
    if (renderer != nullptr) {
      renderer->release();
      countDown(Counter::kRenderers);
    }
  }

 private:
  korsu::media::IExternalVideoRender* renderer_ = nullptr;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_HELD_RENDERER_H_
