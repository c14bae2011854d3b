// The engine library's two exports (ordinals 1 and 3 on Windows, see KORSURTC.def).
#include <memory>
#include <string>

#include "engine_registry.h"
#include "rtc_engine.h"
#include "status.h"

namespace korsurtc {

namespace {

// The engine's camera from the default desc; a default that no longer loads (a clip removed
// since) falls back to the plain pattern.
std::unique_ptr<VideoSource> makeCamera(int id) {
  std::unique_ptr<VideoSource> camera;
  std::string error;
  if (VideoSource::create(EngineRegistry::get().defaultCamera(), defaultCameraPattern(id), &camera,
                          &error) != KORSURTC_OK) {
    return VideoSource::pattern(defaultCameraPattern(id));
  }
  return camera;
}

}  // namespace

korsu::rtc::IRtcEngine* createEngine(const void* facade) {
  const int id = EngineRegistry::get().nextId();
  auto core = std::make_shared<EngineCore>(id, makeCamera(id));
  core->start();
  auto* engine = new RtcEngine(core);
  EngineRegistry::get().add(
      core, facade != nullptr ? facade : static_cast<korsu::rtc::IRtcEngine*>(engine));
  return engine;
}

}  // namespace korsurtc

extern "C" KORSURTC_API korsu::rtc::IRtcEngine* createRtcEngine() {
  return korsurtc::createEngine(nullptr);
}

extern "C" KORSURTC_API const char* getErrorDescription(int status) {
  return korsurtc::describeStatus(status);
}
