// wfhost::Picture: a presented picture read back from a 3D context, RGBA, top row first.
#ifndef WFHOST_PICTURE_H_
#define WFHOST_PICTURE_H_

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace wfhost {

struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  friend bool operator==(const Rgba& x, const Rgba& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
  friend bool operator!=(const Rgba& x, const Rgba& y) { return !(x == y); }
};

std::ostream& operator<<(std::ostream& os, const Rgba& c);  // rgba(255,0,0,255)
void PrintTo(const Rgba& c, std::ostream* os);

// True when every channel differs by at most `tolerance` (rasterizers round differently).
bool Near(const Rgba& x, const Rgba& y, int tolerance);

// The largest side of a 3D context in device pixels: a larger ResizeBuffers fails, so that a
// read-back never asks for more than 256 MiB.
constexpr int32_t kMaxContextSide = 8192;

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes; row 0 is the top of the element

  bool empty() const { return width <= 0 || height <= 0; }
  // (x, y) with (0, 0) the upper-left corner. Out of range gives rgba(0,0,0,0).
  Rgba At(int32_t x, int32_t y) const;
};

// Writes the picture as an 8-bit RGBA PNG. Answers false and fills *error on failure.
bool WritePng(const Picture& picture, const std::string& path, std::string* error);

}  // namespace wfhost

#endif  // WFHOST_PICTURE_H_
