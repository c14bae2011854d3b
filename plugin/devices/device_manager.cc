#include "devices/device_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/scoped_interface.h"

namespace corvale {
namespace {

using korsu::rtc::IAudioDeviceControl;
using korsu::rtc::IDeviceList;
using korsu::rtc::IRtcEngine;
using korsu::rtc::IVideoDeviceControl;

constexpr std::size_t kTextSize = korsu::rtc::MAX_DEVICE_ID_LENGTH;  // 512

// The engine's text: up to the first NUL, never beyond the buffer.
std::string BufferText(const char (&buffer)[kTextSize]) {
  return std::string(buffer, std::find(buffer, buffer + kTextSize, '\0'));
}

// A string value of a device entry; empty for anything else.
std::string EntryText(const pp::VarDictionary& entry, const char* key) {
  const pp::Var value = entry.Get(key);
  return value.is_string() ? value.AsString() : std::string();
}

ScopedInterface<IAudioDeviceControl> AudioControl(IRtcEngine* engine) {
  return AcquireInterface<IAudioDeviceControl>(engine, korsu::rtc::AUDIO_DEVICE_CONTROL);
}

ScopedInterface<IVideoDeviceControl> VideoControl(IRtcEngine* engine) {
  return AcquireInterface<IVideoDeviceControl>(engine, korsu::rtc::VIDEO_DEVICE_CONTROL);
}

// One kind's devices as {"label", "deviceId"} entries, in the engine's index order. A device
// whose getDevice fails is left out.
template <typename Control>
pp::VarArray ListDevices(ScopedInterface<Control> control, IDeviceList* (Control::*enumerate)()) {
  pp::VarArray devices;
  if (!control) {
    return devices;
  }
  // Declared after the control, so the list is given back first.
  const ScopedInterface<IDeviceList> list((control.get()->*enumerate)());
  if (!list) {
    return devices;
  }
  const int count = list->getCount();
  for (int index = 0; index < count; ++index) {
    // Cleared for every device, so a device the engine fills no text for cannot show the
    // previous device's.
    char name[kTextSize] = {};
    char deviceId[kTextSize] = {};
    if (list->getDevice(index, name, deviceId) != 0) {
      continue;
    }
    pp::VarDictionary entry;
    entry.Set("label", BufferText(name));
    entry.Set("deviceId", BufferText(deviceId));
    devices.Set(devices.GetLength(), entry);
  }
  return devices;
}

// The current audio device: the engine's text, looked up by label in the cached list. A
// match answers that entry's identifier and selects it once more; otherwise the text itself.
std::string CurrentAudioDevice(IRtcEngine* engine, int (IAudioDeviceControl::*get)(char*),
                               const pp::VarArray& cached, DeviceManager* manager,
                               bool (DeviceManager::*select)(const std::string&)) {
  const ScopedInterface<IAudioDeviceControl> control = AudioControl(engine);
  if (!control) {
    return std::string();
  }
  char buffer[kTextSize] = {};
  if ((control.get()->*get)(buffer) != 0) {
    return std::string();
  }
  const std::string current = BufferText(buffer);
  // The length is read anew at every step.
  for (uint32_t index = 0; index < cached.GetLength(); ++index) {
    const pp::Var element = cached.Get(index);
    if (!element.is_dictionary()) {
      continue;
    }
    const pp::VarDictionary entry(element);
    if (EntryText(entry, "label") == current) {
      const std::string id = EntryText(entry, "deviceId");
      // The select acquires a second control while this one is held. Reselecting the device
      // the engine already reports is best effort: its answer changes nothing here.
      static_cast<void>((manager->*select)(id));
      return id;
    }
  }
  return current;
}

template <typename Control>
bool SelectDevice(ScopedInterface<Control> control, int (Control::*set)(const char*),
                  const std::string& id) {
  return control && (control.get()->*set)(id.c_str()) == 0;
}

int ReadVolume(IRtcEngine* engine, int (IAudioDeviceControl::*read)(int*)) {
  const ScopedInterface<IAudioDeviceControl> control = AudioControl(engine);
  if (!control) {
    return -1;
  }
  int volume = 0;
  return (control.get()->*read)(&volume) == 0 ? volume : -1;
}

bool WriteVolume(IRtcEngine* engine, int (IAudioDeviceControl::*write)(int), int volume) {
  const ScopedInterface<IAudioDeviceControl> control = AudioControl(engine);
  return control && (control.get()->*write)(volume) == 0;
}

}  // namespace

DeviceManager::DeviceManager(IRtcEngine* engine) : engine_(engine) {
  // Only the filled cache lasts; the dictionary is dropped.
  static_cast<void>(GetAllDevices());
}

DeviceManager::~DeviceManager() = default;

pp::VarDictionary DeviceManager::GetAllDevices() {
  WF_DCHECK_MAIN_THREAD();
  pp::VarDictionary devices;
  audioInputs_ = EnumerateRecordingDevices();
  audioOutputs_ = EnumeratePlaybackDevices();
  videoInputs_ = EnumerateVideoDevices();
  devices.Set("audioinput", audioInputs_);
  devices.Set("audiooutput", audioOutputs_);
  devices.Set("videoinput", videoInputs_);
  return devices;
}

pp::VarArray DeviceManager::EnumerateRecordingDevices() {
  return ListDevices(AudioControl(engine_), &IAudioDeviceControl::enumerateRecordingDevices);
}

pp::VarArray DeviceManager::EnumeratePlaybackDevices() {
  return ListDevices(AudioControl(engine_), &IAudioDeviceControl::enumeratePlaybackDevices);
}

pp::VarArray DeviceManager::EnumerateVideoDevices() {
  return ListDevices(VideoControl(engine_), &IVideoDeviceControl::enumerateVideoDevices);
}

std::string DeviceManager::GetCurrentRecordingDevice() {
  WF_DCHECK_MAIN_THREAD();
  return CurrentAudioDevice(engine_, &IAudioDeviceControl::getRecordingDevice, audioInputs_, this,
                            &DeviceManager::SetCurrentRecordingDevice);
}

std::string DeviceManager::GetCurrentPlaybackDevice() {
  WF_DCHECK_MAIN_THREAD();
  return CurrentAudioDevice(engine_, &IAudioDeviceControl::getPlaybackDevice, audioOutputs_, this,
                            &DeviceManager::SetCurrentPlaybackDevice);
}

std::string DeviceManager::GetCurrentVideoDevice() {
  const ScopedInterface<IVideoDeviceControl> control = VideoControl(engine_);
  if (!control) {
    return std::string();
  }
  char buffer[kTextSize] = {};
  return control->getVideoDevice(buffer) == 0 ? BufferText(buffer) : std::string();
}

bool DeviceManager::SetCurrentRecordingDevice(const std::string& id) {
  return !id.empty() &&
         SelectDevice(AudioControl(engine_), &IAudioDeviceControl::setRecordingDevice, id);
}

bool DeviceManager::SetCurrentPlaybackDevice(const std::string& id) {
  return !id.empty() &&
         SelectDevice(AudioControl(engine_), &IAudioDeviceControl::setPlaybackDevice, id);
}

bool DeviceManager::SetCurrentVideoDevice(const std::string& id) {
  return !id.empty() &&
         SelectDevice(VideoControl(engine_), &IVideoDeviceControl::setVideoDevice, id);
}

int DeviceManager::GetRecordingDeviceVolume() {
  return ReadVolume(engine_, &IAudioDeviceControl::getRecordingDeviceVolume);
}

int DeviceManager::GetPlaybackDeviceVolume() {
  return ReadVolume(engine_, &IAudioDeviceControl::getPlaybackDeviceVolume);
}

bool DeviceManager::SetRecordingDeviceVolume(int volume) {
  return WriteVolume(engine_, &IAudioDeviceControl::setRecordingDeviceVolume, volume);
}

bool DeviceManager::SetPlaybackDeviceVolume(int volume) {
  return WriteVolume(engine_, &IAudioDeviceControl::setPlaybackDeviceVolume, volume);
}

}  // namespace corvale
