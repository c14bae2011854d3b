/*
 * Prints and compares colours and reads single pixels from a picture stored row by row, four bytes
 * each.
 */
#include "wfhost/picture.h"

#include <cstdlib>
#include <ostream>

namespace wfhost {

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  // Converted to int so that the channels print as numbers, not characters.
  return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

void PrintTo(const Rgba& c, std::ostream* os) { *os << c; }

// The limit is inclusive and applies to each channel separately: 10 and 12 are near at tolerance
// 2.
bool Near(const Rgba& x, const Rgba& y, int tolerance) {
  return std::abs(int(x.r) - int(y.r)) <= tolerance && std::abs(int(x.g) - int(y.g)) <= tolerance &&
         std::abs(int(x.b) - int(y.b)) <= tolerance && std::abs(int(x.a) - int(y.a)) <= tolerance;
}

Rgba Picture::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // With width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  // Covers a buffer shorter than width and height promise; like a point outside, it gives a
  // default Rgba.
  if (i + 3 >= rgba.size()) return {};
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

}  // namespace wfhost
