/*
 * Drives the simulated engine through functions looked up by name in the library that the module
 * has already loaded. Starting elements and page scenarios both become a ScenarioAction, which
 * Start holds until its clip is ready and Do turns into one or more control calls. The users added
 * are remembered per channel and secret, together with a count of elements, so that the last
 * element to end takes them along. Attach must come after the module has loaded, and the object
 * must be destroyed before the module is unloaded.
 */
#include "simulated_peers.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace wfserve {
namespace {

using Json = nlohmann::json;

#if defined(_WIN32)
// The engine the module's import named, if it is loaded; no reference is taken.
void* LoadedEngine() { return reinterpret_cast<void*>(GetModuleHandleW(L"KORSURTC.dll")); }
void* Symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
// GetModuleHandleW adds no reference, so there is none to give back; the empty function lets
// Attach run the same steps on both platforms.
void ReleaseEngine(void*) {}
#else
// The name the module's dependency has; dlopen with RTLD_NOLOAD finds the copy it loaded (and
// takes a reference, which ReleaseEngine gives back).
void* LoadedEngine() { return dlopen("libKORSURTC.so", RTLD_NOW | RTLD_NOLOAD); }
void* Symbol(void* library, const char* name) { return dlsym(library, name); }
void ReleaseEngine(void* library) { dlclose(library); }
#endif

// F is deduced from the field that out points to, so each symbol is cast to exactly the type it is
// later called with. A missing symbol leaves null there and ends the && chain in Attach.
template <typename F>
bool Find(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(Symbol(library, name));
  return *out != nullptr;
}

// The clip an action plays (a shared clip of the library), or "".
const std::string& ClipOf(const ScenarioAction& action) {
  return action.kind == ScenarioAction::Kind::kAddUser ? action.user.video.clip : action.video.clip;
}

// `clip`: the id of the shared clip that video.clip names, 0 for none.
korsurtc_source_desc SourceDesc(const VideoValues& video, int clip) {
  korsurtc_source_desc desc{};
  desc.width = video.width;
  desc.height = video.height;
  desc.rotation = video.rotation;
  desc.mirrored = video.mirrored ? 1 : 0;
  desc.patternId = video.pattern;
  desc.clipId = clip;
  // Turns a rate into microseconds per frame: 25 fps gives 40000, 30 fps gives 33333. A rate of
  // zero or less gives 0 and avoids the division.
  desc.frameIntervalUs = video.fps > 0 ? static_cast<int>(std::lround(1e6 / video.fps)) : 0;
  return desc;
}

// A device list as the page names it ("audioinput", "audiooutput", "videoinput"), already
// checked by the scenario reader.
int DeviceKind(const std::string& kind) {
  if (kind == "audioinput") return KORSURTC_DEVICE_RECORDING;
  if (kind == "audiooutput") return KORSURTC_DEVICE_PLAYBACK;
  return KORSURTC_DEVICE_VIDEO;
}

}  // namespace

std::unique_ptr<SimulatedPeers> SimulatedPeers::Attach(std::function<void(const std::string&)> log,
                                                       bool default_peer,
                                                       std::vector<UserValues> users,
                                                       ClipLibrary::Post post, std::string* why) {
  void* library = LoadedEngine();
  if (!library) {
    *why = "the module loaded no engine library";
    return nullptr;
  }
  PeerControl control;
  // All the functions are required: one missing name makes Attach fail, so later code calls them
  // without testing for null.
  const bool found = Find(library, "korsurtc_add_user", &control.add_user) &&
                     Find(library, "korsurtc_remove_user", &control.remove_user) &&
                     Find(library, "korsurtc_user_in_channel", &control.user_in_channel) &&
                     Find(library, "korsurtc_clip_from_bytes", &control.clips.clip_from_bytes) &&
                     Find(library, "korsurtc_clip_users", &control.clips.clip_users) &&
                     Find(library, "korsurtc_release_clip", &control.clips.release_clip) &&
                     Find(library, "korsurtc_set_user_video", &control.set_user_video) &&
                     Find(library, "korsurtc_set_camera", &control.set_camera) &&
                     Find(library, "korsurtc_set_status", &control.set_status) &&
                     Find(library, "korsurtc_inject_event", &control.inject_event) &&
                     Find(library, "korsurtc_engine_count", &control.engine_count) &&
                     Find(library, "korsurtc_engine_id", &control.engine_id) &&
                     Find(library, "korsurtc_current_device", &control.current_device) &&
                     Find(library, "korsurtc_plug_device", &control.plug_device) &&
                     Find(library, "korsurtc_last_error", &control.last_error);
  // The module's own reference keeps the library loaded while it is.
  ReleaseEngine(library);
  if (!found) {
    *why = "the engine library has no control interface";
    return nullptr;
  }
  control.clips.last_error = control.last_error;
  return std::make_unique<SimulatedPeers>(control, std::move(log), default_peer, std::move(users),
                                          std::move(post));
}

