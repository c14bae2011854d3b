/*
 * Answers device calls out of the shared DeviceBoard and records them in the call log. Status
 * calls go through loggedStatus, which opens the log scope, then lets a knob replace the answer,
 * and only then runs the body that checks arguments and reaches the board. Unless a knob asks for
 * null, an enumerate call hands out a new DeviceList with a copy of one kind's devices: reads use
 * that copy, but its setDevice goes back to the live board. The objects hold an engine number
 * instead of a pointer and delete themselves in release(), so each must come from new and be
 * released once.
 */
#include "device_controls.h"

#include <cstring>
#include <string>
#include <utility>

#include <korsurtc/control.h>

#include "call_log.h"
#include "changes.h"
#include "knobs.h"

namespace korsurtc {

namespace {

using logtext::num;
using logtext::ptr;
using logtext::str;

// Logs the call, answers a forced status when a knob asks for one, else runs the body.
template <typename Body>
int loggedStatus(int engine, const char* operation, std::string line, Body body) {
  // Opened before the knob is asked, so a call answered by a forced status is logged as well.
  LoggedCallScope call(engine, std::move(line));
  int forced;
  // A forced status skips the body: arguments are not checked, the board is not changed and output
  // buffers are not written, whatever the forced value is.
  if (Knobs::get().takeStatus(operation, &forced)) return call.answer(forced);
  return call.answer(body());
}

// Copies text into an engine text buffer, NUL-terminated, cut at the buffer's end.
void copyText(const std::string& text, char buffer[MAX_DEVICE_ID_LENGTH]) {
  // For a buffer of N bytes, a text of N - 1 bytes fits whole and one of N bytes loses its last.
  // The cut counts bytes, so it can split a multi-byte character.
  const size_t length =
      text.size() < MAX_DEVICE_ID_LENGTH - 1 ? text.size() : MAX_DEVICE_ID_LENGTH - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// Reads an identifier from an engine text buffer: up to its NUL, never past its end.
std::string readText(const char buffer[MAX_DEVICE_ID_LENGTH]) {
  // The length test must stay ahead of the byte test, or a buffer without a NUL would be read one
  // byte too far. A shorter C string is fine, since reading stops at its NUL.
  size_t length = 0;
  while (length < MAX_DEVICE_ID_LENGTH && buffer[length] != '\0') ++length;
  return std::string(buffer, length);
}

// Log text of an identifier argument: the same bounded read as the call itself makes.
std::string idText(const char* id) {
  // This runs while the log line is being built, before the body makes its own null check, so null
  // has to be handled here too.
  return id == nullptr ? std::string("null") : str(readText(id).c_str());
}

// The caller owns the returned list and ends it with release(). Null is a possible answer, chosen
// by the knob, and then no DeviceList is created or counted.
korsu::rtc::IDeviceList* enumerate(int engine, int kind, const char* line) {
  LoggedCallScope call(engine, line);
  const int behaviour = Knobs::get().listBehaviour(kind);
  if (behaviour == KORSURTC_LIST_NULL) return nullptr;
  // The behaviour is fixed in the list here, so changing the knob later does not affect lists
  // already handed out.
  return new DeviceList(engine, kind, DeviceBoard::get().list(kind), behaviour);
}

// The null test comes first because readText dereferences its argument. An id that is not on the
// board gives KORSURTC_ERR_NO_SUCH_DEVICE from select().
int selectDevice(int kind, const char* id) {
  if (id == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  return DeviceBoard::get().select(kind, readText(id));
}

// Gives the display name, not the id, so the text is not what selectDevice expects back. The
// buffer must hold MAX_DEVICE_ID_LENGTH bytes; it is written only on success.
int currentName(int kind, char* buffer) {
  if (buffer == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  Device device;
  if (!DeviceBoard::get().current(kind, &device)) return KORSURTC_ERR_NO_SUCH_DEVICE;
  copyText(device.name, buffer);
  return KORSURTC_OK;
}

// Only for recording and playback: for another kind volume() returns an error code, which would be
// stored here as if it were a volume.
int readVolume(int kind, int* volume) {
  if (volume == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  *volume = DeviceBoard::get().volume(kind);
  return KORSURTC_OK;
}

}  // namespace

// ---- DeviceList ----------------------------------------------------------------------------

DeviceList::DeviceList(int engine, int kind, std::vector<Device> devices, int behaviour)
    : engine_(engine), kind_(kind), devices_(std::move(devices)), behaviour_(behaviour) {
  // Paired with the countDown in the destructor, so the counter follows the number of lists not
  // yet released.
  countUp(Counter::kDeviceLists);
}

DeviceList::~DeviceList() { countDown(Counter::kDeviceLists); }

int DeviceList::getCount() {
  return loggedStatus(engine_, "getCount", "list.getCount()", [&] {
    // These two behaviours change the reported count alone. The devices are still held, so
    // getDevice(0) can succeed on a list that reports 0 or -1.
    if (behaviour_ == KORSURTC_LIST_COUNT_ZERO) return 0;
    if (behaviour_ == KORSURTC_LIST_COUNT_NEGATIVE) return -1;
    return static_cast<int>(devices_.size());
  });
}

int DeviceList::getDevice(int index, char name[MAX_DEVICE_ID_LENGTH],
                          char deviceId[MAX_DEVICE_ID_LENGTH]) {
  return loggedStatus(
      engine_, "getDevice",
      "list.getDevice(" + num(index) + ", " + ptr(name) + ", " + ptr(deviceId) + ")", [&] {
        // Asked with the raw index before any check, so a fault can be returned even for an index
        // outside the list or for null buffers.
        const int fault = Knobs::get().getDeviceFault(kind_, index);
        if (fault != 0) return fault;
        // index < 0 is tested before the cast, since -1 as size_t would be a huge number. With
        // three devices, 0 to 2 pass and 3 is refused.
        if (name == nullptr || deviceId == nullptr || index < 0 ||
            static_cast<size_t>(index) >= devices_.size()) {
          // The casts give the lambda's returns one type, which its deduced return type requires;
          // the same holds for the bodies below.
          return static_cast<int>(KORSURTC_ERR_INVALID_ARGUMENT);
        }
        copyText(devices_[static_cast<size_t>(index)].name, name);
        copyText(devices_[static_cast<size_t>(index)].id, deviceId);
        return static_cast<int>(KORSURTC_OK);
      });
}

// Selects on the live board, not in this list's copy: a device dropped by setList() after the
// enumeration is still shown by getDevice but refused here.
int DeviceList::setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) {
  return loggedStatus(engine_, "setDevice", "list.setDevice(" + idText(deviceId) + ")",
                      [&] { return selectDevice(kind_, deviceId); });
}

void DeviceList::release() {
  LoggedCallScope call(engine_, "list.release()");
  // No member may be touched after this line, and the caller's pointer is dead once release()
  // returns.
  delete this;
}

// ---- AudioDeviceControl --------------------------------------------------------------------

AudioDeviceControl::AudioDeviceControl(int engine) : engine_(engine) {
  countUp(Counter::kAudioControls);
}

AudioDeviceControl::~AudioDeviceControl() { countDown(Counter::kAudioControls); }

korsu::rtc::IDeviceList* AudioDeviceControl::enumeratePlaybackDevices() {
  return enumerate(engine_, KORSURTC_DEVICE_PLAYBACK, "audio.enumeratePlaybackDevices()");
}

korsu::rtc::IDeviceList* AudioDeviceControl::enumerateRecordingDevices() {
  return enumerate(engine_, KORSURTC_DEVICE_RECORDING, "audio.enumerateRecordingDevices()");
}

// Takes an id as given by DeviceList::getDevice, while getPlaybackDevice reports a name.
int AudioDeviceControl::setPlaybackDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) {
  return loggedStatus(engine_, "setPlaybackDevice",
                      "audio.setPlaybackDevice(" + idText(deviceId) + ")",
                      [&] { return selectDevice(KORSURTC_DEVICE_PLAYBACK, deviceId); });
}

int AudioDeviceControl::getPlaybackDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) {
  return loggedStatus(engine_, "getPlaybackDevice",
                      "audio.getPlaybackDevice(" + ptr(deviceId) + ")",
                      [&] { return currentName(KORSURTC_DEVICE_PLAYBACK, deviceId); });
}

// The 0 to 255 range is enforced by the board; an out-of-range value leaves the old volume in
// place.
int AudioDeviceControl::setPlaybackDeviceVolume(int volume) {
  return loggedStatus(
      engine_, "setPlaybackDeviceVolume", "audio.setPlaybackDeviceVolume(" + num(volume) + ")",
      [&] { return DeviceBoard::get().setVolume(KORSURTC_DEVICE_PLAYBACK, volume); });
}

int AudioDeviceControl::getPlaybackDeviceVolume(int* volume) {
  return loggedStatus(engine_, "getPlaybackDeviceVolume",
                      "audio.getPlaybackDeviceVolume(" + ptr(volume) + ")",
                      [&] { return readVolume(KORSURTC_DEVICE_PLAYBACK, volume); });
}

int AudioDeviceControl::setRecordingDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) {
  return loggedStatus(engine_, "setRecordingDevice",
                      "audio.setRecordingDevice(" + idText(deviceId) + ")",
                      [&] { return selectDevice(KORSURTC_DEVICE_RECORDING, deviceId); });
}

int AudioDeviceControl::getRecordingDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) {
  return loggedStatus(engine_, "getRecordingDevice",
                      "audio.getRecordingDevice(" + ptr(deviceId) + ")",
                      [&] { return currentName(KORSURTC_DEVICE_RECORDING, deviceId); });
}

