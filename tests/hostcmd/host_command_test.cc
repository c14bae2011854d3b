// wrenfeather-host run as its users run it: the demo with no arguments, a request file, several
// elements, another engine file, and options or files that must be refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "host_command.h"
#include "korsurtc/control.h"
#include "png_reader.h"
#include "pixels.h"

namespace hostcmd {
namespace {

using Json = nlohmann::json;

// Rendering goes through limited-range YUV and a shader: allow a little per channel.
constexpr int kColourTolerance = 10;

// Used inside EXPECT messages and conditions, so it returns a value and cannot use ASSERT. If the
// engine refuses the pattern, the failure is recorded and the test goes on with whatever is in
// rgb, black to begin with.
wfhost::Rgba PatternColour(int pattern) {
  unsigned char rgb[3] = {0, 0, 0};
  EXPECT_EQ(0, korsurtc_pattern_rgb(pattern, rgb));
  return {rgb[0], rgb[1], rgb[2], 255};
}

// The command prints resolved paths, so a folder reached through a symbolic link would not match
// its output as text. A path that realpath cannot resolve is returned unchanged, and the
// comparison that follows then shows it.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Checks the picture file: the remote pattern dominates the upper half and the local one the
// lower half (0 for a half that must be all black).
void ExpectHalves(const std::string& path, int remote_pattern, int local_pattern) {
  // The ASSERTs below leave only this function, not the test that called it. The trace puts the
  // picture's path in each failure, which matters where one test checks several pictures.
  SCOPED_TRACE(path);
  const std::optional<wfhost::Picture> picture = ReadPng(path);
  ASSERT_TRUE(picture) << "not a readable PNG";
  ASSERT_FALSE(picture->empty());
  // For a picture 480 rows high the bands are rows 0 to 239 and 240 to 479. With an odd height the
  // extra row falls to the lower band.
  const int middle = picture->height / 2;
  const std::optional<wfhost::Rgba> upper = DominantColour(*picture, 0, middle);
  const std::optional<wfhost::Rgba> lower = DominantColour(*picture, middle, picture->height);
  // DominantColour gives nullopt only when the whole band is near black, so an empty result is
  // what proves that no remote picture was drawn. The message may dereference upper because gtest
  // evaluates it only on failure, when upper holds a colour.
  if (remote_pattern == 0) {
    EXPECT_FALSE(upper) << "upper half shows " << *upper;
  } else {
    // This has to be an ASSERT: the comparison after it dereferences the optional.
    ASSERT_TRUE(upper) << "upper half is black";
    EXPECT_TRUE(wfhost::Near(*upper, PatternColour(remote_pattern), kColourTolerance))
        << "upper half " << *upper << ", remote pattern " << PatternColour(remote_pattern);
  }
  ASSERT_TRUE(lower) << "lower half is black";
  EXPECT_TRUE(wfhost::Near(*lower, PatternColour(local_pattern), kColourTolerance))
      << "lower half " << *lower << ", local pattern " << PatternColour(local_pattern);
}

// The frame counts of the last progress line: "  3.0s  local 95  remote 94  pictures 95  30.4 fps".
struct Progress {
  // The counts stay at -1 when no progress line was recognised, so lower bounds on them fail
  // instead of passing by accident.
  int local = -1;
  int remote = -1;
  int pictures = -1;
  int lines = 0;
};

// Each matching line overwrites the counts of the one before, so the last one wins, while lines
// counts them all. The sample line above gives local 95, remote 94 and pictures 95.
Progress LastProgress(const std::string& out) {
  static const std::regex line(
      R"(^ *[0-9]+\.[0-9]s  local ([0-9]+)  remote ([0-9]+)  pictures ([0-9]+)  [0-9.]+ fps$)");
  Progress progress;
  for (const std::string& text : Lines(out)) {
    std::smatch match;
    // regex_match must consume the whole line, so a progress line with anything before or after
    // the expected text is not counted.
    if (std::regex_match(text, match, line)) {
      progress.local = std::stoi(match[1]);
      progress.remote = std::stoi(match[2]);
      progress.pictures = std::stoi(match[3]);
      ++progress.lines;
    }
  }
  return progress;
}

TEST(HostCommand, DemoWithoutArgumentsWritesBothPictures) {
  WF_SKIP_WITHOUT_PIXELS();  // the command runs with this process's WFHOST_GL
  TempFolder folder;
  const CommandResult result = RunHostCommand({}, folder.path());
  // The output goes into the message because the checks below mean little after a failed run, and
  // the test stops here.
  ASSERT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("", result.err);

  // Only the folder is resolved, then the file name is added. The search text ends at the
  // semicolon after the size, which leaves the rest of that line free to change.
  const std::string png = RealPath(folder.path()) + "/wrenfeather-demo.png";
  EXPECT_NE(std::string::npos, result.out.find("-- picture: " + png + " (640x480;")) << result.out;
  // With no arguments the simulated remote user shows pattern 5 and the local camera pattern 1.
  ExpectHalves(png, 5, 1);

  // The console as it came, with levels; the remote user's join among it.
  EXPECT_NE(std::string::npos, result.out.find("\n[log] User joined: (")) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("\n[log] Channel (wrenfeather-demo) joined."))
      << result.out;
  // Piped: no colour, no carriage returns, one progress line a second over three seconds.
  EXPECT_EQ(std::string::npos, result.out.find('\033'));
  EXPECT_EQ(std::string::npos, result.out.find('\r'));
  const Progress progress = LastProgress(result.out);
  // Three seconds should give three lines; up to two more are accepted, so a slow start or end
  // does not fail the test.
  EXPECT_GE(progress.lines, 3);
  EXPECT_LE(progress.lines, 5);
  // At about 30 frames a second, three seconds give some 90 frames. Asking for more than 10 shows
  // that each stream moves and still passes on a heavily loaded machine.
  EXPECT_GT(progress.local, 10);
  EXPECT_GT(progress.remote, 10);
  EXPECT_GT(progress.pictures, 10);
}

TEST(HostCommand, RequestFileResponsesArePrintedAsJson) {
  TempFolder folder;
  // Position decides the response number, starting at 1, and the order matters: entry 2 sets the
  // volume that entry 3 reads back. Entries 5 to 7 are malformed on purpose, and entry 8 shows
  // that requests are still answered after them.
  const std::string requests = folder.Write("requests.json", R"([
    {"type": "Request", "command": "GetCurrentVideoDevice"},
    {"type": "Request", "command": "SetPlaybackDeviceVolume", "volume": 0.5},
    {"type": "Request", "command": "GetPlaybackDeviceVolume"},
    {"type": "Request", "command": "SetCurrentVideoDevice", "deviceId": "no-such-camera"},
    {"type": "Request", "command": "SetCurrentRecordingDevice"},
    {"type": "Request"},
    "not a dictionary",
    {"type": "Request", "command": "GetAllDevices"}
  ])");
  // No picture is asked for, so this test needs no pixel check. Logging is off, yet the error
  // lines looked for further down must still be printed.
  const CommandResult result = RunHostCommand(
      {"--requests", requests, "--no-picture", "--seconds", "0", "--logging", "off", "--no-user"},
      folder.path());
  ASSERT_EQ(0, result.status) << result.out << result.err;

