/*
 * Turns command-line text into option fields, answering an empty string on success or a readable
 * reason on failure. A spec is cut into items at its commas, and each item is matched by key and
 * handed to a number, size or yes/no parser. Keys describing a video source go through one helper
 * shared by the user and camera specs. The value parsers write their outputs only after all checks
 * pass, but a spec is applied item by item, so items before a bad one have already changed the
 * options.
 */
#include "specs.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "wfhost/picture.h"

namespace wfhost_tool {
namespace {

// The largest picture side the engine accepts.
constexpr int kMaxSide = 8192;

struct Item {
  std::string key;
  std::string value;
  // Tells a bare key from one with an empty value: "mirrored" leaves this false, "mirrored=" sets
  // it with value "".
  bool has_value = false;
};

// Empty parts are skipped, so "a=1,,b," gives two items and an empty desc gives none. No escape
// exists, so a value cannot contain a comma.
std::vector<Item> SplitSpec(const std::string& desc) {
  std::vector<Item> items;
  size_t start = 0;
  // The bound includes size() because a trailing comma leaves start there; substr at that position
  // is valid and gives an empty part.
  while (start <= desc.size()) {
    const size_t comma = desc.find(',', start);
    const std::string part =
        desc.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) {
      Item item;
      // The first '=' splits the item, so "secret=a=b" has the value "a=b". Without one, eq is
      // npos and the whole part becomes the key.
      const size_t eq = part.find('=');
      item.key = part.substr(0, eq);
      if (eq != std::string::npos) {
        item.value = part.substr(eq + 1);
        item.has_value = true;
      }
      items.push_back(std::move(item));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// Accepts a decimal integer within [min, max], both ends included; *out is untouched on failure.
bool ParseInt(const std::string& text, long long min, long long max, long long* out) {
  // Digits only (a '-' first where negatives are allowed): strtoll alone would take " 640" and
  // "+640".
  if (text.empty()) return false;
  const size_t first = text[0] == '-' && min < 0 ? 1 : 0;
  // A lone "-" has no digits and is refused here.
  if (first == text.size()) return false;
  for (size_t i = first; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // strtoll reports overflow through errno but never clears it, so a stale value would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < min || value > max) return false;
  *out = value;
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  // A plain decimal number: no space before it, and no hexadecimal, "inf" or "nan" spellings.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The character filter still lets through text like "1.2.3", where strtod stops at the second
  // point and *end is not the terminator. "1e999" overflows to infinity and fails the isfinite
  // test.
  if (*end != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

std::string ParseYesNo(const Item& item, bool* out) {
  // A bare key means yes, while "mirrored=" carries an empty value and falls through to the error.
  if (!item.has_value || item.value == "1" || item.value == "yes" || item.value == "on" ||
      item.value == "true") {
    *out = true;
    return {};
  }
  if (item.value == "0" || item.value == "no" || item.value == "off" || item.value == "false") {
    *out = false;
    return {};
  }
  return item.key + " wants yes or no, got '" + item.value + "'";
}

// Only a missing '=' is an error here: "clip=" passes with an empty value.
std::string NeedsValue(const Item& item) {
  return item.has_value ? std::string() : item.key + " needs a value (" + item.key + "=...)";
}

// Source keys, shared by users and the camera. Answers false when the key is not one of them.
bool SourceKey(const Item& item, SourceOptions* source, std::string* error) {
  long long number = 0;
  if (item.key == "size") {
    if ((*error = NeedsValue(item)).empty())
      *error = ParseSize(item.value, &source->width, &source->height);
  } else if (item.key == "rotation") {
    // True means the key was recognized, not that its value was good; callers must still look at
    // *error.
    if (!(*error = NeedsValue(item)).empty()) return true;
    if (!ParseInt(item.value, -3600, 3600, &number)) {
      *error = "rotation wants degrees (0, 90, 180, 270), got '" + item.value + "'";
    } else {
      source->rotation = static_cast<int>(number);
    }
  } else if (item.key == "mirrored") {
    *error = ParseYesNo(item, &source->mirrored);
  } else if (item.key == "pattern") {
    if (!(*error = NeedsValue(item)).empty()) return true;
    if (!ParseInt(item.value, 1, 8, &number)) {
      *error = "pattern wants a number from 1 to 8, got '" + item.value + "'";
    } else {
      source->pattern = static_cast<int>(number);
    }
  } else if (item.key == "clip") {
    if ((*error = NeedsValue(item)).empty()) source->clip = item.value;
  } else if (item.key == "fps") {
    if (!(*error = NeedsValue(item)).empty()) return true;
    double fps = 0;
    // The engine takes a frame interval of at most 10 s.
    if (!ParseDouble(item.value, &fps) || fps < 0.1 || fps > 1000) {
      *error = "fps wants a rate from 0.1 to 1000, got '" + item.value + "'";
    } else {
      source->fps = fps;
    }
  } else {
    return false;
  }
  return true;
}

std::string UnknownKey(const Item& item, const char* keys) {
  return "unknown key '" + item.key + "' (keys: " + keys + ")";
}

}  // namespace

// Splits at the first 'x': "640x480" gives 640 and 480, while "640x480x2" fails because "480x2" is
// not all digits. Both sides are checked before either output is written.
std::string ParseSize(const std::string& text, int* width, int* height) {
  const size_t x = text.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(text.substr(0, x), 1, kMaxSide, &w) ||
      !ParseInt(text.substr(x + 1), 1, kMaxSide, &h)) {
    return "a size is WIDTHxHEIGHT with each side from 1 to " + std::to_string(kMaxSide) +
           ", got '" + text + "'";
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return {};
}

std::string ParseScale(const std::string& text, float* scale) {
  double value = 0;
  if (!ParseDouble(text, &value) || value <= 0 || value > 8) {
    return "a device scale is a number above 0 and up to 8, got '" + text + "'";
  }
  *scale = static_cast<float>(value);
  return {};
}

std::string CheckDeviceSize(int width, int height, float scale) {
  // Part pixels round up: 641 at scale 1.5 is 961.5, counted as 962.
  const double device_width = std::ceil(width * static_cast<double>(scale));
  const double device_height = std::ceil(height * static_cast<double>(scale));
  if (device_width <= wfhost::kMaxContextSide && device_height <= wfhost::kMaxContextSide)
    return {};
  char scale_text[32];
  // %g keeps the text short: 1.5 prints as "1.5", where std::to_string would give "1.500000".
  std::snprintf(scale_text, sizeof scale_text, "%g", scale);
  return std::to_string(width) + "x" + std::to_string(height) + " at scale " + scale_text + " is " +
         std::to_string(static_cast<long long>(device_width)) + "x" +
         std::to_string(static_cast<long long>(device_height)) +
         " device pixels; the host draws at most " + std::to_string(wfhost::kMaxContextSide) +
         " device pixels on a side";
}

std::string ParseSeconds(const std::string& text, double* seconds) {
  double value = 0;
  // The upper bound is one day, inclusive: 86400 passes and 86401 is refused.
  if (!ParseDouble(text, &value) || value < 0 || value > 24 * 3600) {
    return "a time is a number of seconds, 0 or more, got '" + text + "'";
  }
  *seconds = value;
  return {};
}

// Items apply in order, so a repeated key keeps its last value. With "size=640x480,scale=9" the
// size is already stored when the scale is refused.
std::string ParseElementSpec(const std::string& desc, ElementOptions* element) {
  for (const Item& item : SplitSpec(desc)) {
    std::string error;
    if (item.key == "channel") {
      if ((error = NeedsValue(item)).empty()) element->channel = item.value;
    } else if (item.key == "secret") {
      if ((error = NeedsValue(item)).empty()) element->secret = item.value;
    } else if (item.key == "logging") {
      if ((error = NeedsValue(item)).empty()) element->logging = item.value;
    } else if (item.key == "size") {
      if ((error = NeedsValue(item)).empty())
        error = ParseSize(item.value, &element->width, &element->height);
    } else if (item.key == "scale") {
      if ((error = NeedsValue(item)).empty()) error = ParseScale(item.value, &element->scale);
    } else {
      error = UnknownKey(item, "channel, secret, logging, size, scale");
    }
    if (!error.empty()) return error;
  }
  return {};
}

std::string ParseUserSpec(const std::string& desc, UserOptions* user) {
  for (const Item& item : SplitSpec(desc)) {
    std::string error;
    long long number = 0;
    // Source keys are tried first and land in user->video; a bad value there leaves error set for
    // the check at the end of the loop body.
    if (SourceKey(item, &user->video, &error)) {
      // done
    } else if (item.key == "channel") {
      if ((error = NeedsValue(item)).empty()) user->channel = item.value;
    } else if (item.key == "uid") {
      if (!(error = NeedsValue(item)).empty()) return error;
      // Zero is refused, and the upper bound makes the cast to unsigned lossless.
      if (!ParseInt(item.value, 1, UINT_MAX, &number)) {
        error = "uid wants a number from 1 to " + std::to_string(UINT_MAX) + ", got '" +
                item.value + "'";
      } else {
        user->uid = static_cast<unsigned>(number);
      }
    } else if (item.key == "secret") {
      if ((error = NeedsValue(item)).empty()) user->secret = item.value;
    } else if (item.key == "no-video") {
      // Bare "no-video" sets the flag, and "no-video=no" clears it.
      error = ParseYesNo(item, &user->no_video);
    } else if (item.key == "join") {
      if ((error = NeedsValue(item)).empty()) error = ParseSeconds(item.value, &user->join_after);
    } else if (item.key == "leave") {
      if ((error = NeedsValue(item)).empty()) error = ParseSeconds(item.value, &user->leave_after);
    } else {
      // This list is written by hand, so a key added to SourceKey or to this chain must be added
      // here too.
      error = UnknownKey(item,
                         "channel, uid, size, rotation, mirrored, pattern, clip, fps, secret, "
                         "no-video, join, leave");
    }
    if (!error.empty()) return error;
  }
  return {};
}

std::string ParseSourceSpec(const std::string& desc, SourceOptions* source) {
  for (const Item& item : SplitSpec(desc)) {
    std::string error;
    // SourceKey answers false without touching error, so the unknown-key text replaces nothing.
    // User-only keys such as "uid" end up here.
    if (!SourceKey(item, source, &error)) {
      error = UnknownKey(item, "size, rotation, mirrored, pattern, clip, fps");
    }
    if (!error.empty()) return error;
  }
  return {};
}

}  // namespace wfhost_tool
