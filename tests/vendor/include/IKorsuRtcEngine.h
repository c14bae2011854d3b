// A stand-in for the engine vendor's header, as a vendor would write it from the engine's
// interface: its own names for everything the interface leaves open, interfaces without
// virtual destructors but the event handler's, default event bodies with named parameters,
// markers as macros. The operations the module uses stand in the interface's order; the
// unused slots between them are as many as the simulated engine has, so a module built on this
// header runs against it. Built with -DWRENFEATHER_ENGINE_HEADER by ./run test (vendor_check).
#ifndef I_KORSU_RTC_ENGINE_H
#define I_KORSU_RTC_ENGINE_H

#include <stddef.h>

#if defined(_WIN32)
#define KORSU_RTC_API __declspec(dllimport)
#else
#define KORSU_RTC_API __attribute__((visibility("default")))
#endif

#define KORSU_DEVICE_TEXT_BYTES 512

// Where a stream is shown: the engine hands the handle back with each renderer request.
#define LOCAL_VIEW ((korsu::rtc::view_handle)-1)
#define REMOTE_VIEW ((korsu::rtc::view_handle)-2)

namespace korsu {
namespace media {
class IExternalVideoRenderFactory;
}

namespace rtc {

typedef unsigned int user_id;
typedef void* view_handle;

enum INTERFACE_IDENTIFIER {
  IID_AUDIO_DEVICE_MANAGER = 1,
  IID_VIDEO_DEVICE_MANAGER = 2,
  IID_RTC_ENGINE_PARAMETER = 3,
  IID_MEDIA_ENGINE = 4,
};

enum USER_OFFLINE_REASON_TYPE {
  USER_OFFLINE_QUIT = 0,
  USER_OFFLINE_DROPPED = 1,
};

struct AudioVolumeInfo {
  user_id uid;
  unsigned int volume;
};

struct ChannelStatistics {
  unsigned int duration;
  unsigned int txBytes;
  unsigned int rxBytes;
  unsigned int userCount;
};

class IRtcEngineEventHandler {
 public:
  virtual ~IRtcEngineEventHandler() {}

