// The engine's device controls and device lists over the DeviceBoard. Each acquisition is a
// fresh object that ends with its release(); every call is logged and obeys the fault knobs.
// Objects do not refer to their engine, so a control outliving it stays safe. Any thread.
#ifndef KORSURTC_SRC_DEVICE_CONTROLS_H_
#define KORSURTC_SRC_DEVICE_CONTROLS_H_

#include <vector>

#include "device_board.h"
#include "engine/device_control.h"

namespace korsurtc {

using korsu::rtc::MAX_DEVICE_ID_LENGTH;

// A snapshot of one kind's list, taken by the enumerate call.
class DeviceList final : public korsu::rtc::IDeviceList {
 public:
  DeviceList(int engine, int kind, std::vector<Device> devices, int behaviour);
  ~DeviceList();
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  int getCount() override;
  int getDevice(int index, char name[MAX_DEVICE_ID_LENGTH],
                char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  void release() override;

 private:
  const int engine_;
  const int kind_;
  const std::vector<Device> devices_;
  const int behaviour_;  // KORSURTC_LIST_* when the list was made
};

class AudioDeviceControl final : public korsu::rtc::IAudioDeviceControl {
 public:
  explicit AudioDeviceControl(int engine);
  ~AudioDeviceControl();
  AudioDeviceControl(const AudioDeviceControl&) = delete;
  AudioDeviceControl& operator=(const AudioDeviceControl&) = delete;

  korsu::rtc::IDeviceList* enumeratePlaybackDevices() override;
  korsu::rtc::IDeviceList* enumerateRecordingDevices() override;
  int setPlaybackDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  int getPlaybackDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  int setPlaybackDeviceVolume(int volume) override;
  int getPlaybackDeviceVolume(int* volume) override;
  int setRecordingDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  int getRecordingDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  int setRecordingDeviceVolume(int volume) override;
  int getRecordingDeviceVolume(int* volume) override;
  int startPlaybackDeviceTest(const char* testAudioFilePath) override;
  int stopPlaybackDeviceTest() override;
  int startRecordingDeviceTest(int indicationInterval) override;
  int stopRecordingDeviceTest() override;
  void release() override;

 private:
  const int engine_;
};

class VideoDeviceControl final : public korsu::rtc::IVideoDeviceControl {
 public:
  explicit VideoDeviceControl(int engine);
  ~VideoDeviceControl();
  VideoDeviceControl(const VideoDeviceControl&) = delete;
  VideoDeviceControl& operator=(const VideoDeviceControl&) = delete;

  korsu::rtc::IDeviceList* enumerateVideoDevices() override;
  int setVideoDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  int getVideoDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) override;
  int startDeviceTest(void* view) override;
  int stopDeviceTest() override;
  void release() override;

 private:
  const int engine_;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_DEVICE_CONTROLS_H_
