/* The one list of the events of IRtcEngineEventHandler, in the interface's order. Each row
 * gives the event's number (its index across the Windows bridge, bridge.h), its name, its
 * parameters and the names of its arguments:
 *
 *   X(number, name, (parameters), (arguments))
 *
 * The names are the ones korsurtc_inject_event takes (control.h). It is plain macro text, read
 * by C++ files built by different compilers: the Microsoft-ABI layer
 * (windows/layer/engine_layer.cc, freestanding), the mingw core's side of the bridge
 * (windows/core_bridge.cc), the control interface's event injection (src/event_calls.cc) and
 * the engine tests' recording handler. Each expands it where the engine's types (uid_t,
 * RtcStats, ...) are in scope. Adding an event is a row here and its declaration in
 * engine/include/engine/event_handler.h; an injected event whose arguments are not one value
 * each also needs an invoker of its own in src/event_calls.cc. */
#ifndef KORSURTC_EVENT_TABLE_H_
#define KORSURTC_EVENT_TABLE_H_

/* clang-format off */
#define KORSURTC_EVENTS(X) \
  X(0, onChannelJoined, (const char* channel, uid_t uid, int elapsed), (channel, uid, elapsed)) \
  X(1, onChannelRejoined, (const char* channel, uid_t uid, int elapsed), (channel, uid, elapsed)) \
  X(2, onWarning, (int warn, const char* msg), (warn, msg)) \
  X(3, onError, (int err, const char* msg), (err, msg)) \
  X(4, onAudioQuality, (uid_t uid, int quality, int delay, int lost), (uid, quality, delay, lost)) \
  X(5, onAudioVolumeIndication, \
    (const AudioVolumeInfo* speakers, unsigned int speakerNumber, int totalVolume), \
    (speakers, speakerNumber, totalVolume)) \
  X(6, onLeaveChannel, (const RtcStats* stats), (stats)) \
  X(7, onRtcStats, (const RtcStats* stats), (stats)) \
  X(8, onAudioDeviceStateChanged, (const char* deviceId, int deviceType, int deviceState), \
    (deviceId, deviceType, deviceState)) \
  X(9, onAudioMixingFinished, (), ()) \
  X(10, onVideoDeviceStateChanged, (const char* deviceId, int deviceType, int deviceState), \
    (deviceId, deviceType, deviceState)) \
  X(11, onNetworkQuality, (uid_t uid, int txQuality, int rxQuality), (uid, txQuality, rxQuality)) \
  X(12, onLastmileQuality, (int quality), (quality)) \
  X(13, onFirstLocalVideoFrame, (int width, int height, int elapsed), (width, height, elapsed)) \
  X(14, onFirstRemoteVideoDecoded, (uid_t uid, int width, int height, int elapsed), \
    (uid, width, height, elapsed)) \
  X(15, onVideoSizeChanged, (uid_t uid, int width, int height, int rotation), \
    (uid, width, height, rotation)) \
  X(16, onFirstRemoteVideoFrame, (uid_t uid, int width, int height, int elapsed), \
    (uid, width, height, elapsed)) \
  X(17, onUserJoined, (uid_t uid, int elapsed), (uid, elapsed)) \
  X(18, onUserOffline, (uid_t uid, int reason), (uid, reason)) \
  X(19, onUserMuteAudio, (uid_t uid, bool muted), (uid, muted)) \
  X(20, onUserMuteVideo, (uid_t uid, bool muted), (uid, muted)) \
  X(21, onUserEnableVideo, (uid_t uid, bool enabled), (uid, enabled)) \
  X(22, onApiCallExecuted, (const char* api, int error), (api, error)) \
  X(23, onLocalVideoStats, (const LocalVideoStats* stats), (stats)) \
  X(24, onRemoteVideoStats, (const RemoteVideoStats* stats), (stats)) \
  X(25, onCameraReady, (), ()) \
  X(26, onVideoStopped, (), ()) \
  X(27, onConnectionLost, (), ()) \
  X(28, onConnectionInterrupted, (), ()) \
  X(29, onRefreshRecordingServiceStatus, (int status), (status)) \
  X(30, onStreamMessage, (uid_t uid, int streamId, const char* data, size_t length), \
    (uid, streamId, data, length)) \
  X(31, onDataChannelError, (uid_t uid, int streamId, int code, int missed, int cached), \
    (uid, streamId, code, missed, cached)) \
  X(32, onMediaEngineLoadSuccess, (), ()) \
  X(33, onMediaEngineStartCallSuccess, (), ()) \
  X(34, onRequestChannelKey, (), ()) \
  X(35, onFirstLocalAudioFrame, (int elapsed), (elapsed)) \
  X(36, onFirstRemoteAudioFrame, (uid_t uid, int elapsed), (uid, elapsed))
/* clang-format on */

/* The most arguments an event has: the number of words the bridge carries for one. */
#define KORSURTC_EVENT_MAX_ARGS 5

#endif /* KORSURTC_EVENT_TABLE_H_ */
