#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "engine_library.h"
#include "platform.h"

namespace wfhost_tool {
namespace {

// The name under which the module imports the engine.
constexpr wchar_t kEngineName[] = L"KORSURTC.dll";

std::wstring Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], n);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0], n,
                        nullptr, nullptr);
  }
  return text;
}

std::string SystemError(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 && text ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return Utf8(message);
}

std::string LoadedFrom(HMODULE module) {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD n = 0;
  while ((n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  return n == 0 ? std::string() : Utf8(std::wstring(path.data(), n));
}

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Staging folders of runs that ended without removing theirs (killed, or stopped with Ctrl+C:
// the engine copy cannot be deleted while it is loaded, so no handler can remove it). Each is
// named after its process; one whose process is gone is removed. A folder whose copy is still
// loaded by a live process cannot be deleted anyway.
void RemoveLeftOvers(const std::wstring& temp) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((temp + L"wrenfeather-host.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::wstring name = found.cFileName;
    const std::wstring pid_text = name.substr(name.find(L'.') + 1);
    if (pid_text.empty() || pid_text.size() > 10 ||
        pid_text.find_first_not_of(L"0123456789") != std::wstring::npos)
      continue;
    const DWORD pid = static_cast<DWORD>(std::wcstoul(pid_text.c_str(), nullptr, 10));
    if (pid == GetCurrentProcessId()) continue;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    const bool alive = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (process) CloseHandle(process);
    if (alive) continue;
    const std::wstring folder = temp + name;
    DeleteFileW((folder + L"\\" + kEngineName).c_str());
    RemoveDirectoryW(folder.c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

template <typename F>
bool Lookup(HMODULE module, const char* name, F* out, std::string* missing) {
  *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (!*out && missing->empty()) *missing = name;
  return *out != nullptr;
}

}  // namespace

// Windows matches an import against the modules already loaded by file name, wherever they were
// loaded from. So the chosen engine is loaded first under the name KORSURTC.dll: as it is when
// it has that name, else as a copy in a staging folder. The module itself loads from its own path.
std::unique_ptr<EngineLibrary> EngineLibrary::Prepare(const std::string& module_path,
                                                      const std::string& engine_path,
                                                      std::string* error) {
  std::unique_ptr<EngineLibrary> library(new EngineLibrary());
  library->module_load_path_ = module_path;
  if (engine_path.empty()) return library;

  std::string why;
  const std::string real_engine = ResolvedPath(engine_path, &why);
  if (real_engine.empty()) {
    *error = "cannot use the engine " + engine_path + ": " + why;
    return nullptr;
  }
  library->engine_real_path_ = real_engine;
  std::wstring load_path = Wide(real_engine);
  if (_wcsicmp(FileName(load_path).c_str(), kEngineName) != 0) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0) {
      *error = "cannot find the temporary folder: " + SystemError(GetLastError());
      return nullptr;
    }
    RemoveLeftOvers(std::wstring(temp, n));
    const std::wstring folder =
        std::wstring(temp, n) + L"wrenfeather-host." + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      *error =
          "cannot make the staging folder " + Utf8(folder) + ": " + SystemError(GetLastError());
      return nullptr;
    }
    library->staging_folder_ = Utf8(folder);  // removed by the destructor from here on
    load_path = folder + L"\\" + kEngineName;
    if (!CopyFileW(Wide(real_engine).c_str(), load_path.c_str(), TRUE)) {
      *error = "cannot copy the engine into " + Utf8(folder) + ": " + SystemError(GetLastError());
      return nullptr;
    }
  }
  library->preloaded_ = reinterpret_cast<void*>(LoadLibraryW(load_path.c_str()));
  if (!library->preloaded_) {
    *error = "the engine " + engine_path + " does not load: " + SystemError(GetLastError());
    return nullptr;
  }
  return library;
}

EngineLibrary::~EngineLibrary() {
  if (preloaded_) FreeLibrary(reinterpret_cast<HMODULE>(preloaded_));
  if (!staging_folder_.empty()) {
    const std::wstring folder = Wide(staging_folder_);
    DeleteFileW((folder + L"\\" + kEngineName).c_str());
    RemoveDirectoryW(folder.c_str());
  }
}

bool EngineLibrary::Attach(std::string* error) {
  // GetModuleHandle takes no reference, so nothing is given back for it.
  const HMODULE loaded = GetModuleHandleW(kEngineName);
  attached_ = reinterpret_cast<void*>(loaded);
  if (!loaded) {
    if (!preloaded_) return true;  // a module that runs without the engine (a test module)
    *error =
        "the module did not load an engine library named KORSURTC.dll, so it cannot run with the "
        "chosen engine";
    return false;
  }
  if (preloaded_ && loaded != reinterpret_cast<HMODULE>(preloaded_)) {
    *error = "the module runs with " + LoadedFrom(loaded) + " instead of the chosen engine " +
             engine_real_path_;
    return false;
  }
  if (!preloaded_) engine_real_path_ = LoadedFrom(loaded);
  std::string& missing = missing_function_;
  bool found = true;
  found &= Lookup(loaded, "korsurtc_last_error", &control_.last_error, &missing);
  found &= Lookup(loaded, "korsurtc_engine_count", &control_.engine_count, &missing);
  found &= Lookup(loaded, "korsurtc_engine_info_get", &control_.engine_info_get, &missing);
  found &= Lookup(loaded, "korsurtc_set_default_camera", &control_.set_default_camera, &missing);
  found &= Lookup(loaded, "korsurtc_add_user", &control_.add_user, &missing);
  found &= Lookup(loaded, "korsurtc_remove_user", &control_.remove_user, &missing);
  found &= Lookup(loaded, "korsurtc_stream_stats_get", &control_.stream_stats_get, &missing);
  has_control_ = found;
  return true;
}

}  // namespace wfhost_tool
