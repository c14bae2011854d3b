/*
 * Wraps dlopen, dlsym and dlclose, checking the file before loading and passing a load failure
 * back as text.
 */
#include <dlfcn.h>

#include "shared_library.h"
#include "wfhost/library_file.h"

namespace wfhost {

void* OpenSharedLibrary(const std::string& path, std::string* error) {
  if (!CheckLibraryFile(path, error)) return nullptr;  // the loader would die of SIGBUS in it
  // Clears any earlier error, so the text read below belongs to this dlopen.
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
