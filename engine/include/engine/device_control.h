// The engine's device controls, acquired per operation through IRtcEngine::acquireInterface.
// Texts are NUL-terminated in 512-byte buffers. 0 means success.
#ifndef WF_ENGINE_DEVICE_CONTROL_H_
#define WF_ENGINE_DEVICE_CONTROL_H_

#if defined(WF_ENGINE_VENDOR_HEADER)
// Built with the engine vendor's own header (WRENFEATHER_ENGINE_HEADER, see docs/windows-build.md):
// it declares everything of this file.
#include WF_ENGINE_VENDOR_HEADER
#else

namespace korsu {
namespace rtc {

enum { MAX_DEVICE_ID_LENGTH = 512 };

class IDeviceList {
 public:
  virtual int getCount() = 0;
  // Fills name and deviceId for index 0 .. getCount() - 1.
  virtual int getDevice(int index, char name[MAX_DEVICE_ID_LENGTH],
                        char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual void release() = 0;

 protected:
  ~IDeviceList() = default;
};

class IAudioDeviceControl {
 public:
  virtual IDeviceList* enumeratePlaybackDevices() = 0;  // null when there is nothing to list
  virtual IDeviceList* enumerateRecordingDevices() = 0;
  virtual int setPlaybackDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int getPlaybackDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int setPlaybackDeviceVolume(int volume) = 0;  // 0 to 255
  virtual int getPlaybackDeviceVolume(int* volume) = 0;
  virtual int setRecordingDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int getRecordingDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int setRecordingDeviceVolume(int volume) = 0;
  virtual int getRecordingDeviceVolume(int* volume) = 0;
  virtual int startPlaybackDeviceTest(const char* testAudioFilePath) = 0;
  virtual int stopPlaybackDeviceTest() = 0;
  virtual int startRecordingDeviceTest(int indicationInterval) = 0;
  virtual int stopRecordingDeviceTest() = 0;
  virtual void release() = 0;

 protected:
  ~IAudioDeviceControl() = default;
};

class IVideoDeviceControl {
 public:
  virtual IDeviceList* enumerateVideoDevices() = 0;
  virtual int setVideoDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int getVideoDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) = 0;
  virtual int startDeviceTest(void* view) = 0;
  virtual int stopDeviceTest() = 0;
  virtual void release() = 0;

 protected:
  ~IVideoDeviceControl() = default;
};

}  // namespace rtc
}  // namespace korsu

#endif  // WF_ENGINE_VENDOR_HEADER

#endif  // WF_ENGINE_DEVICE_CONTROL_H_
