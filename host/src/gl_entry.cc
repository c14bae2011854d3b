/*
 * Joins shader source pieces into one string: "abcdef" and "xy" with lengths 3 and -1 give
 * "abcxy"; null pieces are skipped.
 */
#include "gl_entry.h"

namespace wfhost {

std::string JoinShaderSource(int32_t count, const char* const* strings, const int32_t* lengths) {
  std::string text;
  for (int32_t i = 0; strings && i < count; ++i) {
    if (!strings[i]) continue;
    if (lengths && lengths[i] >= 0) {
      text.append(strings[i], static_cast<size_t>(lengths[i]));
    } else {
      text.append(strings[i]);
    }
  }
  return text;
}

}  // namespace wfhost
