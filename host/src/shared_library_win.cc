#include <windows.h>

#include <string>

#include "shared_library.h"
#include "wide_text.h"

namespace wfhost {
namespace {

// The system's text for a Windows error code, without its line end.
std::string ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length ? Utf8FromWide(std::wstring(buffer, length)) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

}  // namespace

void* OpenSharedLibrary(const std::string& path, std::string* error) {
  // LOAD_WITH_ALTERED_SEARCH_PATH looks for the module's own imports (KORSURTC.dll) in the
  // module's folder first, as the dynamic loader does with $ORIGIN on Linux. It wants a full path.
  const std::wstring wide = WideFromUtf8(path);
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  }
  if (length == 0 || length >= full.size()) {
    *error = "no full path: " + ErrorText(GetLastError());
    return nullptr;
  }
  full.resize(length);
  // No "cannot find the module" dialogs: a failure comes back as an error code.
  const UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD code = GetLastError();
  SetErrorMode(previous_mode);
  if (!module) *error = ErrorText(code);
  return reinterpret_cast<void*>(module);
}

void* SharedLibrarySymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseSharedLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

}  // namespace wfhost
