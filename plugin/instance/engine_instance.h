// EngineInstance: the plugin instance of one embedded element. It reads the element's
// attributes, points the console logger at itself, and will drive one call through the
// engine; it is also the engine's render factory and event handler.
//
// Threads: construction, Init and destruction run on the host's main plugin thread. Once an
// engine exists, the engine calls the IExternalVideoRenderFactory and IRtcEngineEventHandler
// bases on its own threads.
#ifndef WF_PLUGIN_INSTANCE_ENGINE_INSTANCE_H_
#define WF_PLUGIN_INSTANCE_ENGINE_INSTANCE_H_

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "plugin/engine/rtc_engine.h"
#include "ppapi/cpp/instance.h"

namespace corvale {

class DeviceManager;

class EngineInstance : public pp::Instance,
                       public korsu::media::IExternalVideoRenderFactory,
                       public korsu::rtc::IRtcEngineEventHandler {
 public:
  // Sets nothing up: no engine exists before Init.
  explicit EngineInstance(PP_Instance instance);
  ~EngineInstance() override;

  // The element's attributes ("channel", "secret", "logging"). Answers whether the instance
  // started; without a non-empty "channel" it is refused.
  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override;

  // IExternalVideoRenderFactory, on an engine thread.
  korsu::media::IExternalVideoRender* createRenderInstance(
      const korsu::media::VideoRenderContext& context) override;

 private:
  // Gives the engine back with release(false).
  struct EngineRelease {
    void operator()(korsu::rtc::IRtcEngine* engine) const { engine->release(false); }
  };

  // Members are destroyed from the last one up: the user list, the device manager, and then
  // the engine, which is given back after everything else.
  std::unique_ptr<korsu::rtc::IRtcEngine, EngineRelease> engine_;  // null until Init
  std::unique_ptr<DeviceManager> deviceManager_;                   // null until Init
  // Remote users in the channel, in arrival order; written by engine events, read by the
  // destructor.
  std::list<korsu::rtc::uid_t> remoteUids_;
  std::mutex remoteUidsMutex_;  // guards remoteUids_
};

}  // namespace corvale

#endif  // WF_PLUGIN_INSTANCE_ENGINE_INSTANCE_H_
