#include "call_fixture.h"

#include <chrono>
#include <cstdlib>

#include "engine/rtc_engine.h"

namespace calltest {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise local to its file.
const char kTestAppId[] = "call-tests-app";

bool operator==(const Line& a, const Line& b) { return a.level == b.level && a.text == b.text; }

// GoogleTest finds this by argument-dependent lookup when it prints a Line in a failure, so it
// must stay in the namespace of Line.
void PrintTo(const Line& line, std::ostream* os) {
  *os << wfhost::LevelTag(line.level) << " \"" << line.text << "\"";
}

std::vector<Line> StatusLines(const std::string& call, int status) {
  const char* description = getErrorDescription(status);
  // A null description becomes empty text, because building a std::string from a null pointer is
  // undefined. StatusLines("join", -5) starts with "Error: join failed with -5".
  return {Error("Error: " + call + " failed with " + std::to_string(status)),
          Error(std::string("Description: ") + (description ? description : ""))};
}

std::vector<std::string> EngineCalls() { return EngineCallsFrom(0); }

// Take korsurtc_log_count() before an action and pass it here to get just the lines logged since;
// a start at or past the end gives an empty list.
std::vector<std::string> EngineCallsFrom(size_t from) {
  std::vector<std::string> calls;
  const int count = korsurtc_log_count();
  for (int i = static_cast<int>(from); i < count; ++i) {
    // The first call has no buffer and only asks for the length, which leaves out the terminator;
    // hence the extra byte below.
    const int length = korsurtc_log_line(i, nullptr, 0);
    if (length < 0) {
      break;
    }
    std::vector<char> line(static_cast<size_t>(length) + 1);
    korsurtc_log_line(i, line.data(), length + 1);
    calls.emplace_back(line.data(), static_cast<size_t>(length));
  }
  return calls;
}

std::vector<std::string> WithoutDeviceCalls(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    // Each search runs over a list of one call, so index 0 means that the call starts with the
    // prefix. The comma after the interface number keeps 1 from matching 10.
    const bool device = FindCall({call}, "audio.") == 0 || FindCall({call}, "video.") == 0 ||
                        FindCall({call}, "list.") == 0 ||
                        FindCall({call}, "acquireInterface(1,") == 0 ||
                        FindCall({call}, "acquireInterface(2,") == 0;
    if (!device) {
      kept.push_back(call);
    }
  }
  return kept;
}

bool HasCall(const std::vector<std::string>& calls, const std::string& prefix) {
  return FindCall(calls, prefix) >= 0;
}

// The index counts from the start of the list, not from `from`, so a result plus one can be passed
// back to find the next match. A line shorter than the prefix does not match.
int FindCall(const std::vector<std::string>& calls, const std::string& prefix, size_t from) {
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i].compare(0, prefix.size(), prefix) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Has to equal the engine's log text character for character: Canvas("REMOTE_VIEW", 42) gives
// {view=REMOTE_VIEW, renderMode=2, uid=42, reserved=0}.
std::string Canvas(const char* view, unsigned uid) {
  return std::string("{view=") + view + ", renderMode=2, uid=" + std::to_string(uid) +
         ", reserved=0}";
}

void WaitEnginesIdle() {
  for (int i = 0; i < korsurtc_engine_count(); ++i) {
    // A non-fatal check, so the remaining engines are still waited for when one does not become
    // idle.
    EXPECT_EQ(korsurtc_wait_idle(korsurtc_engine_id(i), 5000), 0) << korsurtc_last_error();
  }
}

void Inject(const char* event, const std::vector<int64_t>& ints,
            const std::vector<const char*>& strings) {
  // A fatal check in a helper leaves only the helper, so the calling test carries on. The main
  // loop is not run here; work that the event posts there needs Settle.
  ASSERT_EQ(korsurtc_inject_event(KORSURTC_LATEST_ENGINE, event, ints.data(),
                                  static_cast<int>(ints.size()), strings.data(),
                                  static_cast<int>(strings.size())),
            0)
      << event << ": " << korsurtc_last_error();
  ASSERT_EQ(korsurtc_wait_idle(KORSURTC_LATEST_ENGINE, 5000), 0) << korsurtc_last_error();
}

