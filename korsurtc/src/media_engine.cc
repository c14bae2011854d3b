/*
 * Forwards media calls to the engine core and records each in the call log. The status calls go
 * through loggedStatus(), which lets a forced fault answer first and otherwise runs the body. The
 * body locks the weak core reference, so an object that outlives its engine answers
 * KORSURTC_ERR_NOT_READY.
 */
#include "media_engine.h"

#include <string>
#include <utility>

#include <korsurtc/control.h>

#include "call_log.h"
#include "changes.h"
#include "engine_core.h"
#include "knobs.h"

namespace korsurtc {

namespace {

// The log scope opens before the fault lookup, so a forced call is logged as well. In that case
// the body does not run and the engine's state stays as it was.
template <typename Body>
int loggedStatus(int engine, const char* operation, std::string line, Body body) {
  LoggedCallScope call(engine, std::move(line));
  int forced;
  if (Knobs::get().takeStatus(operation, &forced)) return call.answer(forced);
  return call.answer(body());
}

}  // namespace

MediaEngine::MediaEngine(int engine, std::weak_ptr<EngineCore> core)
    : engine_(engine), core_(std::move(core)) {
  countUp(Counter::kMediaEngines);
}

MediaEngine::~MediaEngine() { countDown(Counter::kMediaEngines); }

void MediaEngine::release() {
  LoggedCallScope call(engine_, "media.release()");
  // The log scope is destroyed after this line, when the function returns, so no member may be
  // used from here on.
  delete this;
}

int MediaEngine::setExternalVideoSource(bool enabled) {
  return loggedStatus(engine_, "setExternalVideoSource",
                      "media.setExternalVideoSource(" + logtext::boolean(enabled) + ")", [&] {
                        // The shared_ptr keeps the core alive until the call ends, even if the
                        // engine drops its own reference meanwhile.
                        std::shared_ptr<EngineCore> core = core_.lock();
                        return core ? core->setExternalSource(enabled)
                                    : static_cast<int>(KORSURTC_ERR_NOT_READY);
                      });
}

int MediaEngine::pushVideoFrame(korsu::media::IVideoFrame* frame) {
  return loggedStatus(
      engine_, "pushVideoFrame", "media.pushVideoFrame(" + logtext::ptr(frame) + ")", [&] {
        std::shared_ptr<EngineCore> core = core_.lock();
        return core ? core->pushFrame(frame) : static_cast<int>(KORSURTC_ERR_NOT_READY);
      });
}

int MediaEngine::registerVideoRenderFactory(korsu::media::IExternalVideoRenderFactory* factory) {
  return loggedStatus(engine_, "registerVideoRenderFactory",
                      "media.registerVideoRenderFactory(" + logtext::ptr(factory) + ")", [&] {
                        // The factory pointer is passed on unchanged, null included, since null is
                        // the request to unregister.
                        std::shared_ptr<EngineCore> core = core_.lock();
                        return core ? core->registerFactory(factory)
                                    : static_cast<int>(KORSURTC_ERR_NOT_READY);
                      });
}

}  // namespace korsurtc
