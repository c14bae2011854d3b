/*
 * Checks bytes by decoding each sequence to its code point and then testing the number, since
 * correct bit patterns alone do not make a sequence valid.
 */
#include "utf8.h"

#include <cstdint>

namespace wfhost {

bool IsValidUtf8(const char* data, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < length) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t code;
    uint32_t minimum;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, code = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code = c & 0x07, minimum = 0x10000;
    } else {
      return false;  // a continuation byte or 0xF8..0xFF where a sequence must start
    }
    // E2 82 at the end leaves 2 bytes where extra is 2, so it is refused before s[i + k] can read
    // past the end.
    if (length - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    // C0 AF has the right bit patterns but decodes to 0x2F, below its minimum of 0x80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace wfhost
