#include "event_calls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <korsurtc/control.h>

namespace korsurtc {

namespace {

using korsu::rtc::AudioVolumeInfo;
using korsu::rtc::IRtcEngineEventHandler;
using korsu::rtc::LocalVideoStats;
using korsu::rtc::RemoteVideoStats;
using korsu::rtc::RtcStats;
using korsu::rtc::uid_t;

// The injected arguments, read in the event's order; missing values are 0 and "".
// While checking (before the call is queued), each value is checked against the argument it
// becomes, and the first one that it cannot be is kept as the reason for refusing the call.
class EventArgs {
 public:
  EventArgs(std::vector<int64_t> ints, std::vector<std::optional<std::string>> strings)
      : ints_(std::move(ints)), strings_(std::move(strings)) {}

  // Any argument is one word: a value outside both int and unsigned cannot be passed.
  int64_t next() { return word(INT32_MIN, UINT32_MAX, "a word"); }
  int integer() { return static_cast<int>(word(INT32_MIN, INT32_MAX, "an int")); }
  uid_t uid() { return static_cast<uid_t>(word(0, UINT32_MAX, "an unsigned int")); }
  bool flag() { return next() != 0; }
  const char* text() {
    if (nextString_ >= strings_.size()) return "";
    const std::optional<std::string>& value = strings_[nextString_++];
    return value ? value->c_str() : nullptr;
  }
  size_t intCount() const { return ints_.size(); }
  void rewind() { nextInt_ = nextString_ = 0; }

  void startChecking() { checking_ = true; }
  void refuse(const std::string& why) {
    if (checking_ && problem_.empty()) problem_ = why;
  }
  const std::string& problem() const { return problem_; }

 private:
  int64_t word(int64_t low, int64_t high, const char* type) {
    if (nextInt_ >= ints_.size()) return 0;
    const int64_t value = ints_[nextInt_++];
    if (value < low || value > high) {
      refuse("ints[" + std::to_string(nextInt_ - 1) + "] = " + std::to_string(value) +
             " does not fit " + type + " argument (" + std::to_string(low) + " to " +
             std::to_string(high) + ")");
    }
    return value;
  }

