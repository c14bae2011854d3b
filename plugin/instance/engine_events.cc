// The instance's engine event face: every handled event's console lines, the list of remote
// users, the binding of each remote user's decoded video to the remote view, and, with
// events="on", the call events for the page.
//
// Every user whose video is decoded is bound to the one remote view, as the engine binds
// them: nothing is unbound when a second user is decoded, nor when a user goes offline (the
// engine gives that user's renderer back itself), so the frames of several bound users share
// the remote area. For the page, remoteVideoDrawn names the latest bound user still in the
// channel; keeping that name is bookkeeping only and makes no engine call.
//
// With remote="latest" only that user stays bound: a newly decoded user unbinds the one drawn
// before (a null view), the user bound before is bound again when the latest leaves, and the
// remote stream is cleared when nobody is left, so a departed user's last frame does not stay.
//
// Threads: every event arrives on an engine thread. The handlers make no browser call of
// their own; they write through the console logger, which any thread may use, hand page
// events to PageEvents, which posts them on the main thread, and touch remoteUids_,
// boundUids_ and localUid_ only under engineSideMutex_. Each runs under OnEngineThread: out
// of memory drops the rest of the event (counted with the page events dropped), never the
// process.
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "instance/engine_instance.h"
#include "logging/logging.h"
#include "module/drop_on_bad_alloc.h"
#include "render/video_renderer.h"

namespace corvale {
namespace {

using uid_t = engine::Uid;

EventField Uid(uid_t uid) { return EventField::Number("uid", uid); }
EventField UidOrNull(bool have, uid_t uid) { return have ? Uid(uid) : EventField::Null("uid"); }
EventField Int(const char* key, int value) { return EventField::Number(key, value); }

// The engine may pass a null text; printf-style formatting of null is not defined.
const char* Text(const char* text) { return text ? text : "(null)"; }

int Flag(bool flag) { return flag ? 1 : 0; }

}  // namespace

void EngineInstance::PostEvent(PageEvent event) { pageEvents_.Add(std::move(event)); }

template <typename Body>
void EngineInstance::OnEngineThread(Body&& body) noexcept {
  if (!DropOnBadAlloc(std::forward<Body>(body))) {
    pageEvents_.NoteDropped();  // what the event had not done yet is lost, its page event too
  }
}

void EngineInstance::onChannelJoined(const char* channel, uid_t uid,
                                     engine::JoinedWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("Channel (%s) joined. uid (%u)", Text(channel), uid);
    {
      pp::AutoLock lock(engineSideMutex_);
      localUid_ = uid;
    }
    if (eventsOn_) {
      callState_.Joined(uid);
      PostEvent({"joined", {EventField::Text("channel", channel), Uid(uid)}});
    }
  });
}

void EngineInstance::onChannelRejoined(const char* channel, uid_t uid,
                                       engine::RejoinedWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("Channel (%s) rejoined. uid (%u)", Text(channel), uid);
    {
      pp::AutoLock lock(engineSideMutex_);
      localUid_ = uid;
    }
    if (eventsOn_) {
      callState_.Rejoined(uid);
      PostEvent({"rejoined", {EventField::Text("channel", channel), Uid(uid)}});
    }
  });
}

void EngineInstance::onWarning(int warn, const char* msg) noexcept {
  OnEngineThread([&] {
    LogWarning("Warning occured: %d, %s", warn, Text(msg));
    if (eventsOn_) {
      PostEvent({"warning", {Int("code", warn), EventField::Text("message", msg)}});
    }
  });
}

void EngineInstance::onError(int err, const char* msg) noexcept {
  OnEngineThread([&] {
    LogError("Error occured: %d, %s", err, Text(msg));
    if (eventsOn_) {
      PostEvent({"error", {Int("code", err), EventField::Text("message", msg)}});
    }
  });
}

