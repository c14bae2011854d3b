// DeviceManager: lists the audio input, audio output and video input devices, reads and
// selects the current one of each kind, and reads and sets the two volumes, for page
// requests. Main thread.
//
// Only the type exists so far, so that EngineInstance can own one; its operations come with
// the device handling.
#ifndef WF_PLUGIN_DEVICES_DEVICE_MANAGER_H_
#define WF_PLUGIN_DEVICES_DEVICE_MANAGER_H_

namespace corvale {

class DeviceManager {
 public:
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;
  ~DeviceManager() = default;
};

}  // namespace corvale

#endif  // WF_PLUGIN_DEVICES_DEVICE_MANAGER_H_
