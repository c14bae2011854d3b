/*
 * Cuts the path behind /proc/self/exe at its last slash; readlink writes no terminator, so n gives
 * the length.
 */
#include <unistd.h>

#include "program_folder.h"

std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}
