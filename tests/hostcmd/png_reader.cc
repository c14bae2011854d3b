/*
 * Decodes PNG files into RGBA pictures through libpng's simplified API and picks the dominant
 * colour from a band of rows of such a picture. The colour search makes two passes: the first
 * counts pixels in coarse colour steps and takes the fullest step, the second averages the pixels
 * around that step's centre, so the answer is not tied to the step grid. The two functions share
 * no state, and both report failure as nullopt.
 */
#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace hostcmd {

std::optional<wfhost::Picture> ReadPng(const std::string& path) {
  png_image image;
  // libpng requires the struct zeroed and its version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Set after the header is read and before the size is taken: it makes libpng convert to four
  // 8-bit channels, and PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGBA;
  wfhost::Picture picture;
  picture.width = static_cast<int32_t>(image.width);
  picture.height = static_cast<int32_t>(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which matches the buffer size.
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::optional<wfhost::Rgba> DominantColour(const wfhost::Picture& picture, int top, int bottom) {
  constexpr int kNearBlack = 24;
  std::map<std::tuple<int, int, int>, int> counts;  // colours quantized to 16 steps
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const wfhost::Rgba c = picture.At(x, y);
      // A pixel is skipped when all three channels are below 24: (23, 23, 23) is, (23, 23, 24)
      // counts.
      if (c.r < kNearBlack && c.g < kNearBlack && c.b < kNearBlack) continue;
      ++counts[{c.r / 16, c.g / 16, c.b / 16}];
    }
  }
  if (counts.empty()) return std::nullopt;
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    // The strict comparison lets the lowest colour step win a tie.
    if (it->second > best->second) best = it;
  }
  // The centre of the winning step, then the mean of the pixels near it.
  const wfhost::Rgba centre = {static_cast<uint8_t>(std::get<0>(best->first) * 16 + 8),
                               static_cast<uint8_t>(std::get<1>(best->first) * 16 + 8),
                               static_cast<uint8_t>(std::get<2>(best->first) * 16 + 8), 255};
  long sum[3] = {0, 0, 0};
  long n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const wfhost::Rgba c = picture.At(x, y);
      // (200, 100, 50) falls in step (12, 6, 3), whose centre is (200, 104, 56). Passing the
      // pixel's own alpha keeps alpha out of the comparison.
      if (wfhost::Near(c, {centre.r, centre.g, centre.b, c.a}, 8)) {
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
        ++n;
      }
    }
  }
  if (n == 0) return centre;
  return wfhost::Rgba{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                      static_cast<uint8_t>(sum[2] / n), 255};
}

}  // namespace hostcmd
