/*
 * Runs one demonstration call from set-up to teardown. SetUpEngine adds the camera and simulated
 * users, EmbedElements fills elements_, SendRequests talks to the first of them, and Run drives
 * the host's loop for the chosen duration while reporting counts and writing pictures. users_ and
 * elements_ record what has been made, so Finish, which the destructor also calls, can undo it
 * even when a step stopped half-way. Without an engine control the users, engine ids and stream
 * counts are skipped and the rest still runs.
 */
#include "demo_scenario.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "request_file.h"
#include "snapshots.h"

namespace wfhost_tool {
namespace {

using Clock = std::chrono::steady_clock;

// The engine's size for a user's video when none is given.
constexpr int kDefaultUserWidth = 320;
constexpr int kDefaultUserHeight = 240;
// The encryption the module asks for when its element has a secret; a user must match it.
constexpr char kElementEncryption[] = "aes-256-xts";
// How often the progress line is redrawn on a terminal, and printed elsewhere.
constexpr std::chrono::milliseconds kTerminalTick(100);
// In seconds, because Run compares it with elapsed time held as a double. Off a terminal the loop
// still wakes at kTerminalTick; this value just thins out the printed lines.
constexpr double kPipedTick = 1.0;
// How long the main loop runs after the elements are embedded, before requests are sent.
constexpr std::chrono::milliseconds kStartUpRun(100);

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The %g format drops trailing zeros and keeps six significant digits, so 30.0 reads "30" and
// 29.97 reads "29.97".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The result borrows the characters of source.clip, so `source` must stay alive and unchanged for
// as long as the description is used.
korsurtc_source_desc SourceSpec(const SourceOptions& source) {
  korsurtc_source_desc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.width = source.width;
  desc.height = source.height;
  desc.rotation = source.rotation;
  desc.mirrored = source.mirrored ? 1 : 0;
  desc.patternId = source.pattern;
  desc.y4mPath = source.clip.empty() ? nullptr : source.clip.c_str();
  // Adding 0.5 before the cast rounds to the nearest microsecond: 60 fps gives 16666.67 and so
  // 16667, 30 fps gives 33333. Without a rate the interval is 0.
  desc.frameIntervalUs = source.fps > 0 ? static_cast<int>(1e6 / source.fps + 0.5) : 0;
  return desc;
}

// "pattern 5 at 320x240, rotation 90, mirrored" or "clip movie.y4m, ...".
std::string Describe(const SourceOptions& source) {
  // A clip takes precedence over a pattern number, and with neither the text names the engine's
  // own pattern.
  std::string text = !source.clip.empty() ? "clip " + source.clip
                     : source.pattern > 0 ? "pattern " + std::to_string(source.pattern)
                                          : std::string("the engine's own pattern");
  if (source.width > 0)
    text += " at " + std::to_string(source.width) + "x" + std::to_string(source.height);
  if (source.rotation != 0) text += ", rotation " + std::to_string(source.rotation);
  if (source.mirrored) text += ", mirrored";
  if (source.fps > 0) text += ", " + Number(source.fps) + " fps";
  return text;
}

}  // namespace

DemoScenario::DemoScenario(wfhost::Host* host, const Options* options, const EngineControl* control,
                           ConsolePrinter* printer)
    : host_(host), options_(options), control_(control), printer_(printer) {}

DemoScenario::~DemoScenario() { Finish(); }

int DemoScenario::SetUpEngine() {
  if (!control_) {
    printer_->Note(
        "no engine control interface: no simulated users, and the camera as the engine makes it");
    return kExitOk;
  }
  if (options_->camera) {
    const korsurtc_source_desc desc = SourceSpec(*options_->camera);
    if (control_->set_default_camera(&desc) != 0) {
      printer_->Error("--camera: the engine refused the camera: " +
                      std::string(control_->last_error()));
      return kExitUsage;
    }
    printer_->Note("camera: " + Describe(*options_->camera));
  }
  for (size_t i = 0; i < options_->users.size(); ++i) {
    const UserOptions& user = options_->users[i];
    // A copy, so the defaults filled in below leave the options untouched. It has to live until
    // add_user returns, since desc.video may point into its clip string.
    SourceOptions video = user.video;
    // Only a video without a clip gets defaults. The pattern follows the user's position: the
    // first four users get 5, 6, 7 and 8, and the fifth starts again at 5. A width of 0 stands for
    // no size, so both dimensions are then set together.
    if (video.clip.empty()) {
      // Stated here rather than left to the engine, so the note below says what is sent.
      if (video.pattern == 0) video.pattern = 5 + static_cast<int>(i % 4);
      if (video.width == 0) {
        video.width = kDefaultUserWidth;
        video.height = kDefaultUserHeight;
      }
    }
    korsurtc_user_desc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.uid = user.uid;
    desc.video = SourceSpec(video);
    desc.noVideo = user.no_video ? 1 : 0;
    // Seconds become whole milliseconds with any remainder cut off: 1.5 becomes 1500.
    desc.joinAfterMs = static_cast<int>(user.join_after * 1000.0);
    desc.leaveAfterMs = static_cast<int>(user.leave_after * 1000.0);
    // A missing secret and an empty one both mean no encryption. The named string also keeps the
    // c_str() pointer below valid through the add_user call.
    const std::string secret = user.secret.value_or("");
    desc.encryptionMode = secret.empty() ? nullptr : kElementEncryption;
    desc.encryptionSecret = secret.empty() ? nullptr : secret.c_str();
    unsigned uid = 0;
    if (control_->add_user(user.channel.c_str(), &desc, &uid) != 0) {
      printer_->Error("--user: the engine refused simulated user " + std::to_string(i + 1) + ": " +
                      control_->last_error());
      return kExitUsage;
    }
    // The uid reported back is stored rather than the requested one, because Finish removes users
    // by this value.
    users_.push_back(uid);
    std::string note =
        "simulated user " + std::to_string(uid) + " in channel " + Quoted(user.channel) + ": ";
    note += user.no_video ? std::string("no video") : Describe(video);
    if (!secret.empty()) note += ", encrypted";
    if (user.join_after > 0) note += ", joins at " + Number(user.join_after) + " s";
    if (user.leave_after > 0) note += ", leaves " + Number(user.leave_after) + " s after joining";
    printer_->Note(note);
  }
  if (options_->users.empty()) printer_->Note("no simulated user");
  return kExitOk;
}

int DemoScenario::EmbedElements() {
  const int count = static_cast<int>(options_->elements.size());
  for (int i = 0; i < count; ++i) {
    const ElementOptions& element = options_->elements[static_cast<size_t>(i)];
    wfhost::Attributes attributes = {{"channel", element.channel}};
    // Testing the optional itself, not its text, means an empty secret or logging value is still
    // passed on as an attribute. The extra attributes follow last, and a repeated name is not
    // filtered out here.
    if (element.secret) attributes.emplace_back("secret", *element.secret);
    if (element.logging) attributes.emplace_back("logging", *element.logging);
    attributes.insert(attributes.end(), options_->extra_attributes.begin(),
                      options_->extra_attributes.end());

    std::string described;
    for (const auto& attribute : attributes) {
      described +=
          (described.empty() ? "" : " ") + attribute.first + "=" + Quoted(attribute.second);
    }
    printer_->Note("element " + std::to_string(i + 1) + ": " + described + ", " +
                   std::to_string(element.width) + "x" + std::to_string(element.height) +
                   " at scale " + Number(element.scale));
    // Taken before the element exists, so a higher count afterwards shows that this element
    // started an engine. Otherwise the latest engine could belong to an earlier element and be
    // credited to this one.
    const int engines_before = control_ ? control_->engine_count() : 0;
    const wfhost::CreateInstanceResult created = host_->CreateInstance(attributes);
    // Two failures are told apart: instance 0 means that nothing was embedded, while a real
    // instance with `created` false means that the module itself refused, which has its own exit
    // status.
    if (created.instance == 0) {
      printer_->Error("no element could be embedded: " + created.error);
      return kExitFailure;
    }
    if (!created.created) {
      printer_->Error(
          "the module refused element " + std::to_string(i + 1) +
          "; an element needs a non-empty channel, and the engine must give an engine object");
      return kExitRefused;
    }
    // engine_id stays 0 without a control interface or a newly started engine, and Counts then
    // leaves out the stream figures.
    Element embedded;
    embedded.instance = created.instance;
    korsurtc_engine_info info;
    if (control_ && control_->engine_count() > engines_before &&
        control_->engine_info_get(KORSURTC_LATEST_ENGINE, &info) == 0) {
      embedded.engine_id = info.id;
      printer_->Note("element " + std::to_string(i + 1) + " started engine " +
                     std::to_string(info.id) + " with appId " + Quoted(info.appId));
    }
    elements_.push_back(embedded);
    host_->ChangeView(created.instance, element.width, element.height, element.scale);
  }
  // The call is live already: with video coming and the GL busy drawing it, the main thread
  // need never be idle, so the start-up work gets a bounded run rather than one until idle.
  host_->RunFor(kStartUpRun);
  return kExitOk;
}

int DemoScenario::SendRequests(const std::vector<wfhost::Value>& messages) {
  if (messages.empty() || elements_.empty()) return kExitOk;
  const PP_Instance target = elements_.front().instance;
  for (size_t i = 0; i < messages.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    printer_->Plain("request " + number + ": " + ValueToJson(messages[i]));
    // Only this request's responses are kept, so each request costs the same however many came
    // before.
    host_->ClearPostedMessages();
    if (!host_->PostMessageToInstance(target, messages[i])) {
      printer_->Error("the module takes no page messages (it serves no PPP_Messaging;1.0)");
      return kExitFailure;
    }
    // Running until idle lets the module finish its work on this request before the responses are
    // read. They all carry the request's number, so one request may print several response lines.
    host_->RunUntilIdle();
    const std::vector<wfhost::Value> posted = host_->MessagesFrom(target);
    if (posted.empty()) {
      printer_->Plain("response " + number + ": none (the module answers no malformed request)");
    }
    for (const wfhost::Value& response : posted) {
      printer_->Plain("response " + number + ": " + ValueToJson(response));
    }
  }
  return kExitOk;
}

std::vector<ElementCounts> DemoScenario::Counts() const {
  std::vector<ElementCounts> counts;
  for (const Element& element : elements_) {
    ElementCounts c;
    c.pictures = host_->CompletedSwapCount(element.instance);
    korsurtc_stream_stats stats;
    // A stream that cannot be read leaves its count at the initial value instead of failing the
    // call. Refused frames are taken off: 100 delivered with 3 refused counts as 97.
    if (control_ && element.engine_id != 0) {
      if (control_->stream_stats_get(element.engine_id, KORSURTC_STREAM_LOCAL, 0, &stats) == 0) {
        c.local_frames = stats.delivered - stats.refused;
      }
      if (control_->stream_stats_get(element.engine_id, KORSURTC_STREAM_REMOTE, 0, &stats) == 0) {
        c.remote_frames = stats.delivered - stats.refused;
      }
    }
    counts.push_back(c);
  }
  return counts;
}

// `at` also decides how a failure weighs. A missed snapshot is just a note and the run goes on; a
// missed final picture is an error and makes the result false. Either way the remaining elements
// are still tried.
bool DemoScenario::WritePictures(std::optional<double> at) {
  bool all_written = true;
  const int count = static_cast<int>(elements_.size());
  for (int i = 0; i < count; ++i) {
    const PP_Instance instance = elements_[static_cast<size_t>(i)].instance;
    const std::string path = AbsolutePath(PicturePath(options_->picture, i + 1, count, at));
    const std::string which = count > 1 ? "element " + std::to_string(i + 1) + " " : "";
    std::string size;
    std::string error;
    if (host_->CompletedSwapCount(instance) == 0) {
      error = "the module has presented no picture yet";
    } else {
      error = WritePicture(host_, instance, path, &size);
    }
    if (!error.empty()) {
      if (at) {
        printer_->Note(which + "snapshot at " + Number(*at) + " s not written: " + error);
      } else {
        printer_->Error(which + "picture " + path + " not written: " + error);
        all_written = false;
      }
      continue;
    }
    if (at) {
      printer_->Note(which + "snapshot at " + Number(*at) + " s: " + path);
    } else {
      printer_->Note(which + "picture: " + path + " (" + size +
                     "; remote video in the upper half, local preview in the lower half)");
    }
  }
  return all_written;
}

int DemoScenario::Run() {
  // A steady clock keeps the duration and snapshot times unaffected by changes to the system time.
  const Clock::time_point start = Clock::now();
  const auto elapsed = [start] {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  const double end = options_->seconds;
  size_t next_snapshot = 0;
  double next_piped_line = 0;
  for (;;) {
    const double now = elapsed();
    // Only the next entry is examined, so the snapshot times must be in ascending order. The loop
    // catches up on several that fell due during one run, and it stands before the end check so
    // that a snapshot at exactly the end time is still written.
    while (next_snapshot < options_->snapshots.size() &&
           options_->snapshots[next_snapshot] <= now) {
      WritePictures(options_->snapshots[next_snapshot]);
      ++next_snapshot;
    }
    if (now >= end) break;
    if (printer_->terminal()) {
      printer_->Progress(meter_.Line(now, Counts()));
    } else if (now >= next_piped_line) {
      printer_->Progress(meter_.Line(now, Counts()));
      // Stepping from the planned time rather than from `now` avoids drift: a line printed at 1.04
      // s still leaves the next one due at 2.0 s.
      next_piped_line += kPipedTick;
    } else {
      meter_.Line(now, Counts());  // keeps the rate's samples
    }
    // The run stops at the earliest of the end, the next tick and the next snapshot: at 4.95 s
    // with a snapshot due at 5.0 s it aims for 5.0, not 5.05.
    double until = std::min(end, now + std::chrono::duration<double>(kTerminalTick).count());
    if (next_snapshot < options_->snapshots.size())
      until = std::min(until, options_->snapshots[next_snapshot]);
    // The cast cuts off fractions of a millisecond, so one is added to reach the target instead of
    // stopping just short. With 0.4 ms left this asks for 1 ms, not a zero-length run that would
    // spin.
    host_->RunFor(
        std::chrono::milliseconds(static_cast<int64_t>(std::max(0.0, until - now) * 1000.0) + 1));
  }
  // The time is read afresh, since writing the last snapshots may have taken a while. EndProgress
  // then closes the status line so that the picture notes appear below it.
  printer_->Progress(meter_.Line(elapsed(), Counts()));
  printer_->EndProgress();
  if (options_->picture.empty()) return kExitOk;
  return WritePictures(std::nullopt) ? kExitOk : kExitFailure;
}

// Elements go first, and the loop then runs until idle so that work left by their destruction
// completes before the users are removed. Both lists end up empty, which makes a second call, such
// as the destructor's after an explicit one, destroy and remove nothing twice. A user that cannot
// be removed is noted and the others are still tried.
void DemoScenario::Finish() {
  for (const Element& element : elements_) host_->DestroyInstance(element.instance);
  elements_.clear();
  host_->RunUntilIdle();
  if (control_) {
    for (unsigned uid : users_) {
      if (control_->remove_user(uid) != 0) {
        printer_->Note("simulated user " + std::to_string(uid) +
                       " did not leave: " + control_->last_error());
      }
    }
  }
  users_.clear();
}

}  // namespace wfhost_tool
