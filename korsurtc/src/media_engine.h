// The engine's media engine interface: render factory registration and an external video
// source. Each acquisition is a fresh object ended by release(); it refers to its engine weakly,
// so it stays safe (answering KORSURTC_ERR_NOT_READY) once the engine is gone. Any thread.
#ifndef KORSURTC_SRC_MEDIA_ENGINE_H_
#define KORSURTC_SRC_MEDIA_ENGINE_H_

#include <memory>

#include "engine/video_render.h"

namespace korsurtc {

class EngineCore;

class MediaEngine final : public korsu::media::IMediaEngine {
 public:
  MediaEngine(int engine, std::weak_ptr<EngineCore> core);
  ~MediaEngine();
  MediaEngine(const MediaEngine&) = delete;
  MediaEngine& operator=(const MediaEngine&) = delete;

  void release() override;
  // While enabled, the camera sends the latest pushed frame at each tick instead of its picture.
  int setExternalVideoSource(bool enabled) override;
  // Copies the frame; KORSURTC_ERR_NOT_READY unless the external source is enabled.
  int pushVideoFrame(korsu::media::IVideoFrame* frame) override;
  // Null unregisters. Renderers already held stay.
  int registerVideoRenderFactory(korsu::media::IExternalVideoRenderFactory* factory) override;

 private:
  const int engine_;
  const std::weak_ptr<EngineCore> core_;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_MEDIA_ENGINE_H_
