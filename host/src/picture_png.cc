// WritePng through libpng.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "wfhost/picture.h"

namespace wfhost {

bool WritePng(const Picture& picture, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (picture.empty() || picture.rgba.size() != static_cast<size_t>(picture.width) *
                                                    static_cast<size_t>(picture.height) * 4) {
    return fail("picture has no pixels");
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return fail("cannot open " + path + " for writing");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_stdio(&image, file.get(), 0, picture.rgba.data(), 0, nullptr)) {
    return fail(std::string("libpng: ") + image.message);
  }
  // The bytes are only out once the stream is flushed and closed without error (a full disk
  // answers at the flush or the close, not at the write).
  const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  const int saved = errno;
  const bool closed = std::fclose(file.release()) == 0;
  if (!flushed || !closed)
    return fail("cannot write " + path + ": " + std::strerror(flushed ? errno : saved));
  return true;
}

}  // namespace wfhost
