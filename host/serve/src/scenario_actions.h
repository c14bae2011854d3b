// The scenario actions a page sends through the bridge (and serve's --user and --fail), read
// into values before anything is done with them: a bad value is refused with one message and
// nothing changes. The actions and their keys are listed in simulated_peers.h.
//
// Adding an action: a Kind, its fields below, and a row of the table in scenario_actions.cc.
//
// Threads: pure functions, any thread.
#ifndef WFSERVE_SRC_SCENARIO_ACTIONS_H_
#define WFSERVE_SRC_SCENARIO_ACTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "wfserve/option_values.h"

namespace wfserve {

struct ScenarioAction {
  enum class Kind {
    kAddUser,
    kRemoveUser,
    kUserVideo,
    kCamera,
    kFail,
    kEvent,
    kUsers,
    kPlugDevice,
    kUnplugDevice,
    kStall
  };
  Kind kind = Kind::kUsers;
  UserValues user;           // kAddUser
  unsigned uid = 0;          // kRemoveUser, kUserVideo
  VideoValues video;         // kUserVideo, kCamera
  bool video_given = false;  // kUserVideo: a video key was given (a new source)
  bool enabled = true;       // kUserVideo
  FailValues fail;           // kFail
  std::string event;         // kEvent: its name, with its arguments
  std::vector<int64_t> ints;
  std::vector<std::string> strings;
  // kPlugDevice, kUnplugDevice: the list ("audioinput", "audiooutput" or "videoinput"), the
  // device's id and its label (the id when none is given).
  std::string device_kind;
  std::string device_id;
  std::string device_label;
  int stall_ms = 0;  // kStall: how long the main thread stops, 0 to 60 s
};

// Reads a page's action object (JSON text) with a page's video limits. Answers "" with *action
// set, or the one message.
std::string ParseScenarioAction(const std::string& text, ScenarioAction* action);
// The same for keys already split (an "addUser" from the command line, say).
std::string ReadScenarioAction(const std::string& what, OptionValues& values,
                               const VideoLimits& limits, ScenarioAction* action);

}  // namespace wfserve

#endif  // WFSERVE_SRC_SCENARIO_ACTIONS_H_
