// Compiled, never linked, by ThreadRules.OffThreadReadsFailToCompile
// (check_thread_rules.cmake): as it is it must compile; with WF_RENDERER_READ or
// WF_INSTANCE_READ, a read of one main-thread member of the renderer or of the instance, an
// engine-thread function makes that read without the main-thread check and the analysis must
// refuse it.
#include "instance/engine_instance.h"
#include "module/main_thread.h"
#include "render/video_renderer.h"

namespace corvale {

// The renderer's friend, so that this file may name its members.
class VideoRendererTestPeer {
 public:
  // Main thread: the check comes first, then the read is allowed.
  static bool ReadOnMainThread(const VideoRenderer& renderer) {
    WF_DCHECK_MAIN_THREAD();
    return renderer.viewWidth_ != 0 && renderer.graphics_ != nullptr;
  }

  // An engine thread, like DeliverFrame: no check, so no main-thread state may be read.
  static bool ReadOnEngineThread(const VideoRenderer& renderer) {
#ifdef WF_RENDERER_READ
    return renderer.WF_RENDERER_READ;
#else
    static_cast<void>(renderer);
    return false;
#endif
  }
};

#ifdef WF_INSTANCE_READ
// An engine event, defined as engine_events.cc defines the others.
void EngineInstance::onCameraReady() noexcept { static_cast<void>(WF_INSTANCE_READ); }
#endif

}  // namespace corvale
