#include "logging/utf8_line.h"

#include <cstdint>

namespace corvale {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::size_t kReplacementBytes = 3;

struct Lead {
  std::size_t continuations;  // 0: not a lead byte of a multi-byte character
  uint8_t low;                // range of the first continuation byte; later ones 80..BF
  uint8_t high;
};

// Which second bytes may follow: the narrower ranges exclude overlong forms, surrogates and
// code points above U+10FFFF.
Lead LeadOf(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::size_t WriteValidUtf8Line(const char* bytes, std::size_t length, char* out,
                               std::size_t maxBytes, bool cutOff) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes);
  std::size_t written = 0;
  const auto append = [&](const char* from, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      out[written++] = from[k];
    }
  };
  std::size_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {
      if (written + 1 > maxBytes) break;
      out[written++] = static_cast<char>(s[i]);
      ++i;
      continue;
    }
    const Lead lead = LeadOf(s[i]);
    // The longest prefix of a well-formed character starting at i.
    std::size_t end = i + 1;
    if (lead.continuations > 0) {
      for (std::size_t k = 0; k < lead.continuations && end < length; ++k, ++end) {
        const uint8_t low = k == 0 ? lead.low : 0x80;
        const uint8_t high = k == 0 ? lead.high : 0xBF;
        if (s[end] < low || s[end] > high) break;
      }
    }
    const bool whole = lead.continuations > 0 && end - i == lead.continuations + 1;
    if (whole) {
      if (written + (end - i) > maxBytes) break;
      append(bytes + i, end - i);
    } else {
      if (end == length && cutOff && lead.continuations > 0) break;  // cut in two: dropped
      if (written + kReplacementBytes > maxBytes) break;
      append(kReplacement, kReplacementBytes);
    }
    i = end;
  }
  return written;
}

std::string ValidUtf8Line(const char* bytes, std::size_t length, std::size_t maxBytes,
                          bool cutOff) {
  // Each input byte gives at most three output bytes (one U+FFFD).
  const std::size_t room =
      length < maxBytes / kReplacementBytes ? length * kReplacementBytes : maxBytes;
  std::string line(room, '\0');
  line.resize(WriteValidUtf8Line(bytes, length, &line[0], room, cutOff));
  return line;
}

}  // namespace corvale
