// The option items of wrenfeather-host and serve ("KEY=VALUE,..." of --user, --camera and
// --fail): any text through the one reader. A refusal always says why; what is accepted lies
// within the command line's ranges, and reading the same text twice gives the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wfserve/option_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const wfserve::VideoLimits& limits = wfserve::kCommandLineVideo;

  wfserve::UserValues user;
  const std::string user_error = wfserve::ParseUserOption(text, limits, &user);
  if (user_error.empty()) {
    const wfserve::VideoValues& video = user.video;
    if (video.width < 0 || video.width > limits.max_side || video.height < 0 ||
        video.height > limits.max_side || video.pattern < 0 || video.pattern > 8 ||
        video.rotation < -360 || video.rotation > 360)
      std::abort();
    if (video.fps != 0 && !(video.fps >= limits.min_fps && video.fps <= limits.max_fps))
      std::abort();
    if (!(user.join_after >= 0 && user.join_after <= 86400)) std::abort();
    if (!(user.leave_after >= 0 && user.leave_after <= 86400)) std::abort();
    if (text.find("uid=") == std::string::npos && user.uid != 0) std::abort();
    wfserve::UserValues again;
    if (!wfserve::ParseUserOption(text, limits, &again).empty() || again.uid != user.uid ||
        again.video.width != video.width || again.video.clip != video.clip ||
        again.secret != user.secret)
      std::abort();
  }

  wfserve::FailValues fail;
  const std::string fail_error = wfserve::ParseFailOption(text, &fail);
  if (fail_error.empty() && (fail.operation.empty() || fail.status >= 0 || fail.times < -1 ||
                             fail.operation.find(',') != std::string::npos))
    std::abort();

  wfserve::OptionValues values;
  std::string error;
  if (wfserve::OptionValues::FromItems(text, &values, &error)) {
    wfserve::VideoValues video;
    wfserve::ReadVideo(values, limits, &video);
    values.NoOtherKeys(wfserve::kVideoKeys);
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
