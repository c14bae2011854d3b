// The simulated machine's devices: three lists, a current device of each kind and the two
// volumes. One for the whole process. Any thread; one mutex.
#ifndef KORSURTC_SRC_DEVICE_BOARD_H_
#define KORSURTC_SRC_DEVICE_BOARD_H_

#include <string>
#include <vector>

namespace korsurtc {

struct Device {
  std::string name;
  std::string id;
};

class DeviceBoard {
 public:
  static DeviceBoard& get();

  static bool validKind(int kind) { return kind >= 0 && kind <= 2; }
  static std::vector<Device> defaults(int kind);

  std::vector<Device> list(int kind) const;
  // Names and ids at most 511 bytes, ids non-empty and unique: else KORSURTC_ERR_INVALID_ARGUMENT.
  // The current device stays when still listed, otherwise it becomes the first.
  int setList(int kind, std::vector<Device> devices);

  // 0, or KORSURTC_ERR_NO_SUCH_DEVICE for an id not listed.
  int select(int kind, const std::string& id);
  // False when the list is empty.
  bool current(int kind, Device* out) const;

  // kind 0 recording, 1 playback.
  int volume(int kind) const;
  // 0, or KORSURTC_ERR_INVALID_ARGUMENT outside 0..255.
  int setVolume(int kind, int volume);

  void reset();

 private:
  DeviceBoard();
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_DEVICE_BOARD_H_
