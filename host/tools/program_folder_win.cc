/*
 * Gets the executable's path as UTF-16, converts it to UTF-8 and cuts off the file name.
 */
#include <windows.h>

#include <vector>

#include "program_folder.h"

std::string ProgramFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD n = 0;
  // A return equal to the buffer size means the path was truncated, so the buffer doubles (260,
  // 520, ...) until it fits.
  while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  if (n == 0) return ".";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(n), nullptr, 0,
                                        nullptr, nullptr);
  std::string exe(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(n), &exe[0], bytes, nullptr,
                      nullptr);
  const size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}