int AudioDeviceControl::setRecordingDeviceVolume(int volume) {
  return loggedStatus(
      engine_, "setRecordingDeviceVolume", "audio.setRecordingDeviceVolume(" + num(volume) + ")",
      [&] { return DeviceBoard::get().setVolume(KORSURTC_DEVICE_RECORDING, volume); });
}

int AudioDeviceControl::getRecordingDeviceVolume(int* volume) {
  return loggedStatus(engine_, "getRecordingDeviceVolume",
                      "audio.getRecordingDeviceVolume(" + ptr(volume) + ")",
                      [&] { return readVolume(KORSURTC_DEVICE_RECORDING, volume); });
}

// Only the path text is checked: the file is not opened and no running test is remembered.
int AudioDeviceControl::startPlaybackDeviceTest(const char* testAudioFilePath) {
  return loggedStatus(engine_, "startPlaybackDeviceTest",
                      "audio.startPlaybackDeviceTest(" + str(testAudioFilePath) + ")", [&] {
                        return testAudioFilePath == nullptr || *testAudioFilePath == '\0'
                                   ? static_cast<int>(KORSURTC_ERR_INVALID_ARGUMENT)
                                   : static_cast<int>(KORSURTC_OK);
                      });
}

// Succeeds without a matching start, because no test state is kept; the other stop calls here
// behave the same way.
int AudioDeviceControl::stopPlaybackDeviceTest() {
  return loggedStatus(engine_, "stopPlaybackDeviceTest", "audio.stopPlaybackDeviceTest()",
                      [] { return static_cast<int>(KORSURTC_OK); });
}

