// The served folder, and the one way its files are opened.
//
// A file is opened once, by its path relative to the folder, and what is sent is what was
// opened: no check by name that a later open could race. On Linux the open walks below a handle
// on the folder (openat2 with RESOLVE_BENEATH), so a symbolic link that leads out of the folder,
// an absolute one among them, fails the open itself, and swapping a link or a folder between
// steps cannot make it reach outside. A kernel without openat2 gets a walk that opens each
// element with O_NOFOLLOW and follows no link at all. On Windows the opened file's final path
// is checked against the folder's. Only regular files are served: a FIFO or a device is never
// waited on.
//
// Threads: Open once on the owner's thread; OpenFile from any thread.
#ifndef WFSERVE_SRC_SERVED_FOLDER_H_
#define WFSERVE_SRC_SERVED_FOLDER_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "request_policy.h"

namespace wfserve {

struct OpenedFile {
  PathResult::Verdict verdict = PathResult::Verdict::kNotFound;
  std::string reason;  // unless kFile
  // kFile: the open file, owned by the caller from here on (an fd on Linux, a HANDLE on Windows).
  intptr_t handle = -1;
  std::filesystem::path name;  // the path opened, relative to the folder (for its content type)
};

class ServedFolder {
 public:
  ServedFolder() = default;
  ~ServedFolder();
  ServedFolder(const ServedFolder&) = delete;
  ServedFolder& operator=(const ServedFolder&) = delete;

  // Opens the folder itself; false with *error when it is not a folder that can be opened.
  bool Open(const std::filesystem::path& folder, std::string* error);
  const std::filesystem::path& canonical() const { return canonical_; }

  // The file at `relative` (from MapTarget: no "." or ".." elements, not absolute); a folder
  // means its index.html.
  OpenedFile OpenFile(const std::filesystem::path& relative) const;

  // Closes a handle that OpenFile gave and nobody took over.
  static void CloseHandle(intptr_t handle);
  // Reads the whole file of a handle that OpenFile gave, and closes it. False when it holds more
  // than `limit` bytes (*too_large set) or cannot be read; *bytes then holds nothing.
  static bool ReadAll(intptr_t handle, size_t limit, std::string* bytes, bool* too_large);

 private:
  std::filesystem::path canonical_;
  intptr_t folder_ = -1;  // Linux: an O_PATH descriptor of the folder
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_SERVED_FOLDER_H_
