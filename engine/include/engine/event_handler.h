// The engine's event interface. The engine calls events by position on its own threads, so
// the order and argument count of every event, handled or not, are part of the contract.
// Each argument is one word.
#ifndef WF_ENGINE_EVENT_HANDLER_H_
#define WF_ENGINE_EVENT_HANDLER_H_

#if defined(WF_ENGINE_VENDOR_HEADER)
// Built with the engine vendor's own header (WRENFEATHER_ENGINE_HEADER, see docs/windows-build.md):
// it declares everything of this file.
#include WF_ENGINE_VENDOR_HEADER
#else

#include <cstddef>

#include "engine/rtc_types.h"

namespace korsu {
namespace rtc {

struct AudioVolumeInfo {
  uid_t uid;
  unsigned int volume;
};

// Call statistics the engine passes with onLeaveChannel and onRtcStats.
struct RtcStats {
  unsigned int duration;
  unsigned int txBytes;
  unsigned int rxBytes;
  unsigned int users;
};

struct LocalVideoStats {
  int sentBitrate;
  int sentFrameRate;
};

struct RemoteVideoStats {
  uid_t uid;
  int delay;
  int width;
  int height;
  int receivedBitrate;
  int receivedFrameRate;
};

class IRtcEngineEventHandler {
 public:
#if WF_ENGINE_ITANIUM_ABI_ON_WINDOWS
  // The engine calls this interface in the Microsoft C++ ABI, where the virtual destructor takes
  // one slot (the deleting destructor, thiscall with one flag word). GCC's ABI would give it two
  // and move every event one slot later, so here the slot holds a call-compatible placeholder
  // that deletes nothing, and the destructor is protected and not virtual: the engine never
  // destroys its handler, and nothing may delete one through this interface.
  virtual void* deletingDestructorSlot(unsigned int /*flags*/) { return this; }
#else
  virtual ~IRtcEngineEventHandler() {}
#endif

  virtual void onChannelJoined(const char* /*channel*/, uid_t /*uid*/, int /*elapsed*/) {}
  virtual void onChannelRejoined(const char* /*channel*/, uid_t /*uid*/, int /*elapsed*/) {}
  virtual void onWarning(int /*warn*/, const char* /*msg*/) {}
  virtual void onError(int /*err*/, const char* /*msg*/) {}
  virtual void onAudioQuality(uid_t /*uid*/, int /*quality*/, int /*delay*/, int /*lost*/) {}
  virtual void onAudioVolumeIndication(const AudioVolumeInfo* /*speakers*/,
                                       unsigned int /*speakerNumber*/, int /*totalVolume*/) {}
  virtual void onLeaveChannel(const RtcStats* /*stats*/) {}
  virtual void onRtcStats(const RtcStats* /*stats*/) {}
  virtual void onAudioDeviceStateChanged(const char* /*deviceId*/, int /*deviceType*/,
                                         int /*deviceState*/) {}
  virtual void onAudioMixingFinished() {}
  virtual void onVideoDeviceStateChanged(const char* /*deviceId*/, int /*deviceType*/,
                                         int /*deviceState*/) {}
  virtual void onNetworkQuality(uid_t /*uid*/, int /*txQuality*/, int /*rxQuality*/) {}
  virtual void onLastmileQuality(int /*quality*/) {}
  virtual void onFirstLocalVideoFrame(int /*width*/, int /*height*/, int /*elapsed*/) {}
  virtual void onFirstRemoteVideoDecoded(uid_t /*uid*/, int /*width*/, int /*height*/,
                                         int /*elapsed*/) {}
  virtual void onVideoSizeChanged(uid_t /*uid*/, int /*width*/, int /*height*/, int /*rotation*/) {}
  virtual void onFirstRemoteVideoFrame(uid_t /*uid*/, int /*width*/, int /*height*/,
                                       int /*elapsed*/) {}
  virtual void onUserJoined(uid_t /*uid*/, int /*elapsed*/) {}
  virtual void onUserOffline(uid_t /*uid*/, int /*reason*/) {}
  virtual void onUserMuteAudio(uid_t /*uid*/, bool /*muted*/) {}
  virtual void onUserMuteVideo(uid_t /*uid*/, bool /*muted*/) {}
  virtual void onUserEnableVideo(uid_t /*uid*/, bool /*enabled*/) {}
  virtual void onApiCallExecuted(const char* /*api*/, int /*error*/) {}
  virtual void onLocalVideoStats(const LocalVideoStats* /*stats*/) {}
  virtual void onRemoteVideoStats(const RemoteVideoStats* /*stats*/) {}
  virtual void onCameraReady() {}
  virtual void onVideoStopped() {}
  virtual void onConnectionLost() {}
  virtual void onConnectionInterrupted() {}
  virtual void onRefreshRecordingServiceStatus(int /*status*/) {}
  virtual void onStreamMessage(uid_t /*uid*/, int /*streamId*/, const char* /*data*/,
                               size_t /*length*/) {}
  virtual void onDataChannelError(uid_t /*uid*/, int /*streamId*/, int /*code*/, int /*missed*/,
                                  int /*cached*/) {}
  virtual void onMediaEngineLoadSuccess() {}
  virtual void onMediaEngineStartCallSuccess() {}
  virtual void onRequestChannelKey() {}
  virtual void onFirstLocalAudioFrame(int /*elapsed*/) {}
  virtual void onFirstRemoteAudioFrame(uid_t /*uid*/, int /*elapsed*/) {}

#if WF_ENGINE_ITANIUM_ABI_ON_WINDOWS
 protected:
  ~IRtcEngineEventHandler() = default;
#endif
};

}  // namespace rtc
}  // namespace korsu

#endif  // WF_ENGINE_VENDOR_HEADER

#endif  // WF_ENGINE_EVENT_HANDLER_H_