void ExpectResponse(const std::optional<Value>& response, const std::string& command,
                    const std::string& key, const Value& value) {
  // Fatal, because the lines below dereference the response; the size check is fatal for the same
  // reason, as it guards the indexing.
  ASSERT_TRUE(response.has_value()) << "no response to " << command;
  const Value::Entries& entries = response->entries();
  ASSERT_EQ(entries.size(), 3u) << *response;
  EXPECT_EQ(entries[0], Value::Entry("type", "Response"));
  EXPECT_EQ(entries[1], Value::Entry("command", command));
  EXPECT_EQ(entries[2].first, key);
  EXPECT_EQ(entries[2].second, value) << *response;
}

// The current microphone and camera are second in their lists, so an answer that merely takes the
// first entry does not pass.
void UseKnownDevices() {
  const char* micNames[] = {"Mic A", "Mic B"};
  const char* micIds[] = {"mic-a", "mic-b"};
  const char* speakerNames[] = {"Speakers"};
  const char* speakerIds[] = {"spk-1"};
  const char* cameraNames[] = {"Front Camera", "USB Camera"};
  const char* cameraIds[] = {"cam-1", "cam-2"};
  ASSERT_EQ(korsurtc_set_devices(KORSURTC_DEVICE_RECORDING, micNames, micIds, 2), 0);
  ASSERT_EQ(korsurtc_set_devices(KORSURTC_DEVICE_PLAYBACK, speakerNames, speakerIds, 1), 0);
  ASSERT_EQ(korsurtc_set_devices(KORSURTC_DEVICE_VIDEO, cameraNames, cameraIds, 2), 0);
  ASSERT_EQ(korsurtc_set_current_device(KORSURTC_DEVICE_RECORDING, "mic-b"), 0);
  ASSERT_EQ(korsurtc_set_current_device(KORSURTC_DEVICE_VIDEO, "cam-2"), 0);
}

Value DeviceEntry(const char* label, const char* id) {
  return Value::Dict({{"label", label}, {"deviceId", id}});
}

// Repeats the devices of UseKnownDevices by hand, so a change there has to be made here too, in
// the same list order.
Value KnownDevices() {
  return Value::Dict(
      {{"audioinput", Value::Array({DeviceEntry("Mic A", "mic-a"), DeviceEntry("Mic B", "mic-b")})},
       {"audiooutput", Value::Array({DeviceEntry("Speakers", "spk-1")})},
       {"videoinput",
        Value::Array({DeviceEntry("Front Camera", "cam-1"), DeviceEntry("USB Camera", "cam-2")})}});
}

std::string CurrentDevice(int kind) {
  // Zero-filled, so the result is an empty string if the call writes nothing.
  char id[512] = {};
  korsurtc_current_device(kind, id, sizeof(id));
  return id;
}

int SetAppIdVariable(const char* value) {
#if defined(_WIN32)
  return _putenv_s("WRENFEATHER_APP_ID", value);
#else
  // The final 1 replaces a value that is already set.
  return setenv("WRENFEATHER_APP_ID", value, 1);
#endif
}

void CallTest::SetUp() {
  korsurtc_reset();
  // Read by the module when it initializes: the appId is a setting, not a literal.
  ASSERT_EQ(SetAppIdVariable(kTestAppId), 0);
  host_ = std::make_unique<wfhost::Host>();
  // Comes after the variable is set, since the module reads it while initializing. A fatal failure
  // here makes GoogleTest skip the test body but still run TearDown.
  const wfhost::Status loaded = LoadTheModule();
  ASSERT_TRUE(loaded.ok) << loaded.message;
}

wfhost::Status CallTest::LoadTheModule() { return host_->LoadModule(WF_MODULE_PATH); }

