#include <dlfcn.h>
#include <sys/stat.h>

#include "shared_library.h"
#include "wfhost/library_file.h"

namespace wfhost {

void* OpenSharedLibrary(const std::string& path, std::string* error) {
  if (!CheckLibraryFile(path, error)) return nullptr;  // the loader would die of SIGBUS in it
  // So would it in a library the file needs from beside it (the module's engine, found
  // through its $ORIGIN run path).
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  for (const std::string& name : NeededLibraries(path)) {
    if (name.empty() || name.find('/') != std::string::npos) continue;
    const std::string beside = folder + "/" + name;
    struct stat info;
    if (stat(beside.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!CheckLibraryFile(beside, error)) {
      *error += " (" + name + ", which " + path + " needs)";
      return nullptr;
    }
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = why ? why : "unknown dlopen failure";
  }
  return handle;
}

void* SharedLibrarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

void CloseSharedLibrary(void* handle) { dlclose(handle); }

}  // namespace wfhost