  std::vector<int64_t> ints_;
  std::vector<std::optional<std::string>> strings_;
  size_t nextInt_ = 0;
  size_t nextString_ = 0;
  bool checking_ = false;
  std::string problem_;
};

// Takes every event with the interface's empty bodies: a dry run of an invoker checks its
// arguments without calling anyone.
class CheckingHandler final : public IRtcEngineEventHandler {};

using Invoker = void (*)(IRtcEngineEventHandler&, EventArgs&);

// Arguments are read into locals first: the order of evaluation of call arguments is unspecified.
const std::map<std::string, Invoker>& invokers() {
  static const std::map<std::string, Invoker> table = {
      {"onChannelJoined",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const char* channel = a.text();
         const uid_t uid = a.uid();
         const int elapsed = a.integer();
         h.onChannelJoined(channel, uid, elapsed);
       }},
      {"onChannelRejoined",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const char* channel = a.text();
         const uid_t uid = a.uid();
         const int elapsed = a.integer();
         h.onChannelRejoined(channel, uid, elapsed);
       }},
      {"onWarning",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const int code = a.integer();
         h.onWarning(code, a.text());
       }},
      {"onError",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const int code = a.integer();
         h.onError(code, a.text());
       }},
      {"onAudioQuality",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int quality = a.integer();
         const int delay = a.integer();
         const int lost = a.integer();
         h.onAudioQuality(uid, quality, delay, lost);
       }},
      {"onAudioVolumeIndication",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const unsigned count = a.uid();
         const int total = a.integer();
         const size_t pairs = a.intCount() > 2 ? (a.intCount() - 2) / 2 : 0;
         if (pairs == 0) {
           h.onAudioVolumeIndication(nullptr, count, total);
           return;
         }
         if (count > KORSURTC_MAX_SPEAKERS || pairs > KORSURTC_MAX_SPEAKERS) {
           a.refuse("at most " + std::to_string(KORSURTC_MAX_SPEAKERS) +
                    " speakers (speakerNumber " + std::to_string(count) + ", " +
                    std::to_string(pairs) + " given)");
           return;
         }
         // As long as the count the handler is told, or longer: it reads only what exists.
         std::vector<AudioVolumeInfo> speakers(std::max<size_t>(pairs, count),
                                               AudioVolumeInfo{0, 0});
         for (size_t i = 0; i < pairs; ++i) {
           speakers[i].uid = a.uid();
           speakers[i].volume = a.uid();
         }
         h.onAudioVolumeIndication(speakers.data(), count, total);
       }},
      {"onLeaveChannel",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         RtcStats stats;
         stats.duration = static_cast<unsigned>(a.next());
         stats.txBytes = static_cast<unsigned>(a.next());
         stats.rxBytes = static_cast<unsigned>(a.next());
         stats.users = static_cast<unsigned>(a.next());
         h.onLeaveChannel(&stats);
       }},
      {"onRtcStats",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         RtcStats stats;
         stats.duration = static_cast<unsigned>(a.next());
         stats.txBytes = static_cast<unsigned>(a.next());
         stats.rxBytes = static_cast<unsigned>(a.next());
         stats.users = static_cast<unsigned>(a.next());
         h.onRtcStats(&stats);
       }},
      {"onAudioDeviceStateChanged",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const char* id = a.text();
         const int type = a.integer();
         const int state = a.integer();
         h.onAudioDeviceStateChanged(id, type, state);
       }},
      {"onAudioMixingFinished",
       [](IRtcEngineEventHandler& h, EventArgs&) { h.onAudioMixingFinished(); }},
      {"onVideoDeviceStateChanged",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const char* id = a.text();
         const int type = a.integer();
         const int state = a.integer();
         h.onVideoDeviceStateChanged(id, type, state);
       }},
      {"onNetworkQuality",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int tx = a.integer();
         const int rx = a.integer();
         h.onNetworkQuality(uid, tx, rx);
       }},
      {"onLastmileQuality",
       [](IRtcEngineEventHandler& h, EventArgs& a) { h.onLastmileQuality(a.integer()); }},
      {"onFirstLocalVideoFrame",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const int width = a.integer();
         const int height = a.integer();
         const int elapsed = a.integer();
         h.onFirstLocalVideoFrame(width, height, elapsed);
       }},
      {"onFirstRemoteVideoDecoded",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int width = a.integer();
         const int height = a.integer();
         const int elapsed = a.integer();
         h.onFirstRemoteVideoDecoded(uid, width, height, elapsed);
       }},
      {"onVideoSizeChanged",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int width = a.integer();
         const int height = a.integer();
         const int rotation = a.integer();
         h.onVideoSizeChanged(uid, width, height, rotation);
       }},
      {"onFirstRemoteVideoFrame",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int width = a.integer();
         const int height = a.integer();
         const int elapsed = a.integer();
         h.onFirstRemoteVideoFrame(uid, width, height, elapsed);
       }},
      {"onUserJoined",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int elapsed = a.integer();
         h.onUserJoined(uid, elapsed);
       }},
      {"onUserOffline",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int reason = a.integer();
         h.onUserOffline(uid, reason);
       }},
      {"onUserMuteAudio",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const bool muted = a.flag();
         h.onUserMuteAudio(uid, muted);
       }},
      {"onUserMuteVideo",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const bool muted = a.flag();
         h.onUserMuteVideo(uid, muted);
       }},
      {"onUserEnableVideo",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const bool enabled = a.flag();
         h.onUserEnableVideo(uid, enabled);
       }},
      {"onApiCallExecuted",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const char* api = a.text();
         const int error = a.integer();
         h.onApiCallExecuted(api, error);
       }},
      {"onLocalVideoStats",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         LocalVideoStats stats;
         stats.sentBitrate = a.integer();
         stats.sentFrameRate = a.integer();
         h.onLocalVideoStats(&stats);
       }},
      {"onRemoteVideoStats",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         RemoteVideoStats stats;
         stats.uid = a.uid();
         stats.delay = a.integer();
         stats.width = a.integer();
         stats.height = a.integer();
         stats.receivedBitrate = a.integer();
         stats.receivedFrameRate = a.integer();
         h.onRemoteVideoStats(&stats);
       }},
      {"onCameraReady", [](IRtcEngineEventHandler& h, EventArgs&) { h.onCameraReady(); }},
      {"onVideoStopped", [](IRtcEngineEventHandler& h, EventArgs&) { h.onVideoStopped(); }},
      {"onConnectionLost", [](IRtcEngineEventHandler& h, EventArgs&) { h.onConnectionLost(); }},
      {"onConnectionInterrupted",
       [](IRtcEngineEventHandler& h, EventArgs&) { h.onConnectionInterrupted(); }},
      {"onRefreshRecordingServiceStatus",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         h.onRefreshRecordingServiceStatus(a.integer());
       }},
      {"onStreamMessage",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int streamId = a.integer();
         const char* data = a.text();
         const bool lengthGiven = a.intCount() >= 3;
         const size_t length =
             lengthGiven ? static_cast<size_t>(a.uid()) : (data == nullptr ? 0 : std::strlen(data));
         if (length > (data == nullptr ? 0 : std::strlen(data))) {
           a.refuse("length " + std::to_string(length) + " is longer than the data");
           return;
         }
         h.onStreamMessage(uid, streamId, data, length);
       }},
      {"onDataChannelError",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int streamId = a.integer();
         const int code = a.integer();
         const int missed = a.integer();
         const int cached = a.integer();
         h.onDataChannelError(uid, streamId, code, missed, cached);
       }},
      {"onMediaEngineLoadSuccess",
       [](IRtcEngineEventHandler& h, EventArgs&) { h.onMediaEngineLoadSuccess(); }},
      {"onMediaEngineStartCallSuccess",
       [](IRtcEngineEventHandler& h, EventArgs&) { h.onMediaEngineStartCallSuccess(); }},
      {"onRequestChannelKey",
       [](IRtcEngineEventHandler& h, EventArgs&) { h.onRequestChannelKey(); }},
      {"onFirstLocalAudioFrame",
       [](IRtcEngineEventHandler& h, EventArgs& a) { h.onFirstLocalAudioFrame(a.integer()); }},
      {"onFirstRemoteAudioFrame",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int elapsed = a.integer();
         h.onFirstRemoteAudioFrame(uid, elapsed);
       }},
  };
  return table;
}

}  // namespace

