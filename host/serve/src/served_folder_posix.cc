#include "served_folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace wfserve {
namespace {

using Verdict = PathResult::Verdict;

constexpr int kFileFlags =
    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO must not block the open

OpenedFile Refusal(Verdict verdict, std::string reason) {
  OpenedFile file;
  file.verdict = verdict;
  file.reason = std::move(reason);
  return file;
}

// Below `folder`, following only links that stay below it. -1 with errno set; ENOSYS when
// the kernel lacks openat2 (or a sandbox forbids it).
int OpenBeneath(int folder, const std::string& relative) {
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = static_cast<uint64_t>(kFileFlags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR || errno == EAGAIN) continue;  // EAGAIN: a rename raced the walk; walk again
    if (errno == EPERM && how.resolve != 0) errno = ENOSYS;  // seccomp filters answer EPERM
    return -1;
  }
}

// The walk without openat2: each element opened with O_NOFOLLOW, so no link is followed.
int OpenWithoutLinks(int folder, const std::filesystem::path& relative) {
  int at = folder;
  int fd = -1;
  auto element = relative.begin();
  while (element != relative.end()) {
    const bool last = std::next(element) == relative.end();
    fd = openat(at, element->c_str(),
                last ? (kFileFlags | O_NOFOLLOW) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int saved = errno;
    if (at != folder) close(at);
    errno = saved;
    if (fd < 0) return -1;
    at = fd;
    ++element;
  }
  return fd;
}

int OpenRelative(int folder, const std::filesystem::path& relative) {
  if (relative.empty()) return openat(folder, ".", kFileFlags | O_DIRECTORY);
  const int fd = OpenBeneath(folder, relative.string());
  if (fd >= 0 || errno != ENOSYS) return fd;
  return OpenWithoutLinks(folder, relative);
}

OpenedFile FromErrno(int error) {
  switch (error) {
    case EXDEV:
    case ELOOP:
      return Refusal(Verdict::kRefused, "the path leads out of the served folder");
    case EACCES:
    case EPERM:
      return Refusal(Verdict::kRefused, "the file is not readable");
    default:
      return Refusal(Verdict::kNotFound, "no such file");
  }
}

}  // namespace

ServedFolder::~ServedFolder() {
  if (folder_ >= 0) close(static_cast<int>(folder_));
}

bool ServedFolder::Open(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  canonical_ = std::filesystem::canonical(folder, ec);
  const int fd = ec ? -1 : open(canonical_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "the folder '" + folder.string() + "' does not exist";
    return false;
  }
  if (folder_ >= 0) close(static_cast<int>(folder_));
  folder_ = fd;
  return true;
}

OpenedFile ServedFolder::OpenFile(const std::filesystem::path& relative) const {
  const int root = static_cast<int>(folder_);
  std::filesystem::path name = relative;
  int fd = OpenRelative(root, name);
  if (fd < 0) return FromErrno(errno);
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    name /= "index.html";
    fd = OpenRelative(root, name);
    if (fd < 0) return FromErrno(errno);
    if (fstat(fd, &info) != 0) info.st_mode = 0;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return Refusal(Verdict::kNotFound, "no such file");
  }
  // Reads of a regular file never wait; the flag only kept the open from waiting.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  OpenedFile file;
  file.verdict = Verdict::kFile;
  file.handle = fd;
  file.name = std::move(name);
  return file;
}

void ServedFolder::CloseHandle(intptr_t handle) {
  if (handle >= 0) close(static_cast<int>(handle));
}

bool ServedFolder::ReadAll(intptr_t handle, size_t limit, std::string* bytes, bool* too_large) {
  const int fd = static_cast<int>(handle);
  bytes->clear();
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && info.st_size >= 0;
  *too_large = ok && static_cast<unsigned long long>(info.st_size) > limit;
  ok = ok && !*too_large;
  if (ok) bytes->resize(static_cast<size_t>(info.st_size));
  size_t at = 0;
  while (ok && at < bytes->size()) {
    const ssize_t n = read(fd, &(*bytes)[at], bytes->size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;  // shorter than it was: a file changed under us is not trusted
    if (n > 0) at += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok) std::string().swap(*bytes);
  return ok;
}

}  // namespace wfserve
