// The IRtcEngine the plugin holds: logs every call with its arguments, answers a forced status
// when a knob asks for one, and otherwise hands the call to the engine's core. Runs on the
// caller's thread.
#ifndef KORSURTC_SRC_RTC_ENGINE_H_
#define KORSURTC_SRC_RTC_ENGINE_H_

#include <memory>

#include "engine_core.h"
#include "engine/rtc_engine.h"

namespace korsurtc {

class RtcEngine final : public korsu::rtc::IRtcEngine {
 public:
  explicit RtcEngine(std::shared_ptr<EngineCore> core);
  ~RtcEngine();
  RtcEngine(const RtcEngine&) = delete;
  RtcEngine& operator=(const RtcEngine&) = delete;

  // Both flags end the engine synchronously: threads joined, renderers given back.
  void release(bool sync) override;
  int initialize(const korsu::rtc::EngineInitContext* context) override;
  // Answers the library version (major * 10000 + minor * 100 + patch); *build gets the build.
  int getVersion(int* build) override;
  int acquireInterface(korsu::rtc::INTERFACE_ID_TYPE iid, void** inter) override;
  int joinChannel(const char* key, const char* channelName, const char* info,
                  korsu::rtc::uid_t uid) override;
  int leaveChannel() override;
  int renewChannelKey(const char* key) override;
  int enableVideo() override;
  int disableVideo() override;
  int startPreview() override;
  int stopPreview() override;
  int setVideoProfile(int profile, bool swapWidthAndHeight) override;
  int setupRemoteVideo(const korsu::rtc::RenderCanvas* canvas) override;
  int setupLocalVideo(const korsu::rtc::RenderCanvas* canvas) override;
  int setEncryptionMode(const char* encryptionMode) override;
  int setEncryptionSecret(const char* secret) override;

 private:
  template <typename Body>
  int logged(const char* operation, std::string line, Body body);

  const std::shared_ptr<EngineCore> core_;
};

// A new engine (createRtcEngine). The control interface knows it by `facade`, the object the
// caller hands out for it (null: the engine itself).
korsu::rtc::IRtcEngine* createEngine(const void* facade);

}  // namespace korsurtc

#endif  // KORSURTC_SRC_RTC_ENGINE_H_
