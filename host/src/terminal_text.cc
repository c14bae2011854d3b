#include "wfhost/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace wfhost {
namespace {

// The invisible characters that reorder or break what the terminal shows: U+061C, U+200E and
// U+200F (direction marks), U+202A to U+202E (embeddings and overrides: U+202E shows the rest
// of a line backwards), U+2066 to U+2069 (isolates), U+2028 and U+2029 (line and paragraph
// separators). Answers the code point of the three- or two-byte UTF-8 sequence at `at`, or 0.
uint32_t BidiControlAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  if (byte(0) == 0xd8 && byte(1) == 0x9c) return 0x061c;
  if (byte(0) != 0xe2 || (byte(1) != 0x80 && byte(1) != 0x81)) return 0;
  const uint32_t code = 0x2000 + ((byte(1) & 0x3f) << 6) + (byte(2) & 0x3f);
  if ((byte(2) & 0xc0) != 0x80) return 0;
  const bool control = code == 0x200e || code == 0x200f || (code >= 0x2028 && code <= 0x202e) ||
                       (code >= 0x2066 && code <= 0x2069);
  return control ? code : 0;
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char escape[8];
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // A C1 control in UTF-8: the terminal reads it as ESC plus a letter (U+009B opens a
      // sequence).
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
      out += escape;
      ++i;
    } else if (const uint32_t code = BidiControlAt(text, i)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
      out += escape;
      i += code == 0x061c ? 1 : 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace wfhost
