/*
 * Turns one requested action into a filled ScenarioAction or a single refusal message. JSON text
 * is parsed first, its "do" string picks a row of a table, and that row's reader moves the option
 * values into the fields its kind uses. Readers return nothing: they report bad values through the
 * shared OptionValues, whose error becomes the answer. Nothing is carried out here, and the action
 * is meaningful only when the answer is "".
 */
#include "scenario_actions.h"

#include <climits>

#include <nlohmann/json.hpp>

namespace wfserve {
namespace {

using Kind = ScenarioAction::Kind;

// A row with a null read has no keys to read beyond the uid, which ReadScenarioAction reads itself
// when needs_uid is set.
struct ActionReader {
  const char* name;
  Kind kind;
  const char* keys;  // for the message about an unknown key
  bool needs_uid;
  void (*read)(OptionValues& values, const VideoLimits& limits, ScenarioAction* action);
};

// "kind" names one of the three device lists as the page's MediaDevices names them.
void ReadDevice(OptionValues& values, const VideoLimits&, ScenarioAction* action) {
  static const char kKinds[] = "\"kind\" must be \"audioinput\", \"audiooutput\" or \"videoinput\"";
  if (!values.Has("kind")) {
    values.Refuse(kKinds);
  } else if (values.Text("kind", true, &action->device_kind) &&
             action->device_kind != "audioinput" && action->device_kind != "audiooutput" &&
             action->device_kind != "videoinput") {
    values.Refuse(kKinds);
  }
  if (!values.Has("deviceId")) {
    values.Refuse("\"deviceId\" must be a non-empty string");
  } else {
    values.Text("deviceId", true, &action->device_id);
  }
  values.Text("label", false, &action->device_label);
  // Runs for a missing and for an empty label alike: deviceId "mic2" alone gives the label "mic2".
  if (action->device_label.empty()) action->device_label = action->device_id;
}

constexpr ActionReader kActions[] = {
    {"addUser", Kind::kAddUser, kUserKeys, false,
     [](OptionValues& values, const VideoLimits& limits, ScenarioAction* action) {
       ReadUser(values, limits, &action->user);
     }},
    {"removeUser", Kind::kRemoveUser, "uid", true, nullptr},
    {"userVideo", Kind::kUserVideo, "uid, enabled, size, rotation, mirrored, pattern, clip, fps",
     true,
     [](OptionValues& values, const VideoLimits& limits, ScenarioAction* action) {
       // The flag lets whoever applies the action tell a bare "enabled" switch from a request that
       // also describes a picture; "camera" has no such switch and passes no flag.
       ReadVideo(values, limits, &action->video, &action->video_given);
       values.YesNo("enabled", &action->enabled);
     }},
    {"camera", Kind::kCamera, kVideoKeys, false,
     [](OptionValues& values, const VideoLimits& limits, ScenarioAction* action) {
       ReadVideo(values, limits, &action->video);
     }},
    {"fail", Kind::kFail, "operation, status, times", false,
     [](OptionValues& values, const VideoLimits&, ScenarioAction* action) {
       ReadFail(values, &action->fail);
     }},
    {"event", Kind::kEvent, "name, ints, strings", false,
     [](OptionValues& values, const VideoLimits&, ScenarioAction* action) {
       values.Text("name", true, &action->event);
       values.IntegerList("ints", &action->ints);
       values.TextList("strings", &action->strings);
     }},
    {"users", Kind::kUsers, "(none)", false, nullptr},
    {"plugDevice", Kind::kPlugDevice, "kind, deviceId, label", false, ReadDevice},
    {"unplugDevice", Kind::kUnplugDevice, "kind, deviceId", false, ReadDevice},
    {"stall", Kind::kStall, "seconds", false,
     [](OptionValues& values, const VideoLimits&, ScenarioAction* action) {
       double seconds = 0;
       if (!values.Has("seconds")) {
         values.Refuse("\"stall\" needs \"seconds\"");
       } else if (values.Number("seconds", 0, 60, &seconds)) {
         // The cast truncates, so the added half rounds to the nearest millisecond: 1.2346 s
         // becomes 1235.1 and then 1235. The 60 s bound keeps the product far inside an int.
         action->stall_ms = static_cast<int>(seconds * 1000 + 0.5);
       }
     }},
};

}  // namespace

// Starts from a fresh action, so no field survives from an earlier call. A missing required key
// returns at once, before any value is read; a failed return may leave the action partly filled.
std::string ReadScenarioAction(const std::string& what, OptionValues& values,
                               const VideoLimits& limits, ScenarioAction* action) {
  *action = ScenarioAction();
  const ActionReader* reader = nullptr;
  for (const ActionReader& each : kActions) {
    if (what == each.name) reader = &each;
  }
  if (!reader) {
    // Built from the table, so a new row shows up in this message by itself.
    std::string names;
    for (const ActionReader& each : kActions)
      names += (names.empty() ? "" : ", ") + std::string(each.name);
    return "unknown action \"" + what + "\" (" + names + ")";
  }
  action->kind = reader->kind;
  // The key has already chosen the row, and no reader asks for it; without this, NoOtherKeys below
  // would meet it as a stray key.
  values.Skip("do");
  if (reader->needs_uid && !values.Has("uid")) return "\"" + what + "\" needs a \"uid\"";
  if (reader->kind == Kind::kFail && !values.Has("operation"))
    return "\"fail\" needs an \"operation\"";
  if (reader->kind == Kind::kEvent && !values.Has("name")) return "\"event\" needs a \"name\"";
  // Starts at 1, so a uid of 0 is outside the range.
  if (reader->needs_uid) values.Unsigned("uid", 1, UINT_MAX, &action->uid);
  if (reader->read) reader->read(values, limits, action);
  values.NoOtherKeys(reader->keys);
  return values.error();
}

std::string ParseScenarioAction(const std::string& text, ScenarioAction* action) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next check.
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // The order matters: operator[] on a const object needs the key to exist, so contains comes
  // first.
  if (!object.is_object() || !object.contains("do") || !object["do"].is_string())
    return "an action needs a \"do\"";
  OptionValues values = OptionValues::FromJson(object);
  return ReadScenarioAction(object["do"].get<std::string>(), values, kPageVideo, action);
}

}  // namespace wfserve
