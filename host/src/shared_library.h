// The platform's shared library calls behind LoadedModule: dlopen on POSIX systems
// (shared_library_posix.cc), LoadLibraryW on Windows (shared_library_win.cc).
//
// Threads: main thread (the host loads and unloads modules there).
#ifndef WFHOST_SRC_SHARED_LIBRARY_H_
#define WFHOST_SRC_SHARED_LIBRARY_H_

#include <string>

namespace wfhost {

// Loads the file with every symbol resolved now and, on Windows, its own folder searched first
// for the libraries it needs. Null with *error set (the system's text) on failure.
void* OpenSharedLibrary(const std::string& path, std::string* error);
// The address of an exported name, or null.
void* SharedLibrarySymbol(void* handle, const char* name);
void CloseSharedLibrary(void* handle);

}  // namespace wfhost

#endif  // WFHOST_SRC_SHARED_LIBRARY_H_
