// The engine library the module runs with, and its control interface as the host uses it.
//
// Linux (engine_library_posix.cc): the module links libKORSURTC.so by name and finds it beside
// itself ($ORIGIN). To run a module with an engine file from somewhere else, the host makes a
// staging folder holding two symbolic links, wrenfeather.node (to the module) and
// libKORSURTC.so (to the engine), loads the engine from there first (RTLD_GLOBAL) and then the
// module from there. The module's dependency then
// resolves to that same file whichever way the dynamic loader matches it: by the engine's soname,
// by $ORIGIN of the module's link, or by the file's identity. After the module has loaded, the
// host checks that the library the module's dependency names is the chosen engine.
//
// Windows (engine_library_win.cc): an import is matched by file name against the modules already
// loaded, so the chosen engine is loaded first as KORSURTC.dll (a copy in a staging folder when
// the file has another name) and the module then from its own path.
//
// The host never links the engine: the korsurtc_* control functions are looked up in the loaded
// library, so any engine file works; one without them runs the call with no simulated users.
//
// Threads: main thread (loading, checking, closing). The control functions themselves may be
// called from any thread.
#ifndef WFHOST_TOOLS_ENGINE_LIBRARY_H_
#define WFHOST_TOOLS_ENGINE_LIBRARY_H_

#include <memory>
#include <string>

#include "korsurtc/control.h"

namespace wfhost_tool {

// The control functions the host uses, looked up by name in the loaded engine.
struct EngineControl {
  decltype(&korsurtc_last_error) last_error = nullptr;
  decltype(&korsurtc_engine_count) engine_count = nullptr;
  decltype(&korsurtc_engine_info_get) engine_info_get = nullptr;
  decltype(&korsurtc_set_default_camera) set_default_camera = nullptr;
  decltype(&korsurtc_add_user) add_user = nullptr;
  decltype(&korsurtc_remove_user) remove_user = nullptr;
  decltype(&korsurtc_stream_stats_get) stream_stats_get = nullptr;
};

class EngineLibrary {
 public:
  // Prepares the engine before the module is loaded. `engine_path` empty: the module's own
  // dependency is used, nothing is loaded now. Otherwise the file is loaded, through a staging
  // folder where needed. Answers null with *error set when the file does not load.
  static std::unique_ptr<EngineLibrary> Prepare(const std::string& module_path,
                                                const std::string& engine_path, std::string* error);
  ~EngineLibrary();  // closes the handle and removes the staging folder; after the module is
                     // unloaded
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  // The path to give Host::LoadModule: the module itself, or its link in the staging folder.
  const std::string& module_load_path() const { return module_load_path_; }

  // After the module has loaded: finds the library the module's dependency resolved to, checks
  // that it is the chosen engine file and looks up the control functions. False with *error
  // set when the module did not load the chosen engine. A module that loads no engine at all
  // (a test module) is accepted when no engine file was chosen: engine_path() stays empty.
  bool Attach(std::string* error);

  // The engine file in use, with links resolved (after Attach); empty when there is none.
  const std::string& engine_path() const { return engine_real_path_; }
  // The control functions, or null when the engine lacks one of them (after Attach).
  const EngineControl* control() const { return has_control_ ? &control_ : nullptr; }
  // The first control function the engine lacks, when control() is null.
  const std::string& missing_function() const { return missing_function_; }

 private:
  EngineLibrary() = default;

  // Library handles (void* on Linux, HMODULE on Windows).
  void* preloaded_ = nullptr;  // the engine loaded before the module (engine given), or null
  void* attached_ = nullptr;   // the module's dependency, found after loading
  std::string staging_folder_;
  std::string module_load_path_;
  std::string engine_real_path_;
  EngineControl control_;
  bool has_control_ = false;
  std::string missing_function_;
};

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_ENGINE_LIBRARY_H_
