// One loaded module: the library handle (or none, for entry points linked into the program) and
// its three entry points.
//
// Threads: main thread.
#ifndef WFHOST_SRC_MODULE_LOADER_H_
#define WFHOST_SRC_MODULE_LOADER_H_

#include <memory>
#include <string>

#include "wfhost/host.h"

namespace wfhost {

class LoadedModule {
 public:
  // Loads the file (dlopen, or LoadLibrary on Windows) and looks up the exports.
  // PPP_ShutdownModule is optional.
  static std::unique_ptr<LoadedModule> Open(const std::string& path, std::string* error);
  static std::unique_ptr<LoadedModule> InProcess(const ModuleEntryPoints& entry_points,
                                                 const std::string& name, std::string* error);
  ~LoadedModule();  // unloads the file
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  const ModuleEntryPoints& entry_points() const { return entry_points_; }
  const std::string& name() const { return name_; }

 private:
  LoadedModule(void* handle, ModuleEntryPoints entry_points, std::string name);

  void* handle_;  // owned library handle; null for an in-process module
  ModuleEntryPoints entry_points_;
  std::string name_;
};

}  // namespace wfhost

#endif  // WFHOST_SRC_MODULE_LOADER_H_