SimulatedPeers::SimulatedPeers(PeerControl control, std::function<void(const std::string&)> log,
                               bool default_peer, std::vector<UserValues> users,
                               ClipLibrary::Post post, size_t max_clip_bytes)
    : control_(control),
      log_(std::move(log)),
      default_peer_(default_peer),
      users_(std::move(users)),
      clips_(std::make_unique<ClipLibrary>(control.clips, std::move(post), max_clip_bytes)) {
  // The buffer starts zeroed, so it reads as an empty device name if the call writes nothing.
  char device[512] = {};
  control_.current_device(KORSURTC_DEVICE_VIDEO, device, sizeof device);
  camera_device_ = device;
  // Called for its side effect: the device in use at start is entered first and so gets pattern 1.
  CameraPattern(camera_device_);
}

// Covers the channels that still have elements; ElementEnded has already removed the users of the
// others. This body runs before clips_ is destroyed, so users go before the library whose clips
// they may play.
SimulatedPeers::~SimulatedPeers() {
  for (const auto& entry : channels_) {
    for (const unsigned uid : entry.second.uids) RemoveUser(uid);
  }
}

bool SimulatedPeers::AddClipFolder(const std::filesystem::path& folder, std::string* error) {
  return clips_->AddFolder(folder, error);
}

// The secret is part of the key, so two elements in the same channel with different secrets count
// as two entries, each with users of its own. Attributes that are absent leave empty strings.
SimulatedPeers::Key SimulatedPeers::KeyOf(const wfhost::Attributes& attributes) {
  // As the module reads them: a repeated name keeps its later value.
  Key key;
  for (const auto& attribute : attributes) {
    if (attribute.first == "channel") key.first = attribute.second;
    if (attribute.first == "secret") key.second = attribute.second;
  }
  return key;
}

void SimulatedPeers::RemoveUser(unsigned uid) {
  // A user that already left on its own (a "leave" time) is still known to the engine.
  if (control_.remove_user(uid) < 0) log_(std::string("simulated peer: ") + control_.last_error());
}

int SimulatedPeers::CameraPattern(const std::string& device_id) {
  auto it = camera_patterns_.find(device_id);
  if (it == camera_patterns_.end()) {
    // The size is taken before the new entry goes in: the first device gets 0 % 4 + 1 = 1, the
    // fourth 4 and the fifth 1 again. Entries are not erased, so a device chosen again keeps its
    // pattern.
    const int pattern = static_cast<int>(camera_patterns_.size() % 4) + 1;
    it = camera_patterns_.emplace(device_id, pattern).first;
  }
  return it->second;
}

// Only the pattern is set and the other fields stay zero. A device change therefore sends this
// plain description even to an engine whose camera a page has set through a "camera" action.
void SimulatedPeers::ShowCamera(int engine) {
  korsurtc_source_desc camera{};
  camera.patternId = CameraPattern(camera_device_);
  if (control_.set_camera(engine, &camera) < 0)
    log_(std::string("simulated camera: ") + control_.last_error());
}

void SimulatedPeers::Tick() {
  char device[512] = {};
  control_.current_device(KORSURTC_DEVICE_VIDEO, device, sizeof device);
  if (camera_device_ == device) return;
  // Must be updated before the calls below, because ShowCamera reads the device from this field
  // and not from an argument.
  camera_device_ = device;
  log_("simulated camera: " + camera_device_ + " shows pattern " +
       std::to_string(CameraPattern(camera_device_)));
  for (const auto& entry : engines_) ShowCamera(entry.second);
}

void SimulatedPeers::ElementStarted(PP_Instance instance, const wfhost::Attributes& attributes) {
  // The instance's engine was made by its start-up: the latest one alive.
  const int count = control_.engine_count();
  // Without an engine the instance gets no entry in engines_, and Do then answers its event and
  // camera actions with an error.
  if (count > 0) {
    engines_[instance] = control_.engine_id(count - 1);
    ShowCamera(engines_[instance]);
  }
  const Key key = KeyOf(attributes);
  // Has to be set before Start is called below, which treats an instance missing from elements_ as
  // ended.
  elements_[instance] = key;
  if (key.first.empty()) return;  // the module joins no channel without one
  Channel& channel = channels_[key];
  // Only the first element of a channel brings in the users; later ones just raise the count that
  // ElementEnded lowers.
  if (channel.elements++ > 0) return;
  std::vector<UserValues> users = users_;
  if (users.empty() && default_peer_) users.emplace_back();
  for (const UserValues& user : users) {
    // A user meant for another channel waits for an element there.
    if (!user.channel.empty() && user.channel != key.first) continue;
    ScenarioAction action;
    action.kind = ScenarioAction::Kind::kAddUser;
    action.user = user;
    // Passing false for from_page exempts these users from the limit per channel. The callback
    // keeps its own copy of the channel name, since it may run after this method has returned,
    // once a clip is loaded.
    Start(instance, key, action, false,
          [this, channel = key.first](bool ok, const std::string& why) {
            if (!ok) log_("simulated peer: no user for channel '" + channel + "': " + why);
          });
  }
}

