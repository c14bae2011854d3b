#include "engine_library.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace wfhost_tool {
namespace {

// The name the module's dependency on the engine carries.
constexpr char kEngineName[] = "libKORSURTC.so";
constexpr char kModuleName[] = "wrenfeather.node";

std::string DlError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

std::string RealPath(const std::string& path, const char* what, std::string* error) {
  std::string why;
  const std::string resolved = ResolvedPath(path, &why);
  if (resolved.empty()) *error = std::string("cannot use the ") + what + " " + path + ": " + why;
  return resolved;
}

// The file a loaded library was opened from, or empty.
std::string LoadedFrom(void* handle) {
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  const std::string resolved = ResolvedPath(map->l_name, nullptr);
  return resolved.empty() ? std::string(map->l_name) : resolved;
}

template <typename F>
bool Lookup(void* handle, const char* name, F* out, std::string* missing) {
  *out = reinterpret_cast<F>(dlsym(handle, name));
  if (!*out && missing->empty()) *missing = name;
  return *out != nullptr;
}

}  // namespace

std::unique_ptr<EngineLibrary> EngineLibrary::Prepare(const std::string& module_path,
                                                      const std::string& engine_path,
                                                      std::string* error) {
  std::unique_ptr<EngineLibrary> library(new EngineLibrary());
  library->module_load_path_ = module_path;
  if (engine_path.empty()) return library;

  const std::string real_module = RealPath(module_path, "module", error);
  if (real_module.empty()) return nullptr;
  const std::string real_engine = RealPath(engine_path, "engine", error);
  if (real_engine.empty()) return nullptr;

  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/wrenfeather-host.XXXXXX";
  if (!mkdtemp(folder.data())) {
    *error = "cannot make a staging folder in " + folder.substr(0, folder.rfind('/')) + ": " + std::strerror(errno);
    return nullptr;
  }
  library->staging_folder_ = folder;  // removed by the destructor from here on
  const std::string module_link = folder + "/" + kModuleName;
  const std::string engine_link = folder + "/" + kEngineName;
  if (symlink(real_module.c_str(), module_link.c_str()) != 0 ||
      symlink(real_engine.c_str(), engine_link.c_str()) != 0) {
    *error = "cannot make links in the staging folder " + folder + ": " + std::strerror(errno);
    return nullptr;
  }
  library->preloaded_ = dlopen(engine_link.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library->preloaded_) {
    *error = "the engine " + engine_path + " does not load: " + DlError();
    return nullptr;
  }
  library->module_load_path_ = module_link;
  return library;
}

EngineLibrary::~EngineLibrary() {
  if (attached_) dlclose(attached_);
  if (preloaded_) dlclose(preloaded_);
  if (!staging_folder_.empty()) {
    unlink((staging_folder_ + "/" + kModuleName).c_str());
    unlink((staging_folder_ + "/" + kEngineName).c_str());
    rmdir(staging_folder_.c_str());
  }
}

bool EngineLibrary::Attach(std::string* error) {
  attached_ = dlopen(kEngineName, RTLD_NOW | RTLD_NOLOAD);
  if (!attached_) {
    if (!preloaded_) {
      // A module that runs without the engine (a test module): no engine, no control.
      return true;
    }
    *error = std::string("the module did not load an engine library named ") + kEngineName +
             ", so it cannot run with the chosen engine";
    return false;
  }
  engine_real_path_ = LoadedFrom(attached_);
  if (preloaded_ && LoadedFrom(preloaded_) != engine_real_path_) {
    *error = "the module runs with " + engine_real_path_ + " instead of the chosen engine " +
             LoadedFrom(preloaded_);
    return false;
  }
  void* h = attached_;
  std::string& missing = missing_function_;
  bool found = true;
  found &= Lookup(h, "korsurtc_last_error", &control_.last_error, &missing);
  found &= Lookup(h, "korsurtc_engine_count", &control_.engine_count, &missing);
  found &= Lookup(h, "korsurtc_engine_info_get", &control_.engine_info_get, &missing);
  found &= Lookup(h, "korsurtc_set_default_camera", &control_.set_default_camera, &missing);
  found &= Lookup(h, "korsurtc_add_user", &control_.add_user, &missing);
  found &= Lookup(h, "korsurtc_remove_user", &control_.remove_user, &missing);
  found &= Lookup(h, "korsurtc_stream_stats_get", &control_.stream_stats_get, &missing);
  has_control_ = found;
  return true;
}

}  // namespace wfhost_tool