// An interval of 1 is the smallest accepted; 0 and negative values are refused.
int AudioDeviceControl::startRecordingDeviceTest(int indicationInterval) {
  return loggedStatus(engine_, "startRecordingDeviceTest",
                      "audio.startRecordingDeviceTest(" + num(indicationInterval) + ")", [&] {
                        return indicationInterval <= 0
                                   ? static_cast<int>(KORSURTC_ERR_INVALID_ARGUMENT)
                                   : static_cast<int>(KORSURTC_OK);
                      });
}

int AudioDeviceControl::stopRecordingDeviceTest() {
  return loggedStatus(engine_, "stopRecordingDeviceTest", "audio.stopRecordingDeviceTest()",
                      [] { return static_cast<int>(KORSURTC_OK); });
}

void AudioDeviceControl::release() {
  LoggedCallScope call(engine_, "audio.release()");
  // Lists obtained from this control are separate objects with their own copies, so they stay
  // usable and need their own release().
  delete this;
}

// ---- VideoDeviceControl --------------------------------------------------------------------

VideoDeviceControl::VideoDeviceControl(int engine) : engine_(engine) {
  countUp(Counter::kVideoControls);
}

VideoDeviceControl::~VideoDeviceControl() { countDown(Counter::kVideoControls); }

korsu::rtc::IDeviceList* VideoDeviceControl::enumerateVideoDevices() {
  return enumerate(engine_, KORSURTC_DEVICE_VIDEO, "video.enumerateVideoDevices()");
}

// Unlike the audio pair, set and get both use the id here, so the text read back can be passed in
// again if it was not cut.
int VideoDeviceControl::setVideoDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) {
  return loggedStatus(engine_, "setVideoDevice", "video.setVideoDevice(" + idText(deviceId) + ")",
                      [&] { return selectDevice(KORSURTC_DEVICE_VIDEO, deviceId); });
}

int VideoDeviceControl::getVideoDevice(char deviceId[MAX_DEVICE_ID_LENGTH]) {
  // The video device is reported by its identifier (audio devices by their name).
  return loggedStatus(engine_, "getVideoDevice", "video.getVideoDevice(" + ptr(deviceId) + ")",
                      [&] {
                        if (deviceId == nullptr)
                          return static_cast<int>(KORSURTC_ERR_INVALID_ARGUMENT);
                        Device device;
                        // Fails when the video list is empty, and deviceId is then left untouched.
                        if (!DeviceBoard::get().current(KORSURTC_DEVICE_VIDEO, &device)) {
                          return static_cast<int>(KORSURTC_ERR_NO_SUCH_DEVICE);
                        }
                        copyText(device.id, deviceId);
                        return static_cast<int>(KORSURTC_OK);
                      });
}

int VideoDeviceControl::startDeviceTest(void* view) {
  return loggedStatus(engine_, "startDeviceTest",
                      "video.startDeviceTest(" + logtext::view(view) + ")", [&] {
                        // The view is only tested for null; nothing is drawn into it and the
                        // pointer is not kept.
                        return view == nullptr ? static_cast<int>(KORSURTC_ERR_INVALID_ARGUMENT)
                                               : static_cast<int>(KORSURTC_OK);
                      });
}

int VideoDeviceControl::stopDeviceTest() {
  return loggedStatus(engine_, "stopDeviceTest", "video.stopDeviceTest()",
                      [] { return static_cast<int>(KORSURTC_OK); });
}

void VideoDeviceControl::release() {
  LoggedCallScope call(engine_, "video.release()");
  delete this;
}

}  // namespace korsurtc