  // The expected camera is asked of the engine in this test's own process, so no device name is
  // written into the test. It must agree with what the command's engine reports.
  char current_camera[512] = {0};
  ASSERT_GT(korsurtc_current_device(KORSURTC_DEVICE_VIDEO, current_camera, sizeof current_camera),
            0);
  // The volume 0.5 comes back as 128/255, about 0.502, because 0.5 * 255 = 127.5 is rounded to the
  // whole step 128. The numbers are compared exactly, so the command must print enough digits to
  // give the same double again.
  const std::map<int, Json> expected = {
      {1,
       {{"type", "Response"}, {"command", "GetCurrentVideoDevice"}, {"deviceId", current_camera}}},
      {2, {{"type", "Response"}, {"command", "SetPlaybackDeviceVolume"}, {"result", true}}},
      {3, {{"type", "Response"}, {"command", "GetPlaybackDeviceVolume"}, {"volume", 128 / 255.0}}},
      {4, {{"type", "Response"}, {"command", "SetCurrentVideoDevice"}, {"result", false}}},
  };

  std::map<int, std::string> responses;
  static const std::regex response(R"(^response ([0-9]+): (.*)$)");
  // Kept beside the map because a map sorts its keys and merges duplicates, which would hide a
  // response printed twice or out of turn.
  std::vector<int> order;
  for (const std::string& line : Lines(result.out)) {
    std::smatch match;
    if (std::regex_match(line, match, response)) {
      order.push_back(std::stoi(match[1]));
      responses[std::stoi(match[1])] = match[2];
    }
  }
  // Stops the test unless each number came exactly once and in order. The lookups below use
  // operator[], which would otherwise add an empty string that Json::parse throws on.
  ASSERT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), order) << result.out;
  for (const auto& [number, json] : expected) {
    SCOPED_TRACE("response " + std::to_string(number));
    // Comparing parsed values ignores key order and spacing, but an extra or absent key still
    // fails.
    EXPECT_EQ(json, Json::parse(responses[number]));
  }
  for (int number : {5, 6, 7}) {
    // rfind with position 0 tests only the start of the string, so text may follow "none".
    EXPECT_EQ(0u, responses[number].rfind("none", 0)) << responses[number];
  }
  // The malformed requests' faults come on the console, at error level, in order.
  const size_t missing_id = result.out.find(
      "[error] Invalid command: SetCurrentRecordingDevice without specificing a "
      "deviceId.\nresponse 5: none");
  // The search text runs across the line break, so the fault must stand directly before the
  // response it belongs to.
  const size_t no_command =
      result.out.find("[error] Invalid message: no command.\nresponse 6: none");
  const size_t not_object =
      result.out.find("[error] Invalid message: not object.\nresponse 7: none");
  EXPECT_NE(std::string::npos, missing_id) << result.out;
  EXPECT_LT(missing_id, no_command);
  EXPECT_LT(no_command, not_object);
  // npos is the largest size_t, so a last message that was not found would satisfy the comparison
  // above; this check catches that.
  EXPECT_NE(std::string::npos, not_object);

  const Json devices = Json::parse(responses[8]);
  EXPECT_EQ("GetAllDevices", devices["command"]);
  for (const char* kind : {"audioinput", "audiooutput", "videoinput"}) {
    ASSERT_TRUE(devices["devices"][kind].is_array()) << kind;
    EXPECT_FALSE(devices["devices"][kind].empty()) << kind;
  }
  // The current camera must also be the first one listed.
  EXPECT_EQ(current_camera, devices["devices"]["videoinput"][0]["deviceId"]);
}

