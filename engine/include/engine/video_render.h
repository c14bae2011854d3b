// External rendering: the engine asks the plugin's factory for a renderer per bound view
// and hands it every decoded frame. Both interfaces are called on the engine's threads.
#ifndef WF_ENGINE_VIDEO_RENDER_H_
#define WF_ENGINE_VIDEO_RENDER_H_

#if defined(WF_ENGINE_VENDOR_HEADER)
// Built with the engine vendor's own header (WRENFEATHER_ENGINE_HEADER, see docs/windows-build.md):
// it declares everything of this file.
#include WF_ENGINE_VENDOR_HEADER
#else

#include "engine/video_frame.h"

namespace korsu {
namespace media {

class IExternalVideoRender {
 public:
  // The engine gives the renderer back; it is not used afterwards.
  virtual void release() = 0;
  // The engine starts using the renderer.
  virtual int attach() = 0;
  // The frame is lent for the duration of the call. rotation is in degrees.
  virtual int deliverFrame(IVideoFrame* frame, int rotation, bool mirrored) = 0;

 protected:
  ~IExternalVideoRender() = default;
};

class IExternalVideoRenderFactory {
 public:
  // A new renderer owned by the engine until its release(), or null.
  virtual IExternalVideoRender* createRenderInstance(const VideoRenderContext& context) = 0;

 protected:
  ~IExternalVideoRenderFactory() = default;
};

class IMediaEngine {
 public:
  virtual void release() = 0;
  virtual int setExternalVideoSource(bool enabled) = 0;
  virtual int pushVideoFrame(IVideoFrame* frame) = 0;
  virtual int registerVideoRenderFactory(IExternalVideoRenderFactory* factory) = 0;

 protected:
  ~IMediaEngine() = default;
};

}  // namespace media
}  // namespace korsu

#endif  // WF_ENGINE_VENDOR_HEADER

#endif  // WF_ENGINE_VIDEO_RENDER_H_
