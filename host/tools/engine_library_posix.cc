#include "engine_library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "wfhost/library_file.h"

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

// ---- The staging folder on every way out ----
//
// The folder is named after the process (wrenfeather-host.PID.XXXXXX), so that one left by a
// killed run (SIGKILL runs no code) is known as such and removed at the next start. Signals
// that end the process run a handler that removes it and then ends the process as the signal
// would have. The paths are kept in fixed buffers for the handler, which may only make
// async-signal-safe calls.

constexpr char kStagingPrefix[] = "wrenfeather-host.";
// Every signal whose default action ends the process (SIGKILL cannot be caught).
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGBUS,  SIGABRT,
                                  SIGFPE,  SIGILL,  SIGPIPE, SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU,
                                  SIGXFSZ, SIGSYS,  SIGPROF, SIGVTALRM, SIGPOLL};

char staged_module[PATH_MAX];
char staged_engine[PATH_MAX];
char staged_folder[PATH_MAX];
struct sigaction previous_actions[sizeof kEndingSignals / sizeof kEndingSignals[0]];
bool handlers_installed = false;

void RemoveStaging(const char* folder, const char* module, const char* engine) {
  if (module[0]) unlink(module);
  if (engine[0]) unlink(engine);
  if (folder[0]) rmdir(folder);
}

void OnEndingSignal(int signal_number) {
  RemoveStaging(staged_folder, staged_module, staged_engine);
  // SA_RESETHAND put the previous action back: the signal now does what it would have done.
  raise(signal_number);
}

bool CopyPath(char* to, const std::string& from) {
  if (from.size() >= PATH_MAX) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

void InstallHandlers(const std::string& folder, const std::string& module,
                     const std::string& engine) {
  if (!CopyPath(staged_folder, folder) || !CopyPath(staged_module, module) ||
      !CopyPath(staged_engine, engine))
    return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    struct sigaction current;
    sigaction(kEndingSignals[i], nullptr, &current);
    previous_actions[i] = current;
    // A handler someone else set (a sanitizer's, a debugger's) is left in charge.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
    sigaction(kEndingSignals[i], &action, nullptr);
  }
  handlers_installed = true;
}

void RemoveHandlers() {
  if (!handlers_installed) return;
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    struct sigaction current;
    sigaction(kEndingSignals[i], nullptr, &current);
    if (current.sa_handler == OnEndingSignal)
      sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
  }
  handlers_installed = false;
  staged_folder[0] = staged_module[0] = staged_engine[0] = '\0';
}

// Folders of runs that were killed: named after a process that no longer exists, owned by this
// user, holding at most the two links.
void RemoveLeftOvers(const std::string& temp) {
  DIR* dir = opendir(temp.c_str());
  if (!dir) return;
  while (const struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, sizeof kStagingPrefix - 1, kStagingPrefix) != 0) continue;
    const size_t dot = name.find('.', sizeof kStagingPrefix - 1);
    if (dot == std::string::npos || dot == sizeof kStagingPrefix - 1) continue;
    const std::string pid_text =
        name.substr(sizeof kStagingPrefix - 1, dot - (sizeof kStagingPrefix - 1));
    if (pid_text.find_first_not_of("0123456789") != std::string::npos || pid_text.size() > 9)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
    const std::string folder = temp + "/" + name;
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
      continue;
    RemoveStaging(folder.c_str(), (folder + "/" + kModuleName).c_str(),
                  (folder + "/" + kEngineName).c_str());
  }
  closedir(dir);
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

  if (!wfhost::CheckLibraryFile(real_engine, error))
    return nullptr;  // the loader would die of SIGBUS in it

  const char* tmp = std::getenv("TMPDIR");
  const std::string temp = tmp && *tmp ? tmp : "/tmp";
  RemoveLeftOvers(temp);
  std::string folder = temp + "/" + kStagingPrefix + std::to_string(getpid()) + ".XXXXXX";
  if (!mkdtemp(folder.data())) {
    *error = "cannot make a staging folder in " + temp + ": " + std::strerror(errno);
    return nullptr;
  }
  library->staging_folder_ = folder;  // removed by the destructor from here on
  const std::string module_link = folder + "/" + kModuleName;
  const std::string engine_link = folder + "/" + kEngineName;
  InstallHandlers(folder, module_link, engine_link);
  if (symlink(real_module.c_str(), module_link.c_str()) != 0 ||
      symlink(real_engine.c_str(), engine_link.c_str()) != 0) {
    *error = "cannot make links in the staging folder " + folder + ": " + std::strerror(errno);
    return nullptr;
  }
  // Never unloaded (RTLD_NODELETE): the engine keeps state in its globals (the totals of
  // released engines among it), which an unload would turn into leaks.
  library->preloaded_ = dlopen(engine_link.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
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
    RemoveStaging(staging_folder_.c_str(), (staging_folder_ + "/" + kModuleName).c_str(),
                  (staging_folder_ + "/" + kEngineName).c_str());
    RemoveHandlers();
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