TEST(HostCommand, SeveralElementsInTwoChannels) {
  WF_SKIP_WITHOUT_PIXELS();  // the command runs with this process's WFHOST_GL
  TempFolder folder;
  // The users are given in the opposite order to the elements, so the pictures come out right only
  // if users are matched by channel and not by position.
  const CommandResult result = RunHostCommand(
      {"--element", "channel=first", "--element", "channel=second,size=320x240,scale=2", "--user",
       "channel=second,pattern=7", "--user", "channel=first,pattern=3", "--logging", "off",
       "--seconds", "1.5", "--snapshot", "1", "--picture", "call.png", "--app-id", "hostcmd-app"},
      folder.path());
  ASSERT_EQ(0, result.status) << result.out << result.err;
  EXPECT_NE(std::string::npos,
            result.out.find("element 1 started engine 1 with appId \"hostcmd-app\""))
      << result.out;
  EXPECT_NE(std::string::npos,
            result.out.find("element 2 started engine 2 with appId \"hostcmd-app\""))
      << result.out;
  // Each element shows its own channel's user above its own engine's camera (engines 1 and 2
  // show patterns 1 and 2).
  ExpectHalves(folder.File("call.png"), 3, 1);
  // The first element keeps the picture name as given and the second gets "-2" before the
  // extension. A snapshot adds its time after that, as in call-2-1s.png.
  ExpectHalves(folder.File("call-2.png"), 7, 2);
  EXPECT_TRUE(FileExists(folder.File("call-1s.png"))) << result.out;
  EXPECT_TRUE(FileExists(folder.File("call-2-1s.png"))) << result.out;
  const std::optional<wfhost::Picture> second = ReadPng(folder.File("call-2.png"));
  ASSERT_TRUE(second);
  EXPECT_EQ(640, second->width);  // 320 x 240 view units at device scale 2
  EXPECT_EQ(480, second->height);
}

