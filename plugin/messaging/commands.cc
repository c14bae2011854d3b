/*
 * Maps each command name the page may send to the device call that carries it out. The request
 * handler looks a row up with FindCommand, fetches the parameter the row asks for, and stores what
 * run returns under the row's response key. Volumes are converted between the two scales inside
 * the rows, in both directions.
 */
#include "messaging/commands.h"

#include "devices/device_manager.h"
#include "messaging/page_values.h"

namespace corvale {
namespace {

using D = DeviceManager;
using V = const pp::Var&;

// The lambdas capture nothing, which lets them convert to the plain function pointer in run. Rows
// with a null parameterKey can leave the fault null, since it is read only when a key is required.
const Command kCommands[] = {
    {"GetAllDevices", nullptr, nullptr, "devices",
     [](D& d, V) -> pp::Var { return d.GetAllDevices(); }},
    {"GetCurrentRecordingDevice", nullptr, nullptr, "deviceId",
     [](D& d, V) { return pp::Var(d.GetCurrentRecordingDevice()); }},
    {"GetCurrentPlaybackDevice", nullptr, nullptr, "deviceId",
     [](D& d, V) { return pp::Var(d.GetCurrentPlaybackDevice()); }},
    {"GetCurrentVideoDevice", nullptr, nullptr, "deviceId",
     [](D& d, V) { return pp::Var(d.GetCurrentVideoDevice()); }},
    {"GetRecordingDeviceVolume", nullptr, nullptr, "volume",
     [](D& d, V) { return pp::Var(EngineVolumeToPage(d.GetRecordingDeviceVolume())); }},
    {"GetPlaybackDeviceVolume", nullptr, nullptr, "volume",
     [](D& d, V) { return pp::Var(EngineVolumeToPage(d.GetPlaybackDeviceVolume())); }},
    {"SetCurrentRecordingDevice", "deviceId",
     "Invalid command: SetCurrentRecordingDevice without specificing a deviceId.", "result",
     [](D& d, V id) { return pp::Var(d.SetCurrentRecordingDevice(ReadString(id))); }},
    {"SetCurrentPlaybackDevice", "deviceId",
     "Invalid command: SetCurrentPlaybackDevice without specificing a deviceId.", "result",
     [](D& d, V id) { return pp::Var(d.SetCurrentPlaybackDevice(ReadString(id))); }},
    {"SetCurrentVideoDevice", "deviceId",
     "Invalid command: SetCurrentVideoDevice without specificing a deviceId.", "result",
     [](D& d, V id) { return pp::Var(d.SetCurrentVideoDevice(ReadString(id))); }},
    {"SetRecordingDeviceVolume", "volume",
     "Invalid command: SetRecordingDeviceVolume without specificing volume.", "result",
     [](D& d, V volume) {
       // 0.5 becomes 127.5 and rounds to 128, and 1.7 is clamped to 255; a volume sent as a string
       // reads as 0.0 and sets 0.
       return pp::Var(d.SetRecordingDeviceVolume(PageVolumeToEngine(ReadNumber(volume))));
     }},
    {"SetPlaybackDeviceVolume", "volume",
     "Invalid command: SetPlaybackDeviceVolume without specificing volume.", "result",
     [](D& d, V volume) {
       return pp::Var(d.SetPlaybackDeviceVolume(PageVolumeToEngine(ReadNumber(volume))));
     }},
};

}  // namespace

// The match is case-sensitive. A non-string command arrives as empty text and matches no row. The
// pointer stays valid because the table is static.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}

}  // namespace corvale
