// The engine: its two exports, its interface and the records the plugin passes.
#ifndef WF_ENGINE_RTC_ENGINE_H_
#define WF_ENGINE_RTC_ENGINE_H_

#if defined(WF_ENGINE_VENDOR_HEADER)
// Built with the engine vendor's own header (WRENFEATHER_ENGINE_HEADER, see docs/windows-build.md):
// it declares everything of this file.
#include WF_ENGINE_VENDOR_HEADER
#else

#include <cstdint>

#include "engine/device_control.h"
#include "engine/event_handler.h"
#include "engine/korsurtc_api.h"
#include "engine/rtc_types.h"
#include "engine/video_frame.h"
#include "engine/video_render.h"

namespace korsu {
namespace rtc {

// Interface ids of acquireInterface.
enum INTERFACE_ID_TYPE {
  AUDIO_DEVICE_CONTROL = 1,
  VIDEO_DEVICE_CONTROL = 2,
  MEDIA_ENGINE = 4,
};

struct EngineInitContext {
  IRtcEngineEventHandler* eventHandler;
  const char* appId;  // NUL-terminated; must outlive the engine
};

struct RenderCanvas {
  view_t view;  // null, LOCAL_VIEW or REMOTE_VIEW
  int renderMode;
  uid_t uid;
  uintptr_t reserved;  // pointer-sized, 0
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(RenderCanvas) == 16, "RenderCanvas is 16 bytes on 32-bit");
#endif

// Every status operation answers negative on failure. Slot order is part of the contract.
class IRtcEngine {
 public:
  // Stops every engine thread and gives back every renderer before it returns.
  virtual void release(bool sync) = 0;
  virtual int initialize(const EngineInitContext* context) = 0;
  virtual int getVersion(int* build) = 0;
  virtual int acquireInterface(INTERFACE_ID_TYPE iid, void** inter) = 0;
  virtual int joinChannel(const char* key, const char* channelName, const char* info,
                          uid_t uid) = 0;
  virtual int leaveChannel() = 0;
  virtual int renewChannelKey(const char* key) = 0;
  virtual int enableVideo() = 0;
  virtual int disableVideo() = 0;
  virtual int startPreview() = 0;
  virtual int stopPreview() = 0;
  virtual int setVideoProfile(int profile, bool swapWidthAndHeight) = 0;
  virtual int setupRemoteVideo(const RenderCanvas* canvas) = 0;
  virtual int setupLocalVideo(const RenderCanvas* canvas) = 0;
  virtual int setEncryptionMode(const char* encryptionMode) = 0;
  virtual int setEncryptionSecret(const char* secret) = 0;

 protected:
  ~IRtcEngine() = default;
};

}  // namespace rtc
}  // namespace korsu

// Ordinal 1: a new engine, or null.
extern "C" KORSURTC_API korsu::rtc::IRtcEngine* createRtcEngine();
// Ordinal 3: a NUL-terminated description of a status; valid for the library's lifetime.
extern "C" KORSURTC_API const char* getErrorDescription(int status);

#endif  // WF_ENGINE_VENDOR_HEADER

#include <cstdint>

// View markers the plugin binds streams to; the engine treats them as opaque. The plugin's own,
// with either header.
#define LOCAL_VIEW (reinterpret_cast<korsu::rtc::view_t>(static_cast<intptr_t>(-1)))
#define REMOTE_VIEW (reinterpret_cast<korsu::rtc::view_t>(static_cast<intptr_t>(-2)))

#endif  // WF_ENGINE_RTC_ENGINE_H_
