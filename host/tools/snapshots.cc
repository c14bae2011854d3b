/*
 * Names, checks and writes the PNG pictures taken of elements. Checking a path and writing a
 * picture both return an empty string on success and otherwise the reason as text. The check
 * leaves the file system as it found it, so it can be made well before there is a picture to
 * write.
 */
#include "snapshots.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "wfhost/host.h"
#include "wfhost/picture.h"

namespace wfhost_tool {

// Inserts the element number and the time before the extension: "out.png" with element 2 of 3 at
// 1.5 seconds becomes "out-2-1.5s.png". The first element gets no number.
std::string PicturePath(const std::string& base, int element, int count, std::optional<double> at) {
  std::string suffix;
  if (count > 1 && element > 1) suffix += "-" + std::to_string(element);
  if (at) {
    char text[32];
    std::snprintf(text, sizeof text, "-%gs", *at);
    suffix += text;
  }
  const size_t slash = base.rfind('/');
  const size_t dot = base.rfind('.');
  // A dot before the last slash belongs to a folder name, not an extension. Without a .png ending
  // the suffix simply goes at the end.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      base.size() - dot == 4) {
    std::string extension = base.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".png") return base.substr(0, dot) + suffix + base.substr(dot);
  }
  return base + suffix;
}

std::string CheckPicturePath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // A name without a dot, or whose only dot comes first, counts as having no extension and is
  // accepted.
  if (dot != std::string::npos && dot > 0) {
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png")
      return "the pictures are PNG files: a name ending in .png, got '" + path + "'";
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    return "wants a file name, got the folder '" + path + "'";
  // Opened as the write will open it, and left as it was: an existing file is not truncated
  // (append), a new one is removed again.
  const bool existed = std::filesystem::exists(path, ec);
  std::FILE* file = std::fopen(path.c_str(), existed ? "ab" : "wb");
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  std::fclose(file);
  if (!existed) std::remove(path.c_str());
  return {};
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // Normalising works on the text alone, so "a/../b" becomes "b" without looking at links. If the
  // system gives no absolute form, the path is returned as it came.
  return error ? path : absolute.lexically_normal().string();
}

std::string WritePicture(wfhost::Host* host, PP_Instance instance, const std::string& path,
                         std::string* size) {
  const std::optional<wfhost::Picture> picture = host->ReadPresentedPicture(instance);
  // No picture at all and a picture without pixels are separate cases with separate messages;
  // *size is set only once the file is written.
  if (!picture) return "the element has no 3D context bound (the module drew nothing)";
  if (picture->empty()) return "the element's 3D context has no size";
  std::string error;
  if (!wfhost::WritePng(*picture, path, &error)) return error;
  *size = std::to_string(picture->width) + "x" + std::to_string(picture->height);
  return {};
}

}  // namespace wfhost_tool
