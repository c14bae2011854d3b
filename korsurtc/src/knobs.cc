/*
 * Stores the requested faults in one process-wide state behind one mutex; the Knobs object itself
 * holds no data. Setters replace or erase entries, and the engine's operations look them up before
 * acting. takeStatus() is the one lookup that also changes state, since it uses up a counted
 * fault.
 */
#include "knobs.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <korsurtc/control.h>

namespace korsurtc {

namespace {

// One forced answer. The status may be any value, 0 included, because the presence of the map
// entry is what marks the fault as active.
struct Forced {
  int status = 0;
  int remaining = 0;  // -1: persistent
};

struct KnobState {
  mutable std::mutex mutex;
  std::map<std::string, Forced> forced;
  std::set<int> withheld;
  std::map<std::pair<int, int>, int> getDeviceFaults;
  std::map<int, int> listBehaviours;
};

KnobState& state() {
  static KnobState* instance = new KnobState();  // never destroyed: threads may outlive statics
  return *instance;
}

// Every operation of the engine's interfaces that answers a status.
const char* const kOperations[] = {
    // IRtcEngine
    "initialize",
    "getVersion",
    "acquireInterface",
    "joinChannel",
    "leaveChannel",
    "renewChannelKey",
    "enableVideo",
    "disableVideo",
    "startPreview",
    "stopPreview",
    "setVideoProfile",
    "setupRemoteVideo",
    "setupLocalVideo",
    "setEncryptionMode",
    "setEncryptionSecret",
    // IMediaEngine
    "setExternalVideoSource",
    "pushVideoFrame",
    "registerVideoRenderFactory",
    // IAudioDeviceControl
    "setPlaybackDevice",
    "getPlaybackDevice",
    "setPlaybackDeviceVolume",
    "getPlaybackDeviceVolume",
    "setRecordingDevice",
    "getRecordingDevice",
    "setRecordingDeviceVolume",
    "getRecordingDeviceVolume",
    "startPlaybackDeviceTest",
    "stopPlaybackDeviceTest",
    "startRecordingDeviceTest",
    "stopRecordingDeviceTest",
    // IVideoDeviceControl
    "setVideoDevice",
    "getVideoDevice",
    "startDeviceTest",
    "stopDeviceTest",
    // IDeviceList
    "getCount",
    "getDevice",
    "setDevice",
    // IVideoFrame
    "copyFrame",
};

}  // namespace

Knobs& Knobs::get() {
  static Knobs instance;
  return instance;
}

// The match is exact and case-sensitive. A new operation that calls takeStatus() needs its name in
// the table too, or setStatus() refuses it.
bool Knobs::knownOperation(const std::string& operation) {
  for (const char* name : kOperations) {
    if (operation == name) return true;
  }
  return false;
}

int Knobs::setStatus(const std::string& operation, int status, int times) {
  // Without this check a misspelt name would be stored and then never match a call.
  if (!knownOperation(operation)) return KORSURTC_ERR_UNKNOWN_OPERATION;
  if (times < KORSURTC_PERSISTENT) return KORSURTC_ERR_INVALID_ARGUMENT;
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Clearing an operation that has no fault is harmless and still answers OK.
  if (times == KORSURTC_CLEAR) {
    s.forced.erase(operation);
  } else {
    // Replaces an earlier fault instead of adding to it: 5 uses left followed by times = 2 leaves
    // 2.
    s.forced[operation] = Forced{status, times};
  }
  return KORSURTC_OK;
}

bool Knobs::takeStatus(const char* operation, int* status) {
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.forced.find(operation);
  // *status stays unwritten here, so callers may read it only after a true result.
  if (it == s.forced.end()) return false;
  *status = it->second.status;
  // With times = 2 the first call leaves 1, the second reaches 0 and erases the entry, and the
  // third finds nothing. A persistent -1 fails the first test and is never decremented. The status
  // is read beforehand because erasing invalidates the iterator.
  if (it->second.remaining > 0 && --it->second.remaining == 0) s.forced.erase(it);
  return true;
}

void Knobs::withhold(int interfaceId, bool withheld) {
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (withheld) {
    // A set does not count repeats, so one call with false undoes any number of calls with true.
    s.withheld.insert(interfaceId);
  } else {
    s.withheld.erase(interfaceId);
  }
}

bool Knobs::withheld(int interfaceId) const {
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.withheld.count(interfaceId) != 0;
}

void Knobs::failGetDevice(int kind, int index, int status) {
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Status 0 cannot be stored as a fault, which lets getDeviceFault() use 0 for "none".
  if (status == 0) {
    s.getDeviceFaults.erase({kind, index});
  } else {
    s.getDeviceFaults[{kind, index}] = status;
  }
}

int Knobs::getDeviceFault(int kind, int index) const {
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.getDeviceFaults.find({kind, index});
  return it == s.getDeviceFaults.end() ? 0 : it->second;
}

void Knobs::setListBehaviour(int kind, int behaviour) {
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The normal behaviour is stored like any other value; listBehaviour() reads it the same as a
  // missing entry.
  s.listBehaviours[kind] = behaviour;
}

int Knobs::listBehaviour(int kind) const {
  KnobState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.listBehaviours.find(kind);
  return it == s.listBehaviours.end() ? KORSURTC_LIST_NORMAL : it->second;
}

void Knobs::reset() {
  KnobState& s = state();
  // One lock covers all four clears, so another thread cannot see a half-reset state.
  std::lock_guard<std::mutex> lock(s.mutex);
  s.forced.clear();
  s.withheld.clear();
  s.getDeviceFaults.clear();
  s.listBehaviours.clear();
}

}  // namespace korsurtc