// The attributes must yield the same key as at the start, or the channel's count is not lowered.
// An element without a channel has no entry in channels_ and returns early.
void SimulatedPeers::ElementEnded(PP_Instance instance, const wfhost::Attributes& attributes) {
  engines_.erase(instance);
  elements_.erase(instance);
  auto it = channels_.find(KeyOf(attributes));
  if (it == channels_.end() || --it->second.elements > 0) return;
  // The uids and the name are copied out because erasing the entry destroys them. The entry goes
  // first, and a user that the engine fails to remove is logged without stopping the rest.
  const std::vector<unsigned> uids = it->second.uids;
  const std::string channel = it->first.first;
  channels_.erase(it);
  for (const unsigned uid : uids) {
    if (control_.remove_user(uid) < 0) {
      log_(std::string("simulated peer: ") + control_.last_error());
      continue;
    }
    log_("simulated peer: user " + std::to_string(uid) + " left channel '" + channel + "'");
  }
}

void SimulatedPeers::Scenario(PP_Instance instance, const wfhost::Attributes& attributes,
                              const std::string& text, ScenarioDone done) {
  ScenarioAction action;
  const std::string error = ParseScenarioAction(text, &action);
  // Text that does not parse is answered at once and changes nothing.
  if (!error.empty()) return done(false, error);
  Start(instance, KeyOf(attributes), action, true, std::move(done));
}

std::string SimulatedPeers::Fail(const FailValues& fail) {
  // A negative result means failure in this interface, and last_error is read straight after it
  // for the reason.
  if (control_.set_status(fail.operation.c_str(), fail.status, fail.times) < 0)
    return control_.last_error();
  log_(fail.times == 0
           ? "simulated engine: " + fail.operation + " answers as it does again"
           : "simulated engine: " + fail.operation + " answers " + std::to_string(fail.status) +
                 (fail.times < 0 ? " until cleared"
                                 : " " + std::to_string(fail.times) + " time(s)"));
  return "";
}

void SimulatedPeers::Start(PP_Instance instance, const Key& key, const ScenarioAction& action,
                           bool from_page, ScenarioDone done) {
  // Captures key, action and done by value: a clip may arrive long after the caller's references
  // have gone. Instance 0 stands for no element and skips the check that the element is still
  // alive.
  auto finish = [this, instance, key, action, from_page, done](int clip) {
    // A clip may have been loaded for an element that has ended since.
    if (instance != 0 && elements_.count(instance) == 0)
      return done(false, "the element has ended");
    // Actions with nothing to report leave this empty JSON object as their answer.
    std::string result = "{}";
    const std::string error = Do(instance, key, action, from_page, clip, &result);
    done(error.empty(), error.empty() ? result : error);
  };
  const std::string& clip = ClipOf(action);
  // Without a clip the action runs and is answered before Start returns, so callers must be ready
  // for done to be called at once.
  if (clip.empty()) return finish(0);
  clips_->Acquire(clip, from_page, [finish, done](int id, const std::string& error) {
    if (id == 0) return done(false, error);
    finish(id);
  });
}