// Also runs after a failed SetUp, where host_ can still be null because the variable is set before
// the host is created.
void CallTest::TearDown() {
  // Instances end as a page ends them, and what their end posted to the main thread runs
  // (the renderer's last release among it) before the module is unloaded.
  if (host_) {
    for (const PP_Instance instance : started_) {
      // Tests may destroy instances themselves, and a failed Start is recorded too.
      if (host_->IsLiveInstance(instance)) {
        host_->DestroyInstance(instance);
      }
    }
    host_->RunUntilIdle();
  }
  host_.reset();
  korsurtc_reset();
}

PP_Instance CallTest::Start(const wfhost::Attributes& attributes) {
  const wfhost::CreateInstanceResult result = host_->CreateInstance(attributes);
  // Non-fatal because GoogleTest's ASSERT macros need a function that returns void.
  EXPECT_TRUE(result.created) << result.error;
  started_.push_back(result.instance);
  return result.instance;
}

PP_Instance CallTest::StartSilent(const wfhost::Attributes& extra) {
  EXPECT_EQ(korsurtc_withhold_interface(korsu::rtc::MEDIA_ENGINE, 1), 0);
  EXPECT_EQ(korsurtc_set_status("enableVideo", KORSURTC_ERR_FAILED, 1), 0);
  EXPECT_EQ(korsurtc_set_status("startPreview", KORSURTC_ERR_FAILED, 1), 0);
  wfhost::Attributes attributes = {{"channel", "quiet"}};
  attributes.insert(attributes.end(), extra.begin(), extra.end());
  const PP_Instance instance = Start(attributes);
  Settle();
  host_->ClearPostedMessages();
  host_->ClearConsoleEntries();
  return instance;
}

void CallTest::Settle() {
  // Engines go first: an event still running could post to the main loop after the loop had
  // already gone idle.
  WaitEnginesIdle();
  host_->RunUntilIdle();
}

std::vector<Line> CallTest::Console() const {
  std::vector<Line> lines;
  for (const wfhost::ConsoleEntry& entry : host_->ConsoleEntries()) {
    lines.push_back({entry.level, entry.text});
  }
  return lines;
}

std::vector<Line> CallTest::ConsoleAt(PP_LogLevel level) const {
  std::vector<Line> lines;
  for (const Line& line : Console()) {
    if (line.level == level) {
      lines.push_back(line);
    }
  }
  return lines;
}

bool CallTest::ConsoleContains(const std::string& text) const {
  for (const Line& line : Console()) {
    if (line.text.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Compares the whole text, unlike ConsoleContains. An entry written before the call counts as
// well, so clear the console first when waiting for a repeat.
bool CallTest::WaitForLine(const std::string& text) {
  return host_->RunUntil(
      [&] {
        for (const Line& line : Console()) {
          if (line.text == text) {
            return true;
          }
        }
        return false;
      },
      std::chrono::milliseconds(5000));
}

std::optional<Value> CallTest::Post(PP_Instance instance, const Value& message) {
  // The messages accumulate, so the old count is the index of the first new one: after two earlier
  // messages the response is messages[2].
  const size_t before = host_->MessagesFrom(instance).size();
  EXPECT_TRUE(host_->PostMessageToInstance(instance, message));
  host_->RunUntilIdle();
  const std::vector<Value> messages = host_->MessagesFrom(instance);
  EXPECT_LE(messages.size(), before + 1) << "more than one response to " << message;
  if (messages.size() <= before) {
    return std::nullopt;
  }
  return messages[before];
}

Value CallTest::Request(const std::string& command, Value::Entries extra) {
  Value request = Value::Dict({{"type", "Request"}, {"command", command}});
  // The entries are this function's own copy, so moving out of them leaves a caller's table row
  // intact.
  for (Value::Entry& entry : extra) {
    request.Set(std::move(entry.first), std::move(entry.second));
  }
  return request;
}

}  // namespace calltest
