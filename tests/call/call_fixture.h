// The shared fixture of the call tests: a headless host with the built wrenfeather.node loaded
// as a browser would load it, the simulated engine reset, and helpers that read what a page
// author and the engine see: console lines, responses to page requests, the engine's call log.
#ifndef WF_TESTS_CALL_CALL_FIXTURE_H_
#define WF_TESTS_CALL_CALL_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "korsurtc/control.h"
#include "wfhost/host.h"

namespace calltest {

using wfhost::Value;

// One console entry as the page's developer sees it.
struct Line {
  PP_LogLevel level;
  std::string text;
};
bool operator==(const Line& a, const Line& b);
inline bool operator!=(const Line& a, const Line& b) { return !(a == b); }
void PrintTo(const Line& line, std::ostream* os);

inline Line Verbose(std::string text) { return {PP_LOGLEVEL_LOG, std::move(text)}; }
inline Line Warning(std::string text) { return {PP_LOGLEVEL_WARNING, std::move(text)}; }
inline Line Error(std::string text) { return {PP_LOGLEVEL_ERROR, std::move(text)}; }

// The two lines of a failed engine status check.
std::vector<Line> StatusLines(const std::string& call, int status);

// ---- The engine's call log ----
std::vector<std::string> EngineCalls();
// Lines from index `from` on.
std::vector<std::string> EngineCallsFrom(size_t from);
// The calls without the device manager's (device controls, their lists and acquisitions).
std::vector<std::string> WithoutDeviceCalls(const std::vector<std::string>& calls);
// Whether some line starts with the prefix.
bool HasCall(const std::vector<std::string>& calls, const std::string& prefix);
// Index of the first line starting with the prefix at or after `from`, or -1.
int FindCall(const std::vector<std::string>& calls, const std::string& prefix, size_t from = 0);
// The canvas text of a setupLocalVideo / setupRemoteVideo line.
std::string Canvas(const char* view, unsigned uid);

// Waits until every live engine's event thread is idle.
void WaitEnginesIdle();
// Queues one event on the latest engine and waits until it has run.
void Inject(const char* event, const std::vector<int64_t>& ints = {},
            const std::vector<const char*>& strings = {});

// Exactly {"type": "Response", "command": command, key: value}, keys in this order.
void ExpectResponse(const std::optional<Value>& response, const std::string& command,
                    const std::string& key, const Value& value);

// ---- Devices of the simulated machine ----
// Recording "Mic A" (mic-a), "Mic B" (mic-b, current); playback "Speakers" (spk-1); video
// "Front Camera" (cam-1), "USB Camera" (cam-2, current).
void UseKnownDevices();
// {"label", "deviceId"}
Value DeviceEntry(const char* label, const char* id);
// The "devices" value of GetAllDevices for the known devices.
Value KnownDevices();
// The engine's current device identifier of a kind.
std::string CurrentDevice(int kind);

// Sets WRENFEATHER_APP_ID, which the module reads when it initializes. 0 on success.
int SetAppIdVariable(const char* value);

// The appId the module is given through its setting, in every test.
extern const char kTestAppId[];

class CallTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads the module into host_: the built wrenfeather.node, unless a test brings its own.
  virtual wfhost::Status LoadTheModule();

  // Creates an element with the attributes; expects the instance to start.
  PP_Instance Start(const wfhost::Attributes& attributes);
  // A started call in the channel "quiet" (with the extra attributes) whose engine stays silent
  // on its own: no media engine (so no renderer), no camera (enableVideo and startPreview
  // refused once). The console and the posted messages are cleared once the start-up's own
  // events have run.
  PP_Instance StartSilent(const wfhost::Attributes& extra);
  PP_Instance StartQuiet(const std::string& logging) { return StartSilent({{"logging", logging}}); }
  // Engine threads idle, then the main loop idle.
  void Settle();

  std::vector<Line> Console() const;
  // Lines whose level is the given one.
  std::vector<Line> ConsoleAt(PP_LogLevel level) const;
  // Whether some entry contains the text.
  bool ConsoleContains(const std::string& text) const;
  // Runs the main loop until an entry with exactly this text exists (at most 5 s).
  bool WaitForLine(const std::string& text);

  // Posts the message to the instance as the page would and answers the one response it
  // produced, or nothing. More than one response fails the test.
  std::optional<Value> Post(PP_Instance instance, const Value& message);
  // {"type": "Request", "command": command} plus the extra entries.
  static Value Request(const std::string& command, Value::Entries extra = {});

  std::unique_ptr<wfhost::Host> host_;

 private:
  std::vector<PP_Instance> started_;  // destroyed, if still live, before the host goes
};

}  // namespace calltest

#endif  // WF_TESTS_CALL_CALL_FIXTURE_H_
