// The simulated side of the calls that served elements join, through the simulated engine's
// control interface:
//  - users: by default one simulated remote user in each channel an element joins, added with
//    that element's secret (so its encryption matches) when the first element of the channel
//    starts; --user specs replace it with users of their own. Every user of a channel leaves
//    when its last element ends.
//  - scenarios: actions a page asks for through the bridge ({"do": ...}, below), and the same
//    actions from the command line: add and remove users, stop, start and change a user's
//    video, change an element's camera, fail an engine step, fire an engine event.
//  - the camera follows the machine's video device: each camera device shows its own pattern
//    (1, 2, 3, 4, 1, ... in the order the devices are first chosen), on every element.
//
// Actions, as JSON objects; video keys are "size" ("WxH"), "pattern" (1 to 8), "clip" (a .y4m
// file), "rotation" (degrees), "mirrored" (bool), "fps":
//   {"do":"addUser", video keys, "uid", "noVideo", "join" and "leave" (seconds), "channel",
//    "secret"}                                      result {"uid": N}
//   {"do":"removeUser","uid":N}
//   {"do":"userVideo","uid":N,"enabled":true|false, video keys}   a user's video stops, starts
//                                                   or changes (video keys give a new source)
//   {"do":"camera", video keys}                     the element's own camera
//   {"do":"fail","operation":"joinChannel","status":-17,"times":1}   the next `times` calls
//                                                   (-1: every call, 0: clear) answer `status`
//   {"do":"event","name":"onConnectionLost","ints":[...],"strings":[...]}   on the element's engine
//   {"do":"users"}                                  result {"uids": [...]}: the users in the
//                                                   element's channel now (not those still to
//                                                   join or gone)
//   {"do":"plugDevice","kind":"videoinput","deviceId":ID,"label":NAME}   a device is plugged in
//   {"do":"unplugDevice","kind":"audioinput","deviceId":ID}   or unplugged: the lists change and
//                                                   every engine reports it
//   {"do":"stall","seconds":N}                      the main thread runs nothing for N seconds
//                                                   (every element's, as they share it), once
//                                                   the answer is sent
// A channel holds at most kMaxUsersPerChannel users that a page added; a page's addUser beyond
// that is refused. An action that names a clip the library does not hold yet is answered once
// the clip is loaded, off the main thread.
//
// The host never links the engine: the control functions are looked up in the engine library
// that the loaded module brought in, so an engine without them simply gives no simulated side.
//
// Threads: main thread (ElementObserver, Tick).
#ifndef WFSERVE_SRC_SIMULATED_PEERS_H_
#define WFSERVE_SRC_SIMULATED_PEERS_H_

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge_hub.h"
#include "clip_library.h"
#include "korsurtc/control.h"
#include "scenario_actions.h"

namespace wfserve {

// The control functions used, as the engine library exports them.
struct PeerControl {
  int (*add_user)(const char* channel, const korsurtc_user_desc* desc, unsigned* uid) = nullptr;
  int (*remove_user)(unsigned uid) = nullptr;
  int (*set_user_video)(unsigned uid, const korsurtc_source_desc* video, int noVideo) = nullptr;
  int (*set_camera)(int engine, const korsurtc_source_desc* desc) = nullptr;
  int (*set_status)(const char* operation, int status, int times) = nullptr;
  int (*inject_event)(int engine, const char* event, const int64_t* ints, int intCount,
                      const char* const* strings, int stringCount) = nullptr;
  int (*engine_count)() = nullptr;
  int (*engine_id)(int index) = nullptr;
  int (*current_device)(int kind, char* buf, int size) = nullptr;
  int (*plug_device)(int kind, const char* id, const char* name, int plugged) = nullptr;
  int (*user_in_channel)(unsigned uid) = nullptr;
  const char* (*last_error)() = nullptr;
  ClipControl clips;
};

class SimulatedPeers : public ElementObserver {
 public:
  static constexpr size_t kMaxUsersPerChannel = 16;

  // After the module has loaded: null with *why set when its engine has no control interface.
  // `default_peer`: one user per channel unless `users` (from --user, each played in the
  // channel of the first element that starts in it, or in its own channel) are given.
  // `post` runs a task on the main thread (a loaded clip is handed over through it).
  static std::unique_ptr<SimulatedPeers> Attach(std::function<void(const std::string&)> log,
                                                bool default_peer, std::vector<UserValues> users,
                                                ClipLibrary::Post post, std::string* why);
  SimulatedPeers(PeerControl control, std::function<void(const std::string&)> log,
                 bool default_peer, std::vector<UserValues> users, ClipLibrary::Post post,
                 size_t max_clip_bytes = ClipLibrary::kDefaultMaxBytes);
  // A folder that pages may name clips in (the page folder, --clips), in the order looked at.
  bool AddClipFolder(const std::filesystem::path& folder, std::string* error);
  const ClipLibrary& clips() const { return *clips_; }
  ~SimulatedPeers() override;  // removes the users still present; before the module is unloaded

  void ElementStarted(PP_Instance instance, const wfhost::Attributes& attributes) override;
  void ElementEnded(PP_Instance instance, const wfhost::Attributes& attributes) override;
  void Scenario(PP_Instance instance, const wfhost::Attributes& attributes,
                const std::string& action, ScenarioDone done) override;
  // An engine step made to fail, for no element in particular (--fail). Answers "" or the
  // engine's reason (an unknown operation).
  std::string Fail(const FailValues& fail);

  // What "stall" calls: holds the main thread's tasks for the duration.
  void SetStall(std::function<void(std::chrono::milliseconds)> stall) { stall_ = std::move(stall); }

  // Main loop: a new current camera device shows its pattern on every element.
  void Tick();

 private:
  using Key = std::pair<std::string, std::string>;  // channel, secret
  struct Channel {
    int elements = 0;
    std::vector<unsigned> uids;  // users this host added, oldest first
  };

  static Key KeyOf(const wfhost::Attributes& attributes);
  // Runs one action for an element (instance 0: none) once its clip, if it names one, is held;
  // done may be called later. `from_page`: a page's action (its clips from the clip folders).
  void Start(PP_Instance instance, const Key& key, const ScenarioAction& action, bool from_page,
             ScenarioDone done);
  // Answers the error, or "" with *result. `clip`: the id of the action's clip, if it has one.
  std::string Do(PP_Instance instance, const Key& key, const ScenarioAction& action, bool from_page,
                 int clip, std::string* result);
  void RemoveUser(unsigned uid);
  int CameraPattern(const std::string& device_id);
  void ShowCamera(int engine);

  const PeerControl control_;
  std::function<void(const std::string&)> log_;
  std::function<void(std::chrono::milliseconds)> stall_;
  const bool default_peer_;
  const std::vector<UserValues> users_;
  std::map<Key, Channel> channels_;
  std::map<PP_Instance, int> engines_;          // each element's engine id
  std::map<PP_Instance, Key> elements_;         // the live elements, for late clip hand-overs
  std::map<std::string, int> camera_patterns_;  // device id -> pattern, in order of first choice
  std::string camera_device_;                   // the current video device when last looked
  std::unique_ptr<ClipLibrary> clips_;
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_SIMULATED_PEERS_H_
