/*
 * Keeps the device lists, current choices and volumes of a simulated machine in one process-wide
 * record. Calls that take arguments check them first, then lock the record's mutex and work on it;
 * results go out as copies, so no caller holds a reference into the record. A current device is
 * stored as an id and looked up again on each read, which is why replacing a list must also repair
 * that id. The record starts without devices and gets its defaults when DeviceBoard::get() first
 * builds the instance.
 */
#include "device_board.h"

#include <mutex>
#include <set>
#include <utility>

#include <korsurtc/control.h>

namespace korsurtc {

namespace {

const int kRecordingVolume = 200;
const int kPlaybackVolume = 160;

struct BoardState {
  mutable std::mutex mutex;
  // Indexed by kind, 0 to 2, like current below; volumes has entries for kinds 0 and 1 alone.
  std::vector<Device> lists[3];
  std::string current[3];  // id; "" with an empty list
  int volumes[2] = {kRecordingVolume, kPlaybackVolume};
};

BoardState& state() {
  static BoardState* instance = new BoardState();  // never destroyed: threads may outlive statics
  return *instance;
}

// The result points into the vector passed in, so for a board list it may be used only while the
// mutex is held.
const Device* findDevice(const std::vector<Device>& devices, const std::string& id) {
  for (const Device& device : devices) {
    if (device.id == id) return &device;
  }
  return nullptr;
}

// The caller holds s.mutex. It is not recursive, so nothing called from here may lock it again;
// defaults() does not.
void resetLocked(BoardState& s) {
  for (int kind = 0; kind < 3; ++kind) {
    s.lists[kind] = DeviceBoard::defaults(kind);
    s.current[kind] = s.lists[kind].empty() ? std::string() : s.lists[kind].front().id;
  }
  s.volumes[0] = kRecordingVolume;
  s.volumes[1] = kPlaybackVolume;
}

}  // namespace

DeviceBoard& DeviceBoard::get() {
  static DeviceBoard instance;
  return instance;
}

DeviceBoard::DeviceBoard() {
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  resetLocked(s);
}

std::vector<Device> DeviceBoard::defaults(int kind) {
  switch (kind) {
    case KORSURTC_DEVICE_RECORDING:
      return {
          {"Built-in Microphone", "{0.0.1.00000000}.{4f2a9c10-6b1e-4d7a-9e3b-1c5d2a7f0001}"},
          {"USB Headset Microphone", "{0.0.1.00000000}.{8c3e1b72-2d4f-4a9b-b6e1-7f0a3c9d0002}"},
          {"Webcam Microphone (USB Video Camera)",
           "{0.0.1.00000000}.{b71d4e05-9a3c-4f28-8d6e-2e4b1f7a0003}"},
      };
    case KORSURTC_DEVICE_PLAYBACK:
      return {
          {"Speakers (Built-in Audio)", "{0.0.0.00000000}.{2d9f6a31-7c4b-4e1a-a5d8-3b0e9c6f0101}"},
          {"USB Headset Earphones", "{0.0.0.00000000}.{5e0b8c47-1f2d-4b6a-9c3e-8d7a2f1b0102}"},
          {"HDMI Display Audio", "{0.0.0.00000000}.{93a4d2e8-6b5f-4c1d-8e7a-0f3b5c9d0103}"},
      };
    case KORSURTC_DEVICE_VIDEO:
      return {
          {"Integrated Camera", "usb#vid_0c45&pid_6713&mi_00#integrated-camera"},
          {"USB Video Camera", "usb#vid_046d&pid_085b&mi_00#usb-video-camera"},
      };
    default:
      return {};
  }
}

std::vector<Device> DeviceBoard::list(int kind) const {
  if (!validKind(kind)) return {};
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.lists[kind];
}

// The whole list is checked before the lock is taken, so a refused list changes nothing.
int DeviceBoard::setList(int kind, std::vector<Device> devices) {
  if (!validKind(kind)) return KORSURTC_ERR_INVALID_ARGUMENT;
  std::set<std::string> ids;
  for (const Device& device : devices) {
    // insert().second is false for an id already seen, so one duplicate refuses the list. An empty
    // name is accepted, an empty id is not.
    if (device.id.empty() || device.id.size() > 511 || device.name.size() > 511 ||
        !ids.insert(device.id).second) {
      return KORSURTC_ERR_INVALID_ARGUMENT;
    }
  }
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.lists[kind] = std::move(devices);
  // With B current, a new list B, C keeps B, while C, A makes C current. After an empty list the
  // stored id is "", which matches no device because ids are non-empty, so the next filled list
  // starts at its first device.
  if (findDevice(s.lists[kind], s.current[kind]) == nullptr) {
    s.current[kind] = s.lists[kind].empty() ? std::string() : s.lists[kind].front().id;
  }
  return KORSURTC_OK;
}

int DeviceBoard::select(int kind, const std::string& id) {
  if (!validKind(kind)) return KORSURTC_ERR_INVALID_ARGUMENT;
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (findDevice(s.lists[kind], id) == nullptr) return KORSURTC_ERR_NO_SUCH_DEVICE;
  s.current[kind] = id;
  return KORSURTC_OK;
}

bool DeviceBoard::current(int kind, Device* out) const {
  if (!validKind(kind)) return false;
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const Device* device = findDevice(s.lists[kind], s.current[kind]);
  // On false, *out is left as it was.
  if (device == nullptr) return false;
  *out = *device;
  return true;
}

int DeviceBoard::volume(int kind) const {
  // Narrower than validKind(): kind 2 passes there, but volumes[2] would be past the end of the
  // array.
  if (kind != 0 && kind != 1) return KORSURTC_ERR_INVALID_ARGUMENT;
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.volumes[kind];
}

int DeviceBoard::setVolume(int kind, int volume) {
  if ((kind != 0 && kind != 1) || volume < 0 || volume > 255) return KORSURTC_ERR_INVALID_ARGUMENT;
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.volumes[kind] = volume;
  return KORSURTC_OK;
}

void DeviceBoard::reset() {
  BoardState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  resetLocked(s);
}

}  // namespace korsurtc
