/*
 * Turns command-line text into option fields, answering an empty string or the reason for a
 * refusal. Single numbers are parsed into a local and stored only once their range is checked.
 * Specs go through an OptionValues, which gathers the first steps' failures and later ones alike
 * until ReadItems returns its error. ParseElementSpec does not call CheckDeviceSize, so size and
 * scale have to be checked together separately.
 */
#include "specs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "wfhost/picture.h"
#include "wfserve/option_values.h"

namespace wfhost_tool {
namespace {

// The largest picture side the engine accepts.
constexpr int kMaxSide = 8192;

using wfserve::OptionValues;

// The KEY=VALUE items of one option value, each read by `read`; then every key must be known.
template <typename Read>
std::string ReadItems(const std::string& desc, const char* keys, Read read) {
  OptionValues values;
  std::string error;
  // A desc that cannot be split into items ends here, before the callback has touched any field.
  if (!OptionValues::FromItems(desc, &values, &error)) return error;
  read(values);
  values.NoOtherKeys(keys);
  return values.error();
}

}  // namespace

std::string ParseSize(const std::string& text, int* width, int* height) {
  OptionValues values;
  std::string error;
  // Wrapped as an item, "640x480" is read by the same code as the size key of an element spec.
  OptionValues::FromItems("size=" + text, &values, &error);
  if (!values.Size("size", kMaxSide, width, height)) {
    return "a size is WIDTHxHEIGHT with each side from 1 to " + std::to_string(kMaxSide) +
           ", got '" + text + "'";
  }
  return {};
}

std::string ParseScale(const std::string& text, float* scale) {
  double value = 0;
  if (!wfserve::ParsePlainNumber(text, &value) || value <= 0 || value > 8) {
    return "a device scale is a number above 0 and up to 8, got '" + text + "'";
  }
  *scale = static_cast<float>(value);
  return {};
}

std::string CheckDeviceSize(int width, int height, float scale) {
  // Sides are rounded up for the limit, so 641 at scale 1.5 (961.5) counts as 962. The lower check
  // rounds to nearest instead: a side of 1 passes at scale 0.5 but not at 0.4.
  const double device_width = std::ceil(width * static_cast<double>(scale));
  const double device_height = std::ceil(height * static_cast<double>(scale));
  // The module rounds to the nearest device pixel: below half a pixel a side is none at all.
  const bool too_small = std::round(width * scale) < 1 || std::round(height * scale) < 1;
  if (!too_small && device_width <= wfhost::kMaxContextSide &&
      device_height <= wfhost::kMaxContextSide)
    return {};
  char scale_text[32];
  std::snprintf(scale_text, sizeof scale_text, "%g", scale);
  const std::string at =
      std::to_string(width) + "x" + std::to_string(height) + " at scale " + scale_text;
  if (too_small) return at + " is less than one device pixel on a side";
  return at + " is " + std::to_string(static_cast<long long>(device_width)) + "x" +
         std::to_string(static_cast<long long>(device_height)) +
         " device pixels; the host draws at most " + std::to_string(wfhost::kMaxContextSide) +
         " device pixels on a side";
}

std::string ParseSeconds(const std::string& text, double* seconds) {
  double value = 0;
  // The longest time accepted is one day, 86400 seconds.
  if (!wfserve::ParsePlainNumber(text, &value) || value < 0 || value > 24 * 3600) {
    return "a time is a number of seconds, 0 or more, got '" + text + "'";
  }
  *seconds = value;
  return {};
}

// Fields are stored as they are read, so a spec refused for its scale may already have changed the
// channel or size.
std::string ParseElementSpec(const std::string& desc, ElementOptions* element) {
  return ReadItems(desc, "channel, secret, logging, size, scale", [element](OptionValues& values) {
    values.Text("channel", false, &element->channel);
    // Asking Has first keeps the optional unset when the key is absent, so no attribute is made
    // for it.
    if (values.Has("secret")) {
      std::string secret;
      if (values.Text("secret", false, &secret)) element->secret = secret;
    }
    if (values.Has("logging")) {
      std::string logging;
      if (values.Text("logging", false, &logging)) element->logging = logging;
    }
    values.Size("size", kMaxSide, &element->width, &element->height);
    std::string scale;
    if (values.Has("scale") && values.Text("scale", false, &scale)) {
      const std::string error = ParseScale(scale, &element->scale);
      // The callback returns nothing; the reason reaches the caller through values, whose error
      // ReadItems answers.
      if (!error.empty()) values.Refuse("scale: " + error);
    }
  });
}

std::string ParseUserSpec(const std::string& desc, UserOptions* user) {
  return wfserve::ParseUserOption(desc, wfserve::kCommandLineVideo, user);
}

std::string ParseSourceSpec(const std::string& desc, SourceOptions* source) {
  // The camera is read with the same kCommandLineVideo argument as a user's video in
  // ParseUserSpec.
  return ReadItems(desc, wfserve::kVideoKeys, [source](OptionValues& values) {
    wfserve::ReadVideo(values, wfserve::kCommandLineVideo, source);
  });
}

}  // namespace wfhost_tool
