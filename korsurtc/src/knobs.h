// Faults a test asks for: forced statuses by operation name, withheld interfaces, device list
// faults. Any thread; one mutex.
#ifndef KORSURTC_SRC_KNOBS_H_
#define KORSURTC_SRC_KNOBS_H_

#include <string>

namespace korsurtc {

class Knobs {
 public:
  static Knobs& get();

  // times > 0: the next `times` calls; -1: until cleared; 0: clear. Unknown operation: negative.
  int setStatus(const std::string& operation, int status, int times);
  // True when the call of `operation` is to answer *status without acting (consumes one use).
  bool takeStatus(const char* operation, int* status);

  void withhold(int interfaceId, bool withheld);
  bool withheld(int interfaceId) const;

  // 0 clears.
  void failGetDevice(int kind, int index, int status);
  int getDeviceFault(int kind, int index) const;  // 0 when none

  void setListBehaviour(int kind, int behaviour);
  int listBehaviour(int kind) const;

  void reset();

  static bool knownOperation(const std::string& operation);

 private:
  Knobs() = default;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_KNOBS_H_
