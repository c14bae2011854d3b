/*
 * Serves files out of one folder, deciding by where an opened handle really leads, not by how the
 * requested path is spelled. Open stores the folder's canonical path and keeps a handle to it, and
 * OpenFile needs both, so Open must succeed first. OpenFile hands the caller a handle to own,
 * which the caller gives back through CloseHandle or spends in ReadAll, which closes it. A handle
 * of -1, the integer form of INVALID_HANDLE_VALUE, means none.
 */
#include "served_folder.h"

#include <windows.h>

#include <system_error>
#include <vector>

namespace wfserve {
namespace {

using Verdict = PathResult::Verdict;

OpenedFile Refusal(Verdict verdict, std::string reason) {
  OpenedFile file;
  file.verdict = verdict;
  file.reason = std::move(reason);
  return file;
}

HANDLE OpenPath(const std::filesystem::path& path) {
  // BACKUP_SEMANTICS opens folders too, so that a folder can be told from a file by its handle.
  return CreateFileW(path.wstring().c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Where the handle's file really is, links and junctions resolved.
std::wstring FinalPath(HANDLE handle) {
  std::vector<wchar_t> text(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()),
                                              FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    // On success n leaves out the terminator and so is below the buffer size; otherwise it is the
    // size needed, terminator included. A path of 400 characters makes the first call, with 261
    // elements, answer 401, and the second succeeds with 402.
    if (n < text.size()) return std::wstring(text.data(), n);
    text.resize(n + 1);
  }
}

bool IsBelow(const std::wstring& folder, const std::wstring& file) {
  // FinalPath answers an empty string when it fails, and an empty string on either side is refused
  // here.
  if (folder.empty() || file.size() < folder.size()) return false;
  if (CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), file.c_str(),
                           static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  // The folder itself (which then means its index.html), or a path below it.
  return file.size() == folder.size() || folder.back() == L'\\' || file[folder.size()] == L'\\';
}

}  // namespace

ServedFolder::~ServedFolder() {
  if (folder_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(folder_));
}

bool ServedFolder::Open(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  canonical_ = std::filesystem::canonical(folder, ec);
  HANDLE handle = ec ? INVALID_HANDLE_VALUE : OpenPath(canonical_);
  if (handle == INVALID_HANDLE_VALUE || !std::filesystem::is_directory(canonical_, ec)) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    *error = "the folder '" + folder.string() + "' does not exist";
    return false;
  }
  if (folder_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(folder_));
  folder_ = reinterpret_cast<intptr_t>(handle);  // held open, so the folder cannot be renamed away
  return true;
}

OpenedFile ServedFolder::OpenFile(const std::filesystem::path& relative) const {
  const std::wstring root = FinalPath(reinterpret_cast<HANDLE>(folder_));
  std::filesystem::path name = relative;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // An absolute name would replace canonical_ in this join, so the IsBelow check on the handle
    // is what confines the request.
    HANDLE handle = OpenPath(canonical_ / name);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED)
        return Refusal(Verdict::kRefused, "the file is not readable");
      return Refusal(Verdict::kNotFound, "no such file");
    }
    // The check is made on what was opened, so nothing can be swapped in after it.
    if (!IsBelow(root, FinalPath(handle))) {
      ::CloseHandle(handle);
      return Refusal(Verdict::kRefused, "the path leads out of the served folder");
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      return Refusal(Verdict::kNotFound, "no such file");
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ::CloseHandle(handle);
      // The second attempt repeats every check, so an index.html that links elsewhere is refused
      // too. If index.html is itself a folder, the loop runs out and the answer is kNotFound.
      name /= "index.html";
      continue;
    }
    OpenedFile file;
    file.verdict = Verdict::kFile;
    file.handle = reinterpret_cast<intptr_t>(handle);
    file.name = std::move(name);
    return file;
  }
  return Refusal(Verdict::kNotFound, "no such file");
}

void ServedFolder::CloseHandle(intptr_t handle) {
  if (handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// Closes the handle on success and failure alike, so the caller must not use it again. A file of
// exactly limit bytes is accepted, and an empty one succeeds without entering the loop.
bool ServedFolder::ReadAll(intptr_t handle, size_t limit, std::string* bytes, bool* too_large) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle);
  bytes->clear();
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0;
  *too_large = ok && static_cast<unsigned long long>(size.QuadPart) > limit;
  ok = ok && !*too_large;
  if (ok) bytes->resize(static_cast<size_t>(size.QuadPart));
  size_t at = 0;
  while (ok && at < bytes->size()) {
    const size_t left = bytes->size() - at;
    DWORD got = 0;
    // ReadFile counts in a DWORD, so a large file is read in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three reads.
    const DWORD want = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    // Reading zero bytes before the expected end means that the file shrank after its size was
    // taken, which counts as failure.
    if (!ReadFile(file, &(*bytes)[at], want, &got, nullptr) || got == 0) ok = false;
    at += got;
  }
  ::CloseHandle(file);
  // Swapping with an empty string also gives back the memory, which clear() may keep.
  if (!ok) std::string().swap(*bytes);
  return ok;
}

}  // namespace wfserve
