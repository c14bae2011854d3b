#include "simulated_peers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
void ReleaseEngine(void*) {}
#else
// The name the module's dependency has; dlopen with RTLD_NOLOAD finds the copy it loaded (and
// takes a reference, which ReleaseEngine gives back).
void* LoadedEngine() { return dlopen("libKORSURTC.so", RTLD_NOW | RTLD_NOLOAD); }
void* Symbol(void* library, const char* name) { return dlsym(library, name); }
void ReleaseEngine(void* library) { dlclose(library); }
#endif

template <typename F>
bool Find(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(Symbol(library, name));
  return *out != nullptr;
}

// The clip that an action with video keys names, or "".
std::string ClipName(const Json& action) {
  const auto what = action.find("do");
  if (what == action.end() || !(*what == "addUser" || *what == "userVideo" || *what == "camera")) {
    return "";
  }
  const auto it = action.find("clip");
  return it != action.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads the video keys of an action into a source desc. Answers "" or the error; *any tells
// whether a video key was given. `clip`: the id of the shared clip that "clip" names.
std::string ReadVideo(const Json& action, korsurtc_source_desc* desc, int clip, bool* any) {
  *any = false;
  if (action.contains("size")) {
    *any = true;
    const Json& size = action["size"];
    int w = 0, h = 0;
    char x = 0, rest = 0;
    if (!size.is_string() ||
        std::sscanf(size.get<std::string>().c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 ||
        (x != 'x' && x != 'X') || w < 2 || h < 2 || w > 4096 || h > 4096) {
      return "\"size\" must be \"WxH\" (2 to 4096 each)";
    }
    desc->width = w;
    desc->height = h;
  }
  auto integer = [&](const char* key, int low, int high, int* out) -> std::string {
    if (!action.contains(key)) return "";
    *any = true;
    const Json& v = action[key];
    if (!v.is_number_integer() || v.get<int64_t>() < low || v.get<int64_t>() > high) {
      return std::string("\"") + key + "\" must be an integer from " + std::to_string(low) +
             " to " + std::to_string(high);
    }
    *out = static_cast<int>(v.get<int64_t>());
    return "";
  };
  std::string error = integer("pattern", 1, 8, &desc->patternId);
  if (error.empty()) error = integer("rotation", -360, 360, &desc->rotation);
  if (!error.empty()) return error;
  if (action.contains("mirrored")) {
    *any = true;
    if (!action["mirrored"].is_boolean()) return "\"mirrored\" must be true or false";
    desc->mirrored = action["mirrored"].get<bool>() ? 1 : 0;
  }
  if (action.contains("fps")) {
    *any = true;
    const Json& fps = action["fps"];
    if (!fps.is_number() || !(fps.get<double>() >= 1 && fps.get<double>() <= 120))
      return "\"fps\" must be a number from 1 to 120";
    desc->frameIntervalUs = static_cast<int>(std::lround(1e6 / fps.get<double>()));
  }
  if (action.contains("clip")) {
    *any = true;
    if (!action["clip"].is_string() || action["clip"].get<std::string>().empty() || clip == 0)
      return "\"clip\" must be a file name";
    desc->clipId = clip;
  }
  return "";
}

std::string ReadUid(const Json& action, unsigned* uid) {
  const auto it = action.find("uid");
  if (it == action.end() || !it->is_number_unsigned() || it->get<uint64_t>() == 0 ||
      it->get<uint64_t>() > 0xffffffffu) {
    return "\"uid\" must be a user id (1 to 4294967295)";
  }
  *uid = static_cast<unsigned>(it->get<uint64_t>());
  return "";
}

std::string ReadSeconds(const Json& action, const char* key, int* ms) {
  if (!action.contains(key)) return "";
  const Json& v = action[key];
  if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 3600)) {
    return std::string("\"") + key + "\" must be seconds from 0 to 3600";
  }
  *ms = static_cast<int>(std::lround(v.get<double>() * 1000));
  return "";
}

}  // namespace

std::unique_ptr<SimulatedPeers> SimulatedPeers::Attach(std::function<void(const std::string&)> log,
                                                       bool default_peer,
                                                       std::vector<std::string> user_specs,
                                                       ClipLibrary::Post post, std::string* why) {
  void* library = LoadedEngine();
  if (!library) {
    *why = "the module loaded no engine library";
    return nullptr;
  }
  PeerControl control;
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
                     Find(library, "korsurtc_last_error", &control.last_error);
  // The module's own reference keeps the library loaded while it is.
  ReleaseEngine(library);
  if (!found) {
    *why = "the engine library has no control interface";
    return nullptr;
  }
  control.clips.last_error = control.last_error;
  return std::make_unique<SimulatedPeers>(control, std::move(log), default_peer,
                                          std::move(user_specs), std::move(post));
}

