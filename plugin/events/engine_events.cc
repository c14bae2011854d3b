// The instance's engine event face: every handled event's console lines, the list of remote
// users, and the binding of a remote user's decoded video to the remote view.
//
// Threads: every event arrives on an engine thread. The handlers make no browser call of
// their own; they write through the console logger, which any thread may use, and touch
// remoteUids_ only under engineSideMutex_.
#include <mutex>

#include "plugin/instance/engine_instance.h"
#include "plugin/instance/engine_status.h"
#include "plugin/logging/logging.h"

namespace corvale {
namespace {

using korsu::rtc::uid_t;

// The engine may pass a null text; printf-style formatting of null is not defined.
const char* Text(const char* text) { return text ? text : "(null)"; }

int Flag(bool flag) { return flag ? 1 : 0; }

}  // namespace

void EngineInstance::onChannelJoined(const char* channel, uid_t uid, int /*elapsed*/) noexcept {
  LogVerbose("Channel (%s) joined. uid (%u)", Text(channel), uid);
}

void EngineInstance::onChannelRejoined(const char* channel, uid_t uid, int /*elapsed*/) noexcept {
  LogVerbose("Channel (%s) rejoined. uid (%u)", Text(channel), uid);
}

void EngineInstance::onWarning(int warn, const char* msg) noexcept {
  LogWarning("Warning occured: %d, %s", warn, Text(msg));
}

void EngineInstance::onError(int err, const char* msg) noexcept {
  LogError("Error occured: %d, %s", err, Text(msg));
}

void EngineInstance::onAudioVolumeIndication(const korsu::rtc::AudioVolumeInfo* speakers,
                                             unsigned int speakerNumber, int totalVolume) noexcept {
  LogVerbose("EngineInstance::onAudioVolumeIndication() called.");
  if (speakers) {
    for (unsigned int i = 0; i < speakerNumber; ++i) {
      LogVerbose("AudioVolumeInfo: uid: (%u). volume: (%u).", speakers[i].uid,
                 speakers[i].volume);
    }
  }
  LogVerbose("TotalVolume: (%d).", totalVolume);
}

void EngineInstance::onLeaveChannel(const korsu::rtc::RtcStats* /*stats*/) noexcept {
  LogVerbose("RtcEngine::onLeaveChannel() called.");
}

void EngineInstance::onAudioDeviceStateChanged(const char* deviceId, int deviceType,
                                               int deviceState) noexcept {
  LogVerbose("EngineInstance::onAudioDeviceStateChanged() called.");
  LogVerbose("deviceId: (%s). devictType: (%d). deviceState: (%d).", Text(deviceId),
             deviceType, deviceState);
}

void EngineInstance::onAudioMixingFinished() noexcept {
  LogVerbose("EngineInstance::onAudioMixingFinished() called.");
}

void EngineInstance::onVideoDeviceStateChanged(const char* deviceId, int deviceType,
                                               int deviceState) noexcept {
  LogVerbose("EngineInstance::onVideoDeviceStateChanged() called.");
  LogVerbose("deviceId: (%s). devictType: (%d). deviceState: (%d).", Text(deviceId),
             deviceType, deviceState);
}

void EngineInstance::onFirstLocalVideoFrame(int width, int height, int /*elapsed*/) noexcept {
  LogVerbose("EngineInstance::onFirstLocalVideoFrame() called.");
  LogVerbose("width: (%d). height: (%d).", width, height);
}

void EngineInstance::onFirstRemoteVideoDecoded(uid_t uid, int width, int height,
                                               int /*elapsed*/) noexcept {
  LogVerbose("EngineInstance::onFirstRemoteVideoDecoded() called.");
  LogVerbose("uid: (%u). width: (%d). height: (%d).", uid, width, height);

  // Read under the lock: once the shutdown has begun no binding is made. The engine stays
  // valid for the whole call, since release(false) waits for this thread.
  korsu::rtc::IRtcEngine* engine = nullptr;
  {
    std::lock_guard<std::mutex> lock(engineSideMutex_);
    if (shutdownBegun_) {
      return;
    }
    engine = engine_.get();
  }
  if (!engine) {
    return;
  }
  // Every remote user feeds the one remote area.
  const korsu::rtc::RenderCanvas canvas = {REMOTE_VIEW, CANVAS_RENDER_MODE, uid, 0};
  CheckEngineStatus(engine->setupRemoteVideo(&canvas), "engine_->setupRemoteVideo(canvas)");
}

void EngineInstance::onVideoSizeChanged(uid_t uid, int width, int height, int /*rotation*/) noexcept {
  LogVerbose("EngineInstance::onVideoSizeChanged() called.");
  LogVerbose("uid: (%u). width: (%d). height: (%d).", uid, width, height);
}

void EngineInstance::onFirstRemoteVideoFrame(uid_t uid, int width, int height,
                                             int /*elapsed*/) noexcept {
  LogVerbose("EngineInstance::onFirstRemoteVideoFrame() called.");
  LogVerbose("uid: (%u). width: (%d). height: (%d).", uid, width, height);
}

void EngineInstance::onUserJoined(uid_t uid, int /*elapsed*/) noexcept {
  LogVerbose("User joined: (%u).", uid);
  std::lock_guard<std::mutex> lock(engineSideMutex_);
  if (!shutdownBegun_) {
    remoteUids_.push_back(uid);
  }
}

void EngineInstance::onUserOffline(uid_t uid, int /*reason*/) noexcept {
  LogVerbose("User offline: (%u).", uid);
  std::lock_guard<std::mutex> lock(engineSideMutex_);
  if (!shutdownBegun_) {
    remoteUids_.remove(uid);
  }
}

void EngineInstance::onUserMuteAudio(uid_t uid, bool muted) noexcept {
  LogVerbose("EngineInstance::onUserMuteAudio() called. user: (%u). flag: (%d).", uid,
             Flag(muted));
}

void EngineInstance::onUserMuteVideo(uid_t uid, bool muted) noexcept {
  LogVerbose("EngineInstance::onUserMuteVideo() called. user: (%u). flag: (%d).", uid,
             Flag(muted));
}

void EngineInstance::onUserEnableVideo(uid_t uid, bool enabled) noexcept {
  LogVerbose("EngineInstance::onUserEnableVideo() called. user: (%u). flag: (%d).", uid,
             Flag(enabled));
}

void EngineInstance::onCameraReady() noexcept { LogVerbose("EngineInstance::onCameraReady() called."); }

void EngineInstance::onVideoStopped() noexcept {
  LogVerbose("EngineInstance::onVideoStopped() called.");
}

void EngineInstance::onConnectionLost() noexcept { LogWarning("Connection Lost."); }

void EngineInstance::onConnectionInterrupted() noexcept { LogWarning("Connection Interrupted."); }

void EngineInstance::onRefreshRecordingServiceStatus(int status) noexcept {
  LogVerbose("EngineInstance::onRefreshRecordingServiceStatus() called: (%d)", status);
}

void EngineInstance::onDataChannelError(uid_t /*uid*/, int /*streamId*/, int code,
                                        int /*missed*/, int /*cached*/) noexcept {
  LogError("Data Channel Error: %d.", code);
}

void EngineInstance::onMediaEngineLoadSuccess() noexcept {
  LogVerbose("EngineInstance::onMediaEngineLoadSuccess() called.");
}

void EngineInstance::onMediaEngineStartCallSuccess() noexcept {
  LogVerbose("EngineInstance::onMediaEngineStartCallSuccess() called.");
}

void EngineInstance::onRequestChannelKey() noexcept {
  // No new key is given: the channel is joined without one.
  LogVerbose("EngineInstance::onRequestChannelKey() called.");
}

void EngineInstance::onFirstLocalAudioFrame(int /*elapsed*/) noexcept {
  LogVerbose("EngineInstance::onFirstLocalAudioFrame() called.");
}

void EngineInstance::onFirstRemoteAudioFrame(uid_t uid, int /*elapsed*/) noexcept {
  LogVerbose("EngineInstance::onFirstRemoteAudioFrame() from (%u)", uid);
}

}  // namespace corvale
