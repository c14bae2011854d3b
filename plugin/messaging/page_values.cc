#include "messaging/page_values.h"

#include <algorithm>
#include <cmath>

namespace corvale {
namespace {

constexpr double kUpperClamp = 1.0;
constexpr double kEngineScale = 255.0;

}  // namespace

std::string ReadString(const pp::Var& value) {
  return value.is_string() ? value.AsString() : std::string();
}

double ReadNumber(const pp::Var& value) { return value.is_number() ? value.AsDouble() : 0.0; }

double EngineVolumeToPage(int volume) { return static_cast<double>(volume) / kEngineScale; }

int PageVolumeToEngine(double volume) {
  // A NaN compares false both ways, so the clamp alone would let it reach the integer
  // conversion, whose result is undefined.
  if (std::isnan(volume)) {
    volume = 0.0;
  }
  const double clamped = std::max(0.0, std::min(kUpperClamp, volume));
  return static_cast<int>(std::round(clamped * kEngineScale));
}

}  // namespace corvale