SimulatedPeers::SimulatedPeers(PeerControl control, std::function<void(const std::string&)> log,
                               bool default_peer, std::vector<std::string> user_specs,
                               ClipLibrary::Post post, size_t max_clip_bytes)
    : control_(control),
      log_(std::move(log)),
      default_peer_(default_peer),
      user_specs_(std::move(user_specs)),
      clips_(std::make_unique<ClipLibrary>(control.clips, std::move(post), max_clip_bytes)) {
  char device[512] = {};
  control_.current_device(KORSURTC_DEVICE_VIDEO, device, sizeof device);
  camera_device_ = device;
  CameraPattern(camera_device_);
}

SimulatedPeers::~SimulatedPeers() {
  for (const auto& entry : channels_) {
    for (const unsigned uid : entry.second.uids) RemoveUser(uid);
  }
}

bool SimulatedPeers::AddClipFolder(const std::filesystem::path& folder, std::string* error) {
  return clips_->AddFolder(folder, error);
}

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
    const int pattern = static_cast<int>(camera_patterns_.size() % 4) + 1;
    it = camera_patterns_.emplace(device_id, pattern).first;
  }
  return it->second;
}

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
  camera_device_ = device;
  log_("simulated camera: " + camera_device_ + " shows pattern " +
       std::to_string(CameraPattern(camera_device_)));
  for (const auto& entry : engines_) ShowCamera(entry.second);
}

void SimulatedPeers::ElementStarted(PP_Instance instance, const wfhost::Attributes& attributes) {
  // The instance's engine was made by its start-up: the latest one alive.
  const int count = control_.engine_count();
  if (count > 0) {
    engines_[instance] = control_.engine_id(count - 1);
    ShowCamera(engines_[instance]);
  }
  const Key key = KeyOf(attributes);
  elements_[instance] = key;
  if (key.first.empty()) return;  // the module joins no channel without one
  Channel& channel = channels_[key];
  if (channel.elements++ > 0) return;
  std::vector<std::string> users = user_specs_;
  if (users.empty() && default_peer_) users.push_back("{\"do\":\"addUser\"}");
  for (const std::string& user : users) {
    const Json parsed = Json::parse(user, nullptr, false);
    // A user meant for another channel waits for an element there.
    if (parsed.is_object() && parsed.contains("channel") && parsed["channel"] != key.first)
      continue;
    Start(instance, key, user, false, [this, channel = key.first](bool ok, const std::string& why) {
      if (!ok) log_("simulated peer: no user for channel '" + channel + "': " + why);
    });
  }
}

void SimulatedPeers::ElementEnded(PP_Instance instance, const wfhost::Attributes& attributes) {
  engines_.erase(instance);
  elements_.erase(instance);
  auto it = channels_.find(KeyOf(attributes));
  if (it == channels_.end() || --it->second.elements > 0) return;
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
                              const std::string& action, ScenarioDone done) {
  Start(instance, KeyOf(attributes), action, true, std::move(done));
}

bool SimulatedPeers::GlobalAction(const std::string& action, std::string* result) {
  const std::string error = Run(0, Key(), action, false, 0, result);
  if (!error.empty()) *result = error;
  return error.empty();
}

void SimulatedPeers::Start(PP_Instance instance, const Key& key, const std::string& text,
                           bool from_page, ScenarioDone done) {
  auto finish = [this, instance, key, text, from_page, done](int clip) {
    std::string result;
    const std::string error = Run(instance, key, text, from_page, clip, &result);
    done(error.empty(), error.empty() ? result : error);
  };
  const std::string clip = ClipName(Json::parse(text, nullptr, false));
  if (clip.empty()) return finish(0);
  clips_->Acquire(clip, from_page, [finish, done](int id, const std::string& error) {
    if (id == 0) return done(false, error);
    finish(id);
  });
}

std::string SimulatedPeers::Run(PP_Instance instance, const Key& key, const std::string& text,
                                bool from_page, int clip, std::string* result) {
  // A clip may have been loaded for an element that has ended since.
  if (instance != 0 && elements_.count(instance) == 0) return "the element has ended";
  try {
    return RunAction(instance, key, text, from_page, clip, result);
  } catch (const Json::exception& error) {
    // A key of the wrong type (json::value throws for it).
    return std::string("a value of the wrong type: ") + error.what();
  }
}

