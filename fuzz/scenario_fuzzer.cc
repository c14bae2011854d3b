// serve's scenario actions as a page sends them: any text through ParseScenarioAction. It never
// throws, a refusal always says why, and what it accepts lies within the ranges the engine is
// given (a page's video limits, uids, failure statuses and counts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scenario_actions.h"

namespace {

// Shared by the kinds that carry video settings. Width and height must be zero together: 0x0
// passes, 640x0 aborts.
void CheckVideo(const wfserve::VideoValues& video) {
  if (video.width < 0 || video.width > wfserve::kPageVideo.max_side || video.height < 0 ||
      video.height > wfserve::kPageVideo.max_side || (video.width == 0) != (video.height == 0))
    std::abort();
  if (video.pattern < 0 || video.pattern > 8) std::abort();
  if (video.rotation < -360 || video.rotation > 360) std::abort();
  // Zero skips the range test. The test is negated so that a NaN, which fails both comparisons,
  // aborts instead of slipping through.
  if (video.fps != 0 &&
      !(video.fps >= wfserve::kPageVideo.min_fps && video.fps <= wfserve::kPageVideo.max_fps))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  wfserve::ScenarioAction action;
  // Nothing here catches, so an exception leaving the parser ends the run as a crash.
  const std::string error = wfserve::ParseScenarioAction(text, &action);
  if (!error.empty()) return 0;
  using Kind = wfserve::ScenarioAction::Kind;
  switch (action.kind) {
    case Kind::kAddUser:
      CheckVideo(action.user.video);
      // Negated for the same reason as the fps test; both ends of the range are accepted.
      if (!(action.user.join_after >= 0 && action.user.join_after <= 86400)) std::abort();
      if (!(action.user.leave_after >= 0 && action.user.leave_after <= 86400)) std::abort();
      break;
    // Removal shares the video check, so the parser must leave in-range video values on that
    // action too.
    case Kind::kRemoveUser:
    case Kind::kUserVideo:
      if (action.uid == 0) std::abort();
      CheckVideo(action.video);
      break;
    case Kind::kCamera:
      CheckVideo(action.video);
      break;
    case Kind::kFail:
      // A failure status must be negative, so 0 aborts; times may go down to -1, and -2 aborts.
      if (action.fail.operation.empty() || action.fail.status >= 0 || action.fail.times < -1)
        std::abort();
      break;
    case Kind::kEvent:
      if (action.event.empty()) std::abort();
      break;
    case Kind::kUsers:
      break;
    case Kind::kPlugDevice:
    case Kind::kUnplugDevice:
      // Unplugging needs a label as well as an id, just as plugging in does.
      if (action.device_id.empty() || action.device_label.empty()) std::abort();
      if (action.device_kind != "audioinput" && action.device_kind != "audiooutput" &&
          action.device_kind != "videoinput")
        std::abort();
      break;
    case Kind::kStall:
      if (action.stall_ms < 0 || action.stall_ms > 60000) std::abort();
      break;
  }
  return 0;
}
