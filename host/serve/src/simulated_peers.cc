#include "simulated_peers.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace wfserve {
namespace {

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

}  // namespace

std::unique_ptr<SimulatedPeers> SimulatedPeers::Attach(std::function<void(const std::string&)> log, std::string* why) {
  void* library = LoadedEngine();
  if (!library) {
    *why = "the module loaded no engine library";
    return nullptr;
  }
  PeerControl control;
  const bool found = Find(library, "korsurtc_add_user", &control.add_user) &&
                     Find(library, "korsurtc_remove_user", &control.remove_user) &&
                     Find(library, "korsurtc_last_error", &control.last_error);
  // The module's own reference keeps the library loaded while it is.
  ReleaseEngine(library);
  if (!found) {
    *why = "the engine library has no control interface";
    return nullptr;
  }
  return std::make_unique<SimulatedPeers>(control, std::move(log));
}

SimulatedPeers::SimulatedPeers(PeerControl control, std::function<void(const std::string&)> log)
    : control_(control), log_(std::move(log)) {}

SimulatedPeers::~SimulatedPeers() {
  for (const auto& entry : peers_) {
    if (control_.remove_user(entry.second.uid) < 0) log_(std::string("simulated peer: ") + control_.last_error());
  }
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

void SimulatedPeers::ElementStarted(PP_Instance, const wfhost::Attributes& attributes) {
  const Key key = KeyOf(attributes);
  if (key.first.empty()) return;  // the module joins no channel without one
  Peer& peer = peers_[key];
  if (peer.elements++ > 0) return;
  korsurtc_user_desc desc{};
  // The element's encryption: the module uses AES-256-XTS whenever it has a secret.
  desc.encryptionMode = key.second.empty() ? nullptr : "aes-256-xts";
  desc.encryptionSecret = key.second.empty() ? nullptr : key.second.c_str();
  const int status = control_.add_user(key.first.c_str(), &desc, &peer.uid);
  if (status < 0) {
    log_("simulated peer: no user for channel '" + key.first + "': " + control_.last_error());
    peers_.erase(key);
    return;
  }
  log_("simulated peer: user " + std::to_string(peer.uid) + " joined channel '" + key.first + "'");
}

void SimulatedPeers::ElementEnded(PP_Instance, const wfhost::Attributes& attributes) {
  auto it = peers_.find(KeyOf(attributes));
  if (it == peers_.end() || --it->second.elements > 0) return;
  const unsigned uid = it->second.uid;
  const std::string channel = it->first.first;
  peers_.erase(it);
  if (control_.remove_user(uid) < 0) {
    log_(std::string("simulated peer: ") + control_.last_error());
    return;
  }
  log_("simulated peer: user " + std::to_string(uid) + " left channel '" + channel + "'");
}

}  // namespace wfserve