std::string SimulatedPeers::RunAction(PP_Instance instance, const Key& key, const std::string& text,
                                      bool from_page, int clip, std::string* result) {
  *result = "{}";
  const Json action = Json::parse(text, nullptr, false);
  if (!action.is_object() || !action.contains("do") || !action["do"].is_string())
    return "an action needs a \"do\"";
  const std::string what = action["do"].get<std::string>();
  const auto engine = engines_.find(instance);
  const bool haveEngine = instance != 0 && engine != engines_.end();

  if (what == "fail") {
    if (!action.contains("operation") || !action["operation"].is_string())
      return "\"fail\" needs an \"operation\"";
    const int status = action.value("status", -1);
    const int times = action.value("times", 1);
    if (status >= 0) return "\"status\" must be negative: a failure";
    if (control_.set_status(action["operation"].get<std::string>().c_str(), status, times) < 0)
      return control_.last_error();
    const std::string operation = action["operation"].get<std::string>();
    log_(times == 0
             ? "simulated engine: " + operation + " answers as it does again"
             : "simulated engine: " + operation + " answers " + std::to_string(status) +
                   (times < 0 ? " until cleared" : " " + std::to_string(times) + " time(s)"));
    return "";
  }
  if (instance == 0) return "\"" + what + "\" concerns an element";
  if (what == "event") {
    if (!haveEngine) return "the element has no engine";
    if (!action.contains("name") || !action["name"].is_string())
      return "\"event\" needs a \"name\"";
    std::vector<int64_t> ints;
    std::vector<std::string> strings;
    for (const Json& v : action.value("ints", Json::array())) {
      if (!v.is_number_integer()) return "\"ints\" must be integers";
      ints.push_back(v.get<int64_t>());
    }
    for (const Json& v : action.value("strings", Json::array())) {
      if (!v.is_string()) return "\"strings\" must be strings";
      strings.push_back(v.get<std::string>());
    }
    std::vector<const char*> texts;
    for (const std::string& s : strings) texts.push_back(s.c_str());
    if (control_.inject_event(engine->second, action["name"].get<std::string>().c_str(),
                              ints.data(), static_cast<int>(ints.size()), texts.data(),
                              static_cast<int>(texts.size())) < 0) {
      return control_.last_error();
    }
    return "";
  }
  if (what == "camera") {
    if (!haveEngine) return "the element has no engine";
    korsurtc_source_desc camera{};
    bool any = false;
    const std::string error = ReadVideo(action, &camera, clip, &any);
    if (!error.empty()) return error;
    if (camera.patternId == 0) camera.patternId = CameraPattern(camera_device_);
    if (control_.set_camera(engine->second, &camera) < 0) return control_.last_error();
    return "";
  }
  if (what == "users") {
    Json uids = Json::array();
    const auto channel = channels_.find(key);
    if (channel != channels_.end()) {
      for (const unsigned uid : channel->second.uids) {
        if (control_.user_in_channel(uid) > 0) uids.push_back(uid);
      }
    }
    *result = Json{{"uids", uids}}.dump();
    return "";
  }
  if (what == "addUser") {
    if (key.first.empty()) return "the element joins no channel";
    if (from_page && channels_[key].uids.size() >= kMaxUsersPerChannel) {
      return "a channel holds at most " + std::to_string(kMaxUsersPerChannel) +
             " simulated users; remove one first";
    }
    korsurtc_user_desc desc{};
    bool any = false;
    std::string error = ReadVideo(action, &desc.video, clip, &any);
    if (error.empty()) error = ReadSeconds(action, "join", &desc.joinAfterMs);
    if (error.empty()) error = ReadSeconds(action, "leave", &desc.leaveAfterMs);
    if (!error.empty()) return error;
    if (action.contains("uid")) {
      error = ReadUid(action, &desc.uid);
      if (!error.empty()) return error;
    }
    desc.noVideo = action.value("noVideo", false) || action.value("no-video", false) ? 1 : 0;
    // The element's encryption unless the user brings a secret of its own: the module uses
    // AES-256-XTS whenever it has a secret.
    const std::string secret = action.contains("secret") && action["secret"].is_string()
                                   ? action["secret"].get<std::string>()
                                   : key.second;
    desc.encryptionMode = secret.empty() ? nullptr : "aes-256-xts";
    desc.encryptionSecret = secret.empty() ? nullptr : secret.c_str();
    unsigned uid = 0;
    if (control_.add_user(key.first.c_str(), &desc, &uid) < 0) return control_.last_error();
    channels_[key].uids.push_back(uid);
    log_("simulated peer: user " + std::to_string(uid) + " joined channel '" + key.first + "'");
    *result = Json{{"uid", uid}}.dump();
    return "";
  }
  unsigned uid = 0;
  if (what == "removeUser" || what == "userVideo") {
    const std::string error = ReadUid(action, &uid);
    if (!error.empty()) return error;
  }
  if (what == "removeUser") {
    if (control_.remove_user(uid) < 0) return control_.last_error();
    std::string left = key.first;  // the user's own channel, whichever element removes it
    for (auto& channel : channels_) {
      auto& uids = channel.second.uids;
      if (std::find(uids.begin(), uids.end(), uid) != uids.end()) left = channel.first.first;
      uids.erase(std::remove(uids.begin(), uids.end(), uid), uids.end());
    }
    log_("simulated peer: user " + std::to_string(uid) + " left channel '" + left + "'");
    return "";
  }
  if (what == "userVideo") {
    korsurtc_source_desc video{};
    bool any = false;
    const std::string error = ReadVideo(action, &video, clip, &any);
    if (!error.empty()) return error;
    if (action.contains("enabled") && !action["enabled"].is_boolean())
      return "\"enabled\" must be true or false";
    const bool enabled = action.value("enabled", true);
    if (control_.set_user_video(uid, any ? &video : nullptr, enabled ? 0 : 1) < 0)
      return control_.last_error();
    return "";
  }
  return "unknown action \"" + what +
         "\" (addUser, removeUser, userVideo, camera, fail, event, users)";
}

}  // namespace wfserve