TEST(HostCommand, AnotherEngineFileIsTheOneTheModuleRunsWith) {
  WF_SKIP_WITHOUT_PIXELS();  // the command runs with this process's WFHOST_GL
  // A copy elsewhere under another name, and a build without the control interface, whose file
  // name and soname both differ from the library the module links.
  TempFolder folder;
  const std::string copy = folder.path() + "/engine-copy.so";
  ASSERT_EQ(0, std::system(("cp '" + std::string(WF_ENGINE_FILE) + "' '" + copy + "'").c_str()));
  struct Case {
    std::string engine;
    bool has_control;
  };
  // Both runs share the folder and the default picture name, so the second picture replaces the
  // first before it is checked.
  for (const Case& c : {Case{copy, true}, Case{WF_NOCONTROL_ENGINE_FILE, false}}) {
    SCOPED_TRACE(c.engine);
    const CommandResult result =
        RunHostCommand({"--engine", c.engine, "--seconds", "1", "--logging", "off"}, folder.path());
    ASSERT_EQ(0, result.status) << result.out << result.err;
    // Built from the resolved path of the file asked for, so a run that fell back to the linked
    // library would print another path and fail.
    const std::string engine_line = "-- engine: " + RealPath(c.engine);
    EXPECT_NE(std::string::npos, result.out.find(engine_line)) << result.out;
    // One comparison covers both cases: the notice must appear for the engine without the control
    // interface and must not appear for the copy.
    EXPECT_EQ(!c.has_control, result.out.find("no control interface") != std::string::npos)
        << result.out;
    // Without the control interface there is no simulated user, so the upper half stays black.
    ExpectHalves(folder.File("wrenfeather-demo.png"), c.has_control ? 5 : 0, 1);
  }
}

