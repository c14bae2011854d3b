#include "wfhost/picture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

namespace wfhost {

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

void PrintTo(const Rgba& c, std::ostream* os) { *os << c; }

bool Near(const Rgba& x, const Rgba& y, int tolerance) {
  return std::abs(int(x.r) - int(y.r)) <= tolerance && std::abs(int(x.g) - int(y.g)) <= tolerance &&
         std::abs(int(x.b) - int(y.b)) <= tolerance && std::abs(int(x.a) - int(y.a)) <= tolerance;
}

Rgba Picture::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  if (i + 3 >= rgba.size()) return {};
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool WritePng(const Picture& picture, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (picture.empty() ||
      picture.rgba.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4) {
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
  return true;
}

}  // namespace wfhost