void EngineInstance::onAudioVolumeIndication(engine::VolumeInfoArray speakers,
                                             unsigned int speakerNumber, int totalVolume) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onAudioVolumeIndication() called.");
    if (speakers) {
      for (unsigned int i = 0; i < speakerNumber; ++i) {
        LogVerbose("AudioVolumeInfo: uid: (%u). volume: (%u).", speakers[i].uid,
                   speakers[i].volume);
      }
    }
    LogVerbose("TotalVolume: (%d).", totalVolume);
    if (eventsOn_) {
      std::vector<EventField::Record> volumes;
      if (speakers) {
        for (unsigned int i = 0; i < speakerNumber; ++i) {
          volumes.push_back({{"uid", static_cast<double>(speakers[i].uid)},
                             {"volume", static_cast<double>(speakers[i].volume)}});
        }
      }
      PostEvent(
          {"audioVolumeIndication",
           {EventField::Records("speakers", std::move(volumes)), Int("totalVolume", totalVolume)}});
    }
  });
}

void EngineInstance::onLeaveChannel(engine::LeaveChannelStats /*stats*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("RtcEngine::onLeaveChannel() called.");
    if (eventsOn_) {
      uid_t uid;
      {
        pp::AutoLock lock(engineSideMutex_);
        uid = localUid_;
      }
      callState_.Left();
      PostEvent({"left", {Uid(uid)}});
    }
  });
}

void EngineInstance::onAudioDeviceStateChanged(const char* deviceId, int deviceType,
                                               int deviceState) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onAudioDeviceStateChanged() called.");
    LogVerbose("deviceId: (%s). devictType: (%d). deviceState: (%d).", Text(deviceId), deviceType,
               deviceState);
    if (eventsOn_) {
      PostEvent({"audioDeviceStateChanged",
                 {EventField::Text("deviceId", deviceId), Int("deviceType", deviceType),
                  Int("deviceState", deviceState)}});
    }
  });
}

void EngineInstance::onAudioMixingFinished() noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onAudioMixingFinished() called.");
    if (eventsOn_) {
      PostEvent({"audioMixingFinished", {}});
    }
  });
}

void EngineInstance::onVideoDeviceStateChanged(const char* deviceId, int deviceType,
                                               int deviceState) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onVideoDeviceStateChanged() called.");
    LogVerbose("deviceId: (%s). devictType: (%d). deviceState: (%d).", Text(deviceId), deviceType,
               deviceState);
    if (eventsOn_) {
      PostEvent({"videoDeviceStateChanged",
                 {EventField::Text("deviceId", deviceId), Int("deviceType", deviceType),
                  Int("deviceState", deviceState)}});
    }
  });
}

void EngineInstance::onFirstLocalVideoFrame(int width, int height,
                                            engine::FirstLocalVideoWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onFirstLocalVideoFrame() called.");
    LogVerbose("width: (%d). height: (%d).", width, height);
    if (eventsOn_) {
      PostEvent({"firstLocalVideoFrame", {Int("width", width), Int("height", height)}});
    }
  });
}

void EngineInstance::onFirstRemoteVideoDecoded(uid_t uid, int width, int height,
                                               engine::RemoteDecodedWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onFirstRemoteVideoDecoded() called.");
    LogVerbose("uid: (%u). width: (%d). height: (%d).", uid, width, height);
    if (eventsOn_) {
      PostEvent(
          {"firstRemoteVideoDecoded", {Uid(uid), Int("width", width), Int("height", height)}});
    }

    // Read under the lock: once the shutdown has begun no binding is made. The engine stays
    // valid for the whole call, since release(false) waits for this thread.
    engine::IRtcEngine* engine = nullptr;
    bool havePrevious = false;
    uid_t previous = 0;
    {
      pp::AutoLock lock(engineSideMutex_);
      if (shutdownBegun_ || !engine_) {
        return;
      }
      engine = engine_.get();
      if (!boundUids_.empty() && boundUids_.back() != uid) {
        havePrevious = true;
        previous = boundUids_.back();
      }
      // The latest bound user, for the page.
      boundUids_.erase(std::remove(boundUids_.begin(), boundUids_.end(), uid), boundUids_.end());
      boundUids_.push_back(uid);
    }
    if (latestOnly_ && havePrevious) {
      // Unbound first, so that the previous user's renderer is given back before the new one
      // is attached.
      BindRemote(engine, previous, nullptr);
    }
    // Every remote user feeds the one remote area.
    BindRemote(engine, uid, REMOTE_VIEW);
    if (eventsOn_) {
      callState_.Drawn(uid);
      PostEvent({"remoteVideoDrawn", {Uid(uid)}});
    }
  });
}

void EngineInstance::BindRemote(engine::IRtcEngine* engine, uid_t uid, engine::View view) {
  const engine::RenderCanvas canvas = {view, CANVAS_RENDER_MODE, uid, 0};
  CheckStatus(engine->setupRemoteVideo(&canvas), "engine_->setupRemoteVideo(canvas)",
              "setupRemoteVideo");
}

void EngineInstance::onVideoSizeChanged(uid_t uid, int width, int height,
                                        engine::SizeChangedWord rotation) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onVideoSizeChanged() called.");
    LogVerbose("uid: (%u). width: (%d). height: (%d).", uid, width, height);
    if (eventsOn_) {
      PostEvent(
          {"videoSizeChanged",
           {Uid(uid), Int("width", width), Int("height", height), Int("rotation", rotation)}});
    }
  });
}

void EngineInstance::onFirstRemoteVideoFrame(uid_t uid, int width, int height,
                                             engine::FirstRemoteVideoWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onFirstRemoteVideoFrame() called.");
    LogVerbose("uid: (%u). width: (%d). height: (%d).", uid, width, height);
    if (eventsOn_) {
      PostEvent({"firstRemoteVideoFrame", {Uid(uid), Int("width", width), Int("height", height)}});
    }
  });
}

void EngineInstance::onUserJoined(uid_t uid, engine::UserJoinedWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("User joined: (%u).", uid);
    {
      pp::AutoLock lock(engineSideMutex_);
      if (!shutdownBegun_) {
        remoteUids_.push_back(uid);
      }
    }
    if (eventsOn_) {
      callState_.UserJoined(uid);
      PostEvent({"userJoined", {Uid(uid)}});
    }
  });
}

void EngineInstance::onUserOffline(uid_t uid, engine::UserOfflineWord reason) noexcept {
  OnEngineThread([&] {
    LogVerbose("User offline: (%u).", uid);
    // The user's binding is left as it is: the engine gives the renderer back itself.
    bool wasLatest = false;
    bool haveNext = false;
    uid_t next = 0;
    engine::IRtcEngine* engine = nullptr;
    std::shared_ptr<VideoRenderer> renderer;
    {
      pp::AutoLock lock(engineSideMutex_);
      if (!shutdownBegun_) {
        engine = engine_.get();
        renderer = renderer_;
        remoteUids_.remove(uid);
        wasLatest = !boundUids_.empty() && boundUids_.back() == uid;
        boundUids_.erase(std::remove(boundUids_.begin(), boundUids_.end(), uid), boundUids_.end());
        if (wasLatest && !boundUids_.empty()) {
          haveNext = true;
          next = boundUids_.back();
        }
      }
    }
    if (latestOnly_ && wasLatest) {
      if (haveNext && engine) {
        BindRemote(engine, next, REMOTE_VIEW);
      } else if (!haveNext && renderer) {
        renderer->ClearStream(REMOTE_STREAM);
      }
    }
    if (!eventsOn_) {
      return;
    }
    callState_.UserOffline(uid);
    PostEvent({"userOffline", {Uid(uid), Int("reason", reason)}});
    if (wasLatest) {
      callState_.Drawn(haveNext ? std::optional<uid_t>(next) : std::nullopt);
      PostEvent({"remoteVideoDrawn", {UidOrNull(haveNext, next)}});
    }
  });
}

void EngineInstance::onUserMuteAudio(uid_t uid, bool muted) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onUserMuteAudio() called. user: (%u). flag: (%d).", uid,
               Flag(muted));
    if (eventsOn_) {
      PostEvent({"userMuteAudio", {Uid(uid), EventField::Bool("muted", muted)}});
    }
  });
}

void EngineInstance::onUserMuteVideo(uid_t uid, bool muted) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onUserMuteVideo() called. user: (%u). flag: (%d).", uid,
               Flag(muted));
    if (eventsOn_) {
      PostEvent({"userMuteVideo", {Uid(uid), EventField::Bool("muted", muted)}});
    }
  });
}

void EngineInstance::onUserEnableVideo(uid_t uid, bool enabled) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onUserEnableVideo() called. user: (%u). flag: (%d).", uid,
               Flag(enabled));
    if (eventsOn_) {
      PostEvent({"userEnableVideo", {Uid(uid), EventField::Bool("enabled", enabled)}});
    }
  });
}

void EngineInstance::onCameraReady() noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onCameraReady() called.");
    if (eventsOn_) {
      PostEvent({"cameraReady", {}});
    }
  });
}

void EngineInstance::onVideoStopped() noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onVideoStopped() called.");
    if (eventsOn_) {
      PostEvent({"videoStopped", {}});
    }
  });
}

void EngineInstance::onConnectionLost() noexcept {
  OnEngineThread([&] {
    LogWarning("Connection Lost.");
    if (eventsOn_) {
      callState_.Lost();
      PostEvent({"connectionLost", {}});
    }
  });
}

void EngineInstance::onConnectionInterrupted() noexcept {
  OnEngineThread([&] {
    LogWarning("Connection Interrupted.");
    if (eventsOn_) {
      callState_.Interrupted();
      PostEvent({"connectionInterrupted", {}});
    }
  });
}

void EngineInstance::onRefreshRecordingServiceStatus(int status) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onRefreshRecordingServiceStatus() called: (%d)", status);
    if (eventsOn_) {
      PostEvent({"refreshRecordingServiceStatus", {Int("status", status)}});
    }
  });
}

void EngineInstance::onDataChannelError(engine::DataChannelWord0 uid,
                                        engine::DataChannelWord1 streamId, int code,
                                        engine::DataChannelWord3 /*missed*/,
                                        engine::DataChannelWord4 /*cached*/) noexcept {
  OnEngineThread([&] {
    LogError("Data Channel Error: %d.", code);
    if (eventsOn_) {
      PostEvent({"dataChannelError", {Uid(uid), Int("streamId", streamId), Int("code", code)}});
    }
  });
}