// Status 2 stands for a bad option or input file, 1 for a module or engine that cannot be loaded,
// and 3 for an element the module refused. The files are made first because the cases name them
// relative to this folder.
TEST(HostCommand, BadOptionsAndFilesFailWithOneMessage) {
  TempFolder folder;
  folder.Write("broken.json", R"([{"type": "Request", "command": )");
  folder.Write("object.json", R"({"type": "Request", "command": "GetAllDevices"})");
  folder.Write("not-a-clip.y4m", "this is not a clip\n");
  folder.Write("not-a-module.node", "text, not a shared object\n");
  // Well-formed JSON, but 1e400 is beyond the largest double, about 1.8e308.
  folder.Write("overflow.json", "[1e400]");
  // The brackets balance, so only the depth limit can refuse this file. A parser that recursed
  // without a limit could run out of stack here.
  folder.Write("deep.json", std::string(50000, '[') + std::string(50000, ']'));
  // Cut short: the headers are there, the segments they describe are not.
  const auto cut_copy = [&folder](const std::string& from, const std::string& name) {
    std::ifstream in(from, std::ios::binary);
    // The string keeps this length whatever read returns, so the source has to be longer than
    // 20000 bytes for the copy to be a cut one.
    std::string head(20000, '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    folder.Write(name, head);
  };
  // The module is taken from the folder that holds the command, found by cutting the command's
  // path at its last slash.
  cut_copy(std::string(WF_HOST_COMMAND).substr(0, std::string(WF_HOST_COMMAND).rfind('/')) +
               "/wrenfeather.node",
           "cut.node");
  cut_copy(WF_ENGINE_FILE, "cut.so");
  // The module as built, with a cut engine where it looks first (its $ORIGIN).
  std::filesystem::create_directory(folder.File("cut-engine"));
  std::filesystem::copy_file(
      std::string(WF_HOST_COMMAND).substr(0, std::string(WF_HOST_COMMAND).rfind('/')) +
          "/wrenfeather.node",
      folder.File("cut-engine/wrenfeather.node"));
  cut_copy(WF_ENGINE_FILE, "cut-engine/libKORSURTC.so");
  std::filesystem::create_directory(folder.File("a-folder.y4m"));
  // Opening a FIFO for reading blocks until a writer comes, so a command that did not check the
  // file type first would hang here instead of failing.
  ASSERT_EQ(0, mkfifo(folder.File("fifo.y4m").c_str(), 0600));  // nobody writes it
  struct Case {
    std::vector<std::string> args;
    std::string says;  // a part of the message
    int status;
  };
  // Several values sit just past a limit: 8192 * 8 is 65536 device pixels, 640 * 0.001 is less
  // than one, and 4294967296 is 2^32, which would wrap to 0 in 32 bits. /dev/zero never ends, so
  // the size limit has to be applied while reading.
  const Case cases[] = {
      {{"--frobnicate"}, "--frobnicate", 2},
      {{"--seconds"}, "--seconds", 2},
      {{"--seconds", "soon"}, "--seconds", 2},
      {{"--size", "640"}, "--size", 2},
      {{"--user", "pattern=9"}, "pattern", 2},
      {{"--user", "colour=red"}, "unknown key 'colour'", 2},
      {{"--snapshot", "9"}, "--snapshot", 2},
      {{"--user", "clip=missing.y4m"}, "missing.y4m", 2},
      {{"--user", "clip=not-a-clip.y4m"}, "not-a-clip.y4m", 2},
      {{"--camera", "clip=missing.y4m"}, "missing.y4m", 2},
      {{"--requests", "missing.json"}, "missing.json", 2},
      {{"--requests", "broken.json"}, "not valid JSON", 2},
      {{"--requests", "object.json"}, "JSON array", 2},
      {{"--module", "missing.node"}, "missing.node", 1},
      {{"--module", "not-a-module.node"}, "not-a-module.node", 1},
      {{"--engine", "missing.so"}, "missing.so", 1},
      {{"--engine", "not-a-module.node"}, "not-a-module.node", 1},
      {{"--channel", ""}, "refused element 1", 3},
      {{"--channel=", "--no-picture"},
       "refused element 1",
       3},  // an empty value, not the next word
      {{"--requests", "overflow.json"}, "number overflow parsing '1e400'", 2},
      {{"--requests", "deep.json"}, "nested deeper than 64", 2},
      {{"--requests", "/dev/zero"}, "larger than 64 MiB", 2},
      {{"--module", "cut.node"}, "cut.node is cut short", 1},
      {{"--engine", "cut.so"}, "cut.so is cut short", 1},
      {{"--module", "cut-engine/wrenfeather.node"}, "cut-engine/libKORSURTC.so is cut short", 1},
      {{"--size", "8192x8192", "--scale", "8"},
       "65536x65536 device pixels; the host draws at most 8192",
       2},
      {{"--element", "size=4096x4096,scale=4"}, "16384x16384 device pixels", 2},
      {{"--size", " 640x480"}, "--size", 2},
      {{"--size", "+640x+480"}, "--size", 2},
      {{"--scale", " 1"}, "--scale", 2},
      {{"--user", "fps=0.05"}, "fps wants a number from 0.1 to 1000", 2},
      {{"--user", "no-video=2"}, "no-video wants yes or no", 2},
      {{"--scale", "0.001"}, "less than one device pixel on a side", 2},
      // serve reads its values as the host command does, before it starts.
      {{"serve", "--user", "pattern=9"}, "--user: pattern wants an integer from 1 to 8", 2},
      {{"serve", "--user", "uid=0"}, "--user: uid wants an integer from 1", 2},
      {{"serve", "--user", "join=-1"}, "--user: join wants a number from 0", 2},
      {{"serve", "--user", "colour=red"}, "--user: unknown key 'colour'", 2},
      {{"serve", "--fail", "joinChannel,times=1.5"}, "--fail: times wants an integer", 2},
      {{"serve", "--fail", "joinChannel,status=4294967295"}, "--fail: status wants an integer", 2},
      {{"serve", "--fail", "joinChannel,times=4294967296"}, "--fail: times wants an integer", 2},
      {{"--user", "clip=a-folder.y4m"}, "a-folder.y4m: a folder", 2},
      {{"--user", "clip=fifo.y4m"}, "fifo.y4m: not a regular file", 2},
      {{"--sise", "320x240"}, "unknown option --sise; did you mean --size?", 2},
      {{"serve", "--port", "99999"}, "--port: Value 99999 not in range 0 to 65535", 2},
      {{"serve", "--prot", "80"}, "did you mean --port?", 2},
      {{"--picture", "out.jpg"}, "a name ending in .png, got 'out.jpg'", 2},
      {{"--picture", "no-such-folder/x.png"}, "cannot write no-such-folder/x.png", 2},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += "'" + arg + "' ";
    SCOPED_TRACE(joined);
    const CommandResult result = RunHostCommand(c.args, folder.path());
    EXPECT_EQ(c.status, result.status) << result.out << result.err;
    std::vector<std::string> messages;
    for (const std::string& line : Lines(result.err)) {
      // Only lines with the command's own prefix count as messages; other text on stderr is let
      // through.
      if (line.rfind("wrenfeather-host: ", 0) == 0) messages.push_back(line);
    }
    // An ASSERT because messages[0] is read next. It ends the whole test, so the cases after a
    // failing one are not run.
    ASSERT_EQ(1u, messages.size()) << result.err;
    EXPECT_NE(std::string::npos, messages[0].find(c.says)) << messages[0];
    // Checked after each case, since a refused run must not leave the default picture behind, not
    // even when it fails as late as the element's start.
    EXPECT_FALSE(FileExists(folder.File("wrenfeather-demo.png")));
  }
}

TEST(HostCommand, HelpExitsCleanly) {
  TempFolder folder;
  const CommandResult result = RunHostCommand({"--help"}, folder.path());
  EXPECT_EQ(0, result.status);
  EXPECT_NE(std::string::npos, result.out.find("Usage: wrenfeather-host [OPTIONS]")) << result.out;
  // Help that was asked for is normal output: it goes to stdout and leaves stderr empty.
  EXPECT_EQ("", result.err);
  EXPECT_FALSE(FileExists(folder.File("wrenfeather-demo.png")));
}

// The version is the project's, set once in the top-level CMakeLists.txt.
TEST(HostCommand, VersionIsTheProjectsVersion) {
  TempFolder folder;
  const CommandResult result = RunHostCommand({"--version"}, folder.path());
  EXPECT_EQ(0, result.status);
  // The whole output is compared, so a single extra line or a lost line end fails.
  EXPECT_EQ(std::string("wrenfeather-host ") + WF_PROJECT_VERSION + "\n", result.out);
  EXPECT_EQ("", result.err);
  EXPECT_FALSE(FileExists(folder.File("wrenfeather-demo.png")));
}

}  // namespace
}  // namespace hostcmd
