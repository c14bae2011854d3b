/*
 * Reaches the console through the C stream's handle, and resolves paths with the wide Win32
 * functions: UTF-8 is widened on the way in and narrowed on the way out. Nothing is kept between
 * calls, but turning on control sequences changes the console's own mode.
 */
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform.h"

namespace wfhost_tool {
namespace {

HANDLE ConsoleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// The length -1 makes n count the terminator: "abc" gives 4, and the last resize cuts the string
// to 3. A failed conversion leaves one placeholder character, which the same resize removes.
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

}  // namespace

int FileDescriptor(std::FILE* stream) { return _fileno(stream); }

bool IsAnsiTerminal(std::FILE* stream) {
  if (!_isatty(_fileno(stream))) return false;
  const HANDLE console = ConsoleOf(stream);
  DWORD mode = 0;
  // _isatty also accepts character devices that are no console, such as NUL; those fail here.
  if (!GetConsoleMode(console, &mode)) return false;
  // Consoles before Windows 10 do not take control sequences: treated as no terminal.
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int TerminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(ConsoleOf(stream), &info)) return 0;
  // Both edges are inclusive: columns 0 to 119 are 120 wide.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::string ResolvedPath(const std::string& path, std::string* error) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (error) *error = "No such file or directory";
    return {};
  }
  std::vector<wchar_t> full(MAX_PATH);
  DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // A result that fits is counted without its terminator, a needed size with it: 259 characters
  // give 259, but 300 give 301 and need the second call.
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0) {
    if (error) *error = "the path cannot be made absolute";
    return {};
  }
  return Utf8(std::wstring(full.data(), n));
}

bool SetEnvironment(const std::string& name, const std::string& value) {
  return _putenv_s(name.c_str(), value.c_str()) == 0;
}

}  // namespace wfhost_tool