std::string SimulatedPeers::Do(PP_Instance instance, const Key& key, const ScenarioAction& action,
                               bool from_page, int clip, std::string* result) {
  using Kind = ScenarioAction::Kind;
  const auto engine = engines_.find(instance);
  const bool haveEngine = engine != engines_.end();
  switch (action.kind) {
    case Kind::kFail:
      return Fail(action.fail);
    case Kind::kEvent: {
      if (!haveEngine) return "the element has no engine";
      // These pointers borrow from action.strings, which stays unchanged until inject_event
      // returns.
      std::vector<const char*> texts;
      for (const std::string& s : action.strings) texts.push_back(s.c_str());
      if (control_.inject_event(engine->second, action.event.c_str(), action.ints.data(),
                                static_cast<int>(action.ints.size()), texts.data(),
                                static_cast<int>(texts.size())) < 0) {
        return control_.last_error();
      }
      return "";
    }
    case Kind::kCamera: {
      if (!haveEngine) return "the element has no engine";
      korsurtc_source_desc camera = SourceDesc(action.video, clip);
      // A pattern of 0 means that the action chose none, so the current device's own pattern is
      // used.
      if (camera.patternId == 0) camera.patternId = CameraPattern(camera_device_);
      if (control_.set_camera(engine->second, &camera) < 0) return control_.last_error();
      return "";
    }
    case Kind::kUsers: {
      Json uids = Json::array();
      // Uses find, so that asking about an unknown channel does not create an entry for it.
      const auto channel = channels_.find(key);
      if (channel != channels_.end()) {
        for (const unsigned uid : channel->second.uids) {
          // The list also holds users whose join time has not come or who left by themselves, so
          // the engine is asked about each one.
          if (control_.user_in_channel(uid) > 0) uids.push_back(uid);
        }
      }
      *result = Json{{"uids", uids}}.dump();
      return "";
    }
    case Kind::kAddUser: {
      if (key.first.empty()) return "the element joins no channel";
      // The size counts the users added at element start as well: with 16 listed, a page's request
      // for a 17th is refused.
      if (from_page && channels_[key].uids.size() >= kMaxUsersPerChannel) {
        return "a channel holds at most " + std::to_string(kMaxUsersPerChannel) +
               " simulated users; remove one first";
      }
      const UserValues& user = action.user;
      korsurtc_user_desc desc{};
      desc.video = SourceDesc(user.video, clip);
      desc.uid = user.uid;
      desc.noVideo = user.no_video ? 1 : 0;
      // Seconds become whole milliseconds, rounded to the nearest: 1.5 gives 1500.
      desc.joinAfterMs = static_cast<int>(std::lround(user.join_after * 1000));
      desc.leaveAfterMs = static_cast<int>(std::lround(user.leave_after * 1000));
      // The element's encryption unless the user brings a secret of its own: the module uses
      // AES-256-XTS whenever it has a secret.
      const std::string secret = user.secret.value_or(key.second);
      // A secret the user brings counts even when it is empty, and then both fields are null
      // although the element has a secret. The string is a local that outlives the add_user call,
      // which keeps its pointer valid for that call.
      desc.encryptionMode = secret.empty() ? nullptr : "aes-256-xts";
      desc.encryptionSecret = secret.empty() ? nullptr : secret.c_str();
      unsigned uid = 0;
      if (control_.add_user(key.first.c_str(), &desc, &uid) < 0) return control_.last_error();
      // Recorded only after the engine has accepted the user; this list is what ElementEnded and
      // the destructor later remove from.
      channels_[key].uids.push_back(uid);
      log_("simulated peer: user " + std::to_string(uid) + " joined channel '" + key.first + "'");
      *result = Json{{"uid", uid}}.dump();
      return "";
    }
    case Kind::kRemoveUser: {
      // The engine goes first: if it refuses, the lists stay as they are.
      if (control_.remove_user(action.uid) < 0) return control_.last_error();
      std::string left = key.first;  // the user's own channel, whichever element removes it
      // Searches every channel, since a page may remove a user that belongs to another element's
      // channel. A uid in no list is logged under the asking element's channel.
      for (auto& channel : channels_) {
        auto& uids = channel.second.uids;
        if (std::find(uids.begin(), uids.end(), action.uid) != uids.end())
          left = channel.first.first;
        uids.erase(std::remove(uids.begin(), uids.end(), action.uid), uids.end());
      }
      log_("simulated peer: user " + std::to_string(action.uid) + " left channel '" + left + "'");
      return "";
    }
    case Kind::kPlugDevice:
    case Kind::kUnplugDevice: {
      const bool plug = action.kind == Kind::kPlugDevice;
      if (control_.plug_device(DeviceKind(action.device_kind), action.device_id.c_str(),
                               action.device_label.c_str(), plug ? 1 : 0) < 0)
        return control_.last_error();
      log_("simulated machine: " + action.device_kind + " " + action.device_id +
           (plug ? " plugged in" : " unplugged"));
      return "";
    }
    case Kind::kStall:
      if (!stall_) return "this host cannot stall its main thread";
      // Runs before Start passes the answer to done, so the answer can go out first only if stall_
      // postpones the wait instead of sleeping here.
      stall_(std::chrono::milliseconds(action.stall_ms));
      return "";
    case Kind::kUserVideo: {
      const korsurtc_source_desc video = SourceDesc(action.video, clip);
      // Null tells the engine that no new source was given, where a zeroed description would count
      // as one. The last argument means "no video", hence the inverted flag.
      if (control_.set_user_video(action.uid, action.video_given ? &video : nullptr,
                                  action.enabled ? 0 : 1) < 0)
        return control_.last_error();
      return "";
    }
  }
  return "unknown action";
}

}  // namespace wfserve
