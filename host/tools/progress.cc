#include "progress.h"

#include <cstdio>

namespace wfhost_tool {
namespace {

// The window the rate is taken over.
constexpr double kRateWindow = 1.0;

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string ProgressMeter::Line(double seconds, const std::vector<ElementCounts>& counts) {
  history_.resize(counts.size());
  std::string line = Format("%5.1fs", seconds);
  for (size_t i = 0; i < counts.size(); ++i) {
    const ElementCounts& c = counts[i];
    auto& history = history_[i];
    history.emplace_back(seconds, c.pictures);
    // Keep one sample at or before the window's start, so the rate spans the whole window.
    while (history.size() > 2 && history[1].first <= seconds - kRateWindow) history.pop_front();
    const double span = history.back().first - history.front().first;
    const double rate =
        span > 0 ? static_cast<double>(history.back().second - history.front().second) / span : 0.0;

    line += counts.size() > 1 ? (i > 0 ? "  | #" : "  #") + std::to_string(i + 1) : std::string();
    if (c.local_frames >= 0) line += "  local " + std::to_string(c.local_frames);
    if (c.remote_frames >= 0) line += "  remote " + std::to_string(c.remote_frames);
    line += "  pictures " + std::to_string(c.pictures);
    line += Format("  %.1f fps", rate);
  }
  return line;
}

}  // namespace wfhost_tool
