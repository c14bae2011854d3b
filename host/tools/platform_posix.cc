/*
 * Answers the command's questions about its streams, paths and environment straight from POSIX
 * calls, keeping no state between them.
 */
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform.h"

namespace wfhost_tool {

int FileDescriptor(std::FILE* stream) { return fileno(stream); }

bool IsAnsiTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  struct winsize size;
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::string ResolvedPath(const std::string& path, std::string* error) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) {
    // errno still holds realpath's reason here; another library call in between could replace it.
    if (error) *error = std::strerror(errno);
    return {};
  }
  return resolved;
}

// The 1 makes setenv replace a value already set.
bool SetEnvironment(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace wfhost_tool
