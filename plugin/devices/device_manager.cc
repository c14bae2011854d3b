#include "devices/device_manager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/scoped_interface.h"

namespace corvale {
namespace {

using engine::IAudioDeviceControl;
using engine::IDeviceList;
using engine::IRtcEngine;
using engine::IVideoDeviceControl;

constexpr std::size_t kTextSize = engine::DEVICE_TEXT_SIZE;  // 512

// The engine's text: up to the first NUL, never beyond the buffer.
std::string BufferText(const char (&buffer)[kTextSize]) {
  return std::string(buffer, std::find(buffer, buffer + kTextSize, '\0'));
}

// A string value of a device entry; empty for anything else.
std::string EntryText(const pp::VarDictionary& entry, const char* key) {
  const pp::Var value = entry.Get(key);
  return value.is_string() ? value.AsString() : std::string();
}

using Failures = DeviceManager::FailureSink;

// Whether the engine operation answered 0; anything else is told to the sink.
bool Succeeded(const Failures& failed, const char* operation, int status) {
  if (status != 0 && failed) {
    failed(operation, status);
  }
  return status == 0;
}

template <typename Control>
ScopedInterface<Control> Acquire(IRtcEngine* engine, engine::InterfaceId id,
                                 const Failures& failed) {
  int status = 0;
  ScopedInterface<Control> control = AcquireInterface<Control>(engine, id, &status);
  if (!control) {
    Succeeded(failed, "acquireInterface", status);
  }
  return control;
}

ScopedInterface<IAudioDeviceControl> AudioControl(IRtcEngine* engine, const Failures& failed) {
  return Acquire<IAudioDeviceControl>(engine, engine::AUDIO_DEVICE_CONTROL_ID, failed);
}

ScopedInterface<IVideoDeviceControl> VideoControl(IRtcEngine* engine, const Failures& failed) {
  return Acquire<IVideoDeviceControl>(engine, engine::VIDEO_DEVICE_CONTROL_ID, failed);
}

// One kind's devices as {"label", "deviceId"} entries, in the engine's index order. A device
// whose getDevice fails is left out.
template <typename Control>
pp::VarArray ListDevices(ScopedInterface<Control> control, IDeviceList* (Control::*enumerate)(),
                         const Failures& failed) {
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
    if (!Succeeded(failed, "getDevice", list->getDevice(index, name, deviceId))) {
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
                               const char* getName, const pp::VarArray& cached,
                               DeviceManager* manager,
                               bool (DeviceManager::*select)(const std::string&),
                               const Failures& failed) {
  const ScopedInterface<IAudioDeviceControl> control = AudioControl(engine, failed);
  if (!control) {
    return std::string();
  }
  char buffer[kTextSize] = {};
  if (!Succeeded(failed, getName, (control.get()->*get)(buffer))) {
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
                  const char* setName, const std::string& id, const Failures& failed) {
  return control && Succeeded(failed, setName, (control.get()->*set)(id.c_str()));
}

int ReadVolume(IRtcEngine* engine, int (IAudioDeviceControl::*read)(int*), const char* readName,
               const Failures& failed) {
  const ScopedInterface<IAudioDeviceControl> control = AudioControl(engine, failed);
  if (!control) {
    return -1;
  }
  int volume = 0;
  return Succeeded(failed, readName, (control.get()->*read)(&volume)) ? volume : -1;
}

bool WriteVolume(IRtcEngine* engine, int (IAudioDeviceControl::*write)(int), const char* writeName,
                 int volume, const Failures& failed) {
  const ScopedInterface<IAudioDeviceControl> control = AudioControl(engine, failed);
  return control && Succeeded(failed, writeName, (control.get()->*write)(volume));
}

}  // namespace

DeviceManager::DeviceManager(IRtcEngine* engine, FailureSink failures)
    : engine_(engine), failures_(std::move(failures)) {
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
  return ListDevices(AudioControl(engine_, failures_),
                     &IAudioDeviceControl::enumerateRecordingDevices, failures_);
}

pp::VarArray DeviceManager::EnumeratePlaybackDevices() {
  return ListDevices(AudioControl(engine_, failures_),
                     &IAudioDeviceControl::enumeratePlaybackDevices, failures_);
}

pp::VarArray DeviceManager::EnumerateVideoDevices() {
  return ListDevices(VideoControl(engine_, failures_), &IVideoDeviceControl::enumerateVideoDevices,
                     failures_);
}

std::string DeviceManager::GetCurrentRecordingDevice() {
  WF_DCHECK_MAIN_THREAD();
  return CurrentAudioDevice(engine_, &IAudioDeviceControl::getRecordingDevice, "getRecordingDevice",
                            audioInputs_, this, &DeviceManager::SetCurrentRecordingDevice,
                            failures_);
}

std::string DeviceManager::GetCurrentPlaybackDevice() {
  WF_DCHECK_MAIN_THREAD();
  return CurrentAudioDevice(engine_, &IAudioDeviceControl::getPlaybackDevice, "getPlaybackDevice",
                            audioOutputs_, this, &DeviceManager::SetCurrentPlaybackDevice,
                            failures_);
}

std::string DeviceManager::GetCurrentVideoDevice() {
  const ScopedInterface<IVideoDeviceControl> control = VideoControl(engine_, failures_);
  if (!control) {
    return std::string();
  }
  char buffer[kTextSize] = {};
  return Succeeded(failures_, "getVideoDevice", control->getVideoDevice(buffer))
             ? BufferText(buffer)
             : std::string();
}

bool DeviceManager::SetCurrentRecordingDevice(const std::string& id) {
  return !id.empty() &&
         SelectDevice(AudioControl(engine_, failures_), &IAudioDeviceControl::setRecordingDevice,
                      "setRecordingDevice", id, failures_);
}

bool DeviceManager::SetCurrentPlaybackDevice(const std::string& id) {
  return !id.empty() &&
         SelectDevice(AudioControl(engine_, failures_), &IAudioDeviceControl::setPlaybackDevice,
                      "setPlaybackDevice", id, failures_);
}

bool DeviceManager::SetCurrentVideoDevice(const std::string& id) {
  return !id.empty() &&
         SelectDevice(VideoControl(engine_, failures_), &IVideoDeviceControl::setVideoDevice,
                      "setVideoDevice", id, failures_);
}

int DeviceManager::GetRecordingDeviceVolume() {
  return ReadVolume(engine_, &IAudioDeviceControl::getRecordingDeviceVolume,
                    "getRecordingDeviceVolume", failures_);
}

int DeviceManager::GetPlaybackDeviceVolume() {
  return ReadVolume(engine_, &IAudioDeviceControl::getPlaybackDeviceVolume,
                    "getPlaybackDeviceVolume", failures_);
}

bool DeviceManager::SetRecordingDeviceVolume(int volume) {
  return WriteVolume(engine_, &IAudioDeviceControl::setRecordingDeviceVolume,
                     "setRecordingDeviceVolume", volume, failures_);
}

bool DeviceManager::SetPlaybackDeviceVolume(int volume) {
  return WriteVolume(engine_, &IAudioDeviceControl::setPlaybackDeviceVolume,
                     "setPlaybackDeviceVolume", volume, failures_);
}

}  // namespace corvale