void EngineInstance::onMediaEngineLoadSuccess() noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onMediaEngineLoadSuccess() called.");
    if (eventsOn_) {
      PostEvent({"mediaEngineLoadSuccess", {}});
    }
  });
}

void EngineInstance::onMediaEngineStartCallSuccess() noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onMediaEngineStartCallSuccess() called.");
    if (eventsOn_) {
      PostEvent({"mediaEngineStartCallSuccess", {}});
    }
  });
}

void EngineInstance::onRequestChannelKey() noexcept {
  OnEngineThread([&] {
    // No new key is given: the channel is joined without one.
    LogVerbose("EngineInstance::onRequestChannelKey() called.");
    if (eventsOn_) {
      PostEvent({"requestChannelKey", {}});
    }
  });
}

void EngineInstance::onFirstLocalAudioFrame(engine::FirstLocalAudioWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onFirstLocalAudioFrame() called.");
    if (eventsOn_) {
      PostEvent({"firstLocalAudioFrame", {}});
    }
  });
}

void EngineInstance::onFirstRemoteAudioFrame(uid_t uid,
                                             engine::FirstRemoteAudioWord /*elapsed*/) noexcept {
  OnEngineThread([&] {
    LogVerbose("EngineInstance::onFirstRemoteAudioFrame() from (%u)", uid);
    if (eventsOn_) {
      PostEvent({"firstRemoteAudioFrame", {Uid(uid)}});
    }
  });
}

}  // namespace corvale
