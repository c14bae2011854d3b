// The text of the progress line: the time, per element the frames the renderer took from the
// engine for each stream, the pictures it presented and its pictures per second over the last
// second.
//
// Threads: main thread.
#ifndef WFHOST_TOOLS_PROGRESS_H_
#define WFHOST_TOOLS_PROGRESS_H_

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace wfhost_tool {

struct ElementCounts {
  int64_t local_frames = -1;  // frames the renderer accepted, -1 when the engine cannot tell
  int64_t remote_frames = -1;
  int64_t pictures = 0;  // swaps completed (pictures presented)
};

class ProgressMeter {
 public:
  // "  2.0s  local 58  remote 57  pictures 96  30.1 fps", one group per element ("#2 ...")
  // when there is more than one.
  std::string Line(double seconds, const std::vector<ElementCounts>& counts);

 private:
  // Per element, the (time, pictures) samples of about the last second.
  std::vector<std::deque<std::pair<double, int64_t>>> history_;
};

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_PROGRESS_H_
