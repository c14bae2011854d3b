// DeviceManager: the instance's single point of contact with the engine's device controls.
// It lists the audio input, audio output and video input devices, tells and selects the
// current device of each kind, and reads and sets the recording and playback volumes, for
// page requests. It keeps the latest device lists, so that the current audio devices can be
// reported by identifier.
//
// Every operation acquires the control it needs for that call alone and gives it back on
// every path out; no control is cached. Failures become result values (an empty array or
// string, -1, false); nothing is written to the console. A failure sink, when given, is also
// told of each engine operation that failed, by its bare name and status.
//
// Threads: main thread only (constructed in EngineInstance::Init, used by page requests).
#ifndef WF_PLUGIN_DEVICES_DEVICE_MANAGER_H_
#define WF_PLUGIN_DEVICES_DEVICE_MANAGER_H_

#include <functional>
#include <string>

#include "engine/adapter.h"
#include "module/main_thread.h"
#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"

namespace corvale {

class DeviceManager {
 public:
  // Told of a failed engine operation ("acquireInterface", "getDevice", "setRecordingDevice",
  // "getPlaybackDeviceVolume", ...) and the status it answered.
  using FailureSink = std::function<void(const char* operation, int status)>;

  // Lists all devices once, to fill the cached lists.
  explicit DeviceManager(engine::IRtcEngine* engine, FailureSink failures = nullptr);
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;
  // Releases the three lists; does not touch the engine.
  virtual ~DeviceManager();

  // {"audioinput", "audiooutput", "videoinput"}: arrays of {"label", "deviceId"} entries in
  // the engine's order. Refreshes the cached lists, which share the returned arrays.
  pp::VarDictionary GetAllDevices();
  pp::VarArray EnumerateRecordingDevices();
  pp::VarArray EnumeratePlaybackDevices();
  pp::VarArray EnumerateVideoDevices();

  // The identifier of the cached device whose label is the engine's current text (that
  // device is selected again), else the text itself; empty when the engine cannot tell.
  std::string GetCurrentRecordingDevice();
  std::string GetCurrentPlaybackDevice();
  // The engine's text unchanged; empty when it cannot tell.
  std::string GetCurrentVideoDevice();

  // True when the engine accepted; false at once for an empty identifier.
  bool SetCurrentRecordingDevice(const std::string& id);
  bool SetCurrentPlaybackDevice(const std::string& id);
  bool SetCurrentVideoDevice(const std::string& id);

  // 0 to 255 as the engine reports it; -1 when it cannot tell.
  int GetRecordingDeviceVolume();
  int GetPlaybackDeviceVolume();
  // The volume is passed unchanged (the caller keeps it within 0 to 255).
  bool SetRecordingDeviceVolume(int volume);
  bool SetPlaybackDeviceVolume(int volume);

 private:
  // Device lists of the latest enumeration (owned var references).
  pp::VarArray audioInputs_ WF_GUARDED_BY_MAIN_THREAD;
  pp::VarArray audioOutputs_ WF_GUARDED_BY_MAIN_THREAD;
  pp::VarArray videoInputs_ WF_GUARDED_BY_MAIN_THREAD;
  // Not owned: the EngineInstance deletes this manager before it releases the engine.
  engine::IRtcEngine* engine_;
  const FailureSink failures_;  // may be empty
};

}  // namespace corvale

#endif  // WF_PLUGIN_DEVICES_DEVICE_MANAGER_H_