int makeEventCall(const std::string& name, const int64_t* ints, int intCount,
                  const char* const* strings, int stringCount, EventCall* out, std::string* why) {
  auto found = invokers().find(name);
  if (found == invokers().end()) {
    *why = "no event named \"" + name + "\"";
    return KORSURTC_ERR_UNKNOWN_EVENT;
  }
  std::vector<int64_t> intArgs;
  for (int i = 0; ints != nullptr && i < intCount; ++i) intArgs.push_back(ints[i]);
  std::vector<std::optional<std::string>> stringArgs;
  for (int i = 0; strings != nullptr && i < stringCount; ++i) {
    stringArgs.push_back(strings[i] == nullptr ? std::optional<std::string>()
                                               : std::optional<std::string>(strings[i]));
  }
  auto args = std::make_shared<EventArgs>(std::move(intArgs), std::move(stringArgs));
  const Invoker invoke = found->second;
  {
    EventArgs checked = *args;
    checked.startChecking();
    CheckingHandler nobody;
    invoke(nobody, checked);
    if (!checked.problem().empty()) {
      *why = name + ": " + checked.problem();
      return KORSURTC_ERR_INVALID_ARGUMENT;
    }
  }
  *out = [invoke, args](IRtcEngineEventHandler& handler) {
    args->rewind();
    invoke(handler, *args);
  };
  return KORSURTC_OK;
}

}  // namespace korsurtc
