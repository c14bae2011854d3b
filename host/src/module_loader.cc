/*
 * Makes a LoadedModule from a library file or from functions linked into the program. Both ways
 * refuse a module without initialize or get_interface, so callers may use these two unchecked,
 * while shutdown can be null. The object owns the library handle, so tables and callbacks from the
 * library must not be used after it is destroyed.
 */
#include "module_loader.h"

#include <vector>

#include "shared_library.h"

namespace wfhost {

LoadedModule::LoadedModule(void* handle, ModuleEntryPoints entry_points, std::string name)
    : handle_(handle), entry_points_(entry_points), name_(std::move(name)) {}

LoadedModule::~LoadedModule() {
  if (handle_) CloseSharedLibrary(handle_);
}

std::unique_ptr<LoadedModule> LoadedModule::Open(const std::string& path, std::string* error) {
  std::string why;
  void* handle = OpenSharedLibrary(path, &why);
  if (!handle) {
    *error = "cannot load module '" + path + "': " + why;
    return nullptr;
  }
  ModuleEntryPoints entry;
  entry.initialize = reinterpret_cast<PP_InitializeModule_Func>(
      SharedLibrarySymbol(handle, "PPP_InitializeModule"));
  entry.get_interface =
      reinterpret_cast<PP_GetInterface_Func>(SharedLibrarySymbol(handle, "PPP_GetInterface"));
  entry.shutdown =
      reinterpret_cast<PP_ShutdownModule_Func>(SharedLibrarySymbol(handle, "PPP_ShutdownModule"));
  // Both names are collected so that one message can report them together.
  std::vector<std::string> missing;
  if (!entry.initialize) missing.push_back("PPP_InitializeModule");
  if (!entry.get_interface) missing.push_back("PPP_GetInterface");
  if (!missing.empty()) {
    // Closed by hand, because no LoadedModule owns the handle yet.
    CloseSharedLibrary(handle);
    std::string names = missing[0];
    if (missing.size() > 1) names += " and " + missing[1];
    *error = "module '" + path + "' does not export " + names;
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot be used.
  return std::unique_ptr<LoadedModule>(new LoadedModule(handle, entry, path));
}

std::unique_ptr<LoadedModule> LoadedModule::InProcess(const ModuleEntryPoints& entry_points,
                                                      const std::string& name, std::string* error) {
  // When both are null, the message names only PPP_InitializeModule.
  if (!entry_points.initialize || !entry_points.get_interface) {
    *error = "module '" + name + "' lacks " +
             std::string(!entry_points.initialize ? "PPP_InitializeModule" : "PPP_GetInterface");
    return nullptr;
  }
  return std::unique_ptr<LoadedModule>(new LoadedModule(nullptr, entry_points, name));
}

}  // namespace wfhost