  virtual void onChannelJoined(const char* channel, user_id uid, int elapsed) {}
  virtual void onChannelRejoined(const char* channel, user_id uid, int elapsed) {}
  virtual void onWarning(int warn, const char* msg) {}
  virtual void onError(int err, const char* msg) {}
  virtual void onAudioTransportQuality(user_id uid, int quality, int delay, int lost) {}
  virtual void onAudioVolumeIndication(AudioVolumeInfo* speakers, unsigned int speakerNumber,
                                       int totalVolume) {}
  virtual void onLeaveChannel(const ChannelStatistics* stat) {}
  virtual void onChannelStatistics(const ChannelStatistics* stat) {}
  virtual void onAudioDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {}
  virtual void onAudioMixingFinished() {}
  virtual void onVideoDeviceStateChanged(const char* deviceId, int deviceType, int deviceState) {}
  virtual void onLinkQuality(user_id uid, int upQuality, int downQuality) {}
  virtual void onProbeQuality(int quality) {}
  virtual void onFirstLocalVideoFrame(int width, int height, int elapsed) {}
  virtual void onFirstRemoteVideoDecoded(user_id uid, int width, int height, int elapsed) {}
  virtual void onVideoSizeChanged(user_id uid, int width, int height, int rotation) {}
  virtual void onFirstRemoteVideoFrame(user_id uid, int width, int height, int elapsed) {}
  virtual void onUserJoined(user_id uid, int elapsed) {}
  virtual void onUserOffline(user_id uid, USER_OFFLINE_REASON_TYPE reason) {}
  virtual void onUserMuteAudio(user_id uid, bool muted) {}
  virtual void onUserMuteVideo(user_id uid, bool muted) {}
  virtual void onUserEnableVideo(user_id uid, bool enabled) {}
  virtual void onMethodResult(const char* method, int result) {}
  virtual void onLocalVideoReport(const void* report) {}
  virtual void onRemoteVideoReport(const void* report) {}
  virtual void onCameraReady() {}
  virtual void onVideoStopped() {}
  virtual void onConnectionLost() {}
  virtual void onConnectionInterrupted() {}
  virtual void onRefreshRecordingServiceStatus(int status) {}
  virtual void onStreamData(user_id uid, int streamId, const char* data, size_t length) {}
  virtual void onDataChannelError(user_id uid, int streamId, int code, int missed, int cached) {}
  virtual void onMediaEngineLoadSuccess() {}
  virtual void onMediaEngineStartCallSuccess() {}
  virtual void onRequestChannelKey() {}
  virtual void onFirstLocalAudioFrame(int elapsed) {}
  virtual void onFirstRemoteAudioFrame(user_id uid, int elapsed) {}
};

struct EngineInitContext {
  IRtcEngineEventHandler* eventHandler;
  const char* appId;
};

struct RenderCanvas {
  view_handle view;
  int renderMode;
  user_id uid;
  void* reserved;
};

class IDeviceList {
 public:
  virtual int getCount() = 0;
  virtual int getDevice(int index, char deviceName[KORSU_DEVICE_TEXT_BYTES],
                        char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual int selectDevice(const char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual void release() = 0;
};

class IAudioDeviceControl {
 public:
  virtual IDeviceList* enumeratePlaybackDevices() = 0;
  virtual IDeviceList* enumerateRecordingDevices() = 0;
  virtual int setPlaybackDevice(const char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual int getPlaybackDevice(char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual int setPlaybackDeviceVolume(int volume) = 0;
  virtual int getPlaybackDeviceVolume(int* volume) = 0;
  virtual int setRecordingDevice(const char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual int getRecordingDevice(char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual int setRecordingDeviceVolume(int volume) = 0;
  virtual int getRecordingDeviceVolume(int* volume) = 0;
  virtual int beginPlaybackTest(const char* audioFileName) = 0;
  virtual int endPlaybackTest() = 0;
  virtual int beginRecordingTest(int reportInterval) = 0;
  virtual int endRecordingTest() = 0;
  virtual void release() = 0;
};

class IVideoDeviceControl {
 public:
  virtual IDeviceList* enumerateVideoDevices() = 0;
  virtual int setVideoDevice(const char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual int getVideoDevice(char deviceId[KORSU_DEVICE_TEXT_BYTES]) = 0;
  virtual int beginCaptureTest(view_handle view) = 0;
  virtual int endCaptureTest() = 0;
  virtual void release() = 0;
};

class IMediaEngine {
 public:
  virtual void release() = 0;
  virtual int useExternalSource(bool enable) = 0;
  virtual int pushExternalFrame(void* frame) = 0;
  virtual int registerVideoRenderFactory(media::IExternalVideoRenderFactory* factory) = 0;
};

class IRtcEngine {
 public:
  virtual void release(bool sync) = 0;
  virtual int initialize(EngineInitContext* context) = 0;
  virtual int queryBuildNumber(int* build) = 0;
  virtual int acquireInterface(INTERFACE_IDENTIFIER iid, void** inter) = 0;
  virtual int joinChannel(const char* channelKey, const char* channelName, const char* info,
                          user_id uid) = 0;
  virtual int leaveChannel() = 0;
  virtual int updateChannelKey(const char* channelKey) = 0;
  virtual int enableVideo() = 0;
  virtual int turnVideoOff() = 0;
  virtual int startPreview() = 0;
  virtual int stopPreview() = 0;
  virtual int setVideoProfile(int profile, bool swapWidthAndHeight) = 0;
  virtual int setupRemoteVideo(const RenderCanvas* canvas) = 0;
  virtual int setupLocalVideo(const RenderCanvas* canvas) = 0;
  virtual int setEncryptionMode(const char* encryptionMode) = 0;
  virtual int setEncryptionSecret(const char* secret) = 0;
};

}  // namespace rtc

namespace media {

class IVideoFrame {
 public:
  virtual void release() = 0;
  virtual unsigned char* buffer(int plane) = 0;
  virtual int copyFrame(IVideoFrame** dest_frame) = 0;
  virtual int allocated_size(int plane) const = 0;
  virtual long long render_time_ms() const = 0;
  virtual int stride(int plane) const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

class IRenderAreaObserver {
 public:
  virtual void sizeChanged(int width, int height) = 0;
};

struct VideoRenderContext {
  IRenderAreaObserver* sizeObserver;
  void* view;
  int renderMode;
  rtc::user_id uid;
  unsigned char engineData[16];
};

class IExternalVideoRender {
 public:
  virtual void release() = 0;
  virtual int attach() = 0;
  virtual int deliverFrame(IVideoFrame* videoFrame, int rotation, bool mirrored) = 0;
};

class IExternalVideoRenderFactory {
 public:
  virtual IExternalVideoRender* createRenderInstance(VideoRenderContext& context) = 0;
};

}  // namespace media
}  // namespace korsu

extern "C" KORSU_RTC_API korsu::rtc::IRtcEngine* createRtcEngine();
extern "C" KORSU_RTC_API const char* getErrorDescription(int code);

#endif  // I_KORSU_RTC_ENGINE_H
