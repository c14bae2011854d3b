// The instance's render factory face: maps the view of a renderer request to one of the
// renderer's two streams, stores the request's render context with the renderer and hands the
// engine a new proxy. Runs on an engine thread.
#include <cstdio>
#include <new>
#include <utility>

#include "instance/engine_instance.h"
#include "logging/logging.h"
#include "module/drop_on_bad_alloc.h"
#include "render/render_proxy.h"
#include "render/video_renderer.h"

namespace corvale {

engine::IExternalVideoRender* EngineInstance::createRenderInstance(
    engine::RenderContextRef context) noexcept {
  // Out of memory the engine gets no renderer for this request.
  return DropOnBadAlloc<engine::IExternalVideoRender*>(nullptr,
                                                       [&] { return MakeRenderProxy(context); });
}

engine::IExternalVideoRender* EngineInstance::MakeRenderProxy(
    const engine::VideoRenderContext& context) {
  LogVerbose("EngineInstance::createRenderInstance() called.");
  if (!context.view) {
    LogError("EngineInstance::createRenderInstance() failed: context.view is null.");
    ReportFailure("createRenderInstance", -1,
                  "EngineInstance::createRenderInstance() failed: context.view is null.");
    return nullptr;
  }
  StreamIndex stream;
  if (context.view == LOCAL_VIEW) {
    stream = LOCAL_STREAM;
  } else if (context.view == REMOTE_VIEW) {
    stream = REMOTE_STREAM;
  } else {
    LogError("EngineInstance::createRenderInstance() called with unknown view: (%p)", context.view);
    if (eventsOn_) {
      // The line's own text, formatted as the console's.
      char line[96] = {};
      std::snprintf(line, sizeof line,
                    "EngineInstance::createRenderInstance() called with unknown view: (%p)",
                    context.view);
      ReportFailure("createRenderInstance", -1, line);
    }
    return nullptr;
  }

  std::shared_ptr<VideoRenderer> renderer;
  {
    pp::AutoLock lock(engineSideMutex_);
    renderer = renderer_;
  }
  // The renderer exists from before the factory is registered until the shutdown drops it;
  // a request that arrives after that gets nothing (the console target is gone by then).
  if (!renderer) {
    return nullptr;
  }
  if (!renderer->SetRenderContext(stream, context)) {
    LogError("EngineInstance::createRenderInstance() failed: out of memory.");
    return nullptr;
  }
  // The engine owns the proxy until it calls its release().
  return new (std::nothrow) RenderProxy(stream, std::move(renderer));
}

}  // namespace corvale
