// The device manager through page requests: its engine calls, and every failure row turned
// into a result value, with each acquired control and list given back on every path.
#include <functional>
#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

// Gives each test the known devices and a check for engine objects left behind. The devices are
// installed after the base SetUp, which begins by resetting the engine, and before a test starts
// an instance, since start-up gathers device lists of its own.
class DeviceTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    UseKnownDevices();
  }

  // Reads the engine's counts of live objects. Call it once the request has finished and while the
  // instance is still alive, so that objects freed only by destroying the instance still show up.
  static void ExpectNothingHeld() {
    korsurtc_counts counts{};
    korsurtc_get_counts(&counts);
    EXPECT_EQ(counts.audioControls, 0);
    EXPECT_EQ(counts.videoControls, 0);
    EXPECT_EQ(counts.deviceLists, 0);
  }
};

// Each kind's list is given back before its control, and each control is acquired anew.
TEST_F(DeviceTest, EngineCallsOfListingAndCurrentDevice) {
  const PP_Instance instance = Start({{"channel", "devices"}});
  // Start has already listed the devices once, so the mark is taken after it to keep those calls
  // out of the comparison.
  size_t mark = static_cast<size_t>(korsurtc_log_count());
  ExpectResponse(Post(instance, Request("GetAllDevices")), "GetAllDevices", "devices",
                 KnownDevices());
  // A kind with n devices takes n + 5 lines: acquire, enumerate, count, one read per device and
  // two releases. With 2, 1 and 2 devices that makes 7 + 6 + 7 = 20 lines. The match is exact, so
  // an additional engine call fails the test.
  EXPECT_EQ(EngineCallsFrom(mark), (std::vector<std::string>{
                                       "acquireInterface(1, ptr)",
                                       "audio.enumerateRecordingDevices()",
                                       "list.getCount()",
                                       "list.getDevice(0, ptr, ptr)",
                                       "list.getDevice(1, ptr, ptr)",
                                       "list.release()",
                                       "audio.release()",
                                       "acquireInterface(1, ptr)",
                                       "audio.enumeratePlaybackDevices()",
                                       "list.getCount()",
                                       "list.getDevice(0, ptr, ptr)",
                                       "list.release()",
                                       "audio.release()",
                                       "acquireInterface(2, ptr)",
                                       "video.enumerateVideoDevices()",
                                       "list.getCount()",
                                       "list.getDevice(0, ptr, ptr)",
                                       "list.getDevice(1, ptr, ptr)",
                                       "list.release()",
                                       "video.release()",
                                   }));
  // The current audio device is found by its name and selected once more by its identifier,
  // through a second control acquired while the first is held.
  mark = static_cast<size_t>(korsurtc_log_count());
  ExpectResponse(Post(instance, Request("GetCurrentRecordingDevice")), "GetCurrentRecordingDevice",
                 "deviceId", "mic-b");
  // No enumeration appears here: the name is looked up in the lists kept from an earlier listing.
  // The two releases at the end pair with the two acquisitions.
  EXPECT_EQ(EngineCallsFrom(mark), (std::vector<std::string>{
                                       "acquireInterface(1, ptr)",
                                       "audio.getRecordingDevice(ptr)",
                                       "acquireInterface(1, ptr)",
                                       "audio.setRecordingDevice(\"mic-b\")",
                                       "audio.release()",
                                       "audio.release()",
                                   }));
  ExpectNothingHeld();
}

// One failure and the response it must turn into. A row runs as beforeStart, Start, beforeRequest,
// the request built from command and extra, the comparison of key and expected, then check.
// Statuses that are forced for a single call belong in beforeRequest, because start-up makes
// device calls too and could use them up.
struct FailureCase {
  const char* name;
  std::function<void()> beforeStart;  // also shapes the lists gathered at start-up
  std::function<void()> beforeRequest;
  const char* command;
  Value::Entries extra;
  const char* key;
  Value expected;
  std::function<void(const std::vector<std::string>& calls)> check;  // the request's calls
};

// Rows name these two instead of leaving a field empty, since calling an empty std::function
// throws std::bad_function_call.
void Nothing() {}
void NoCheck(const std::vector<std::string>&) {}

// Builds the "devices" value with its keys in the order KnownDevices uses, so a row can swap one
// kind's list and keep the others.
Value Lists(Value audioInputs, Value audioOutputs, Value videoInputs) {
  return Value::Dict({{"audioinput", std::move(audioInputs)},
                      {"audiooutput", std::move(audioOutputs)},
                      {"videoinput", std::move(videoInputs)}});
}

// These three must stay above kFailures, which copies them: variables in one file are initialized
// in the order of their definitions.
const Value kMics = KnownDevices().Get("audioinput");
const Value kSpeakers = KnownDevices().Get("audiooutput");
const Value kCameras = KnownDevices().Get("videoinput");

// The first argument is the interface number that the engine log shows, as in acquireInterface(1,
// ptr) for audio and acquireInterface(2, ptr) for video.
void WithholdAudio() { korsurtc_withhold_interface(1, 1); }
void WithholdVideo() { korsurtc_withhold_interface(2, 1); }

// The expected value follows from the kind of request: a listing gives an empty array for the
// failed kind and keeps the other kinds, an identifier gives an empty string, and a setter gives
// false. A volume gives -1 / 255.0, about -0.0039, which a page can tell from a real volume of 0;
// the divisor is a double because integer division would yield 0.
const FailureCase kFailures[] = {
    {"no audio control: listing",
     WithholdAudio,
     Nothing,
     "GetAllDevices",
     {},
     "devices",
     Lists(Value::Array(), Value::Array(), kCameras),
     NoCheck},
    {"no audio control: current recording",
     WithholdAudio,
     Nothing,
     "GetCurrentRecordingDevice",
     {},
     "deviceId",
     "",
     NoCheck},
    {"no audio control: current playback",
     WithholdAudio,
     Nothing,
     "GetCurrentPlaybackDevice",
     {},
     "deviceId",
     "",
     NoCheck},
    {"no audio control: recording volume",
     WithholdAudio,
     Nothing,
     "GetRecordingDeviceVolume",
     {},
     "volume",
     -1 / 255.0,
     NoCheck},
    {"no audio control: playback volume",
     WithholdAudio,
     Nothing,
     "GetPlaybackDeviceVolume",
     {},
     "volume",
     -1 / 255.0,
     NoCheck},
    {"no audio control: select",
     WithholdAudio,
     Nothing,
     "SetCurrentPlaybackDevice",
     {{"deviceId", "spk-1"}},
     "result",
     false,
     NoCheck},
    {"no audio control: set volume",
     WithholdAudio,
     Nothing,
     "SetRecordingDeviceVolume",
     {{"volume", 0.5}},
     "result",
     false,
     NoCheck},
    {"no video control: listing",
     WithholdVideo,
     Nothing,
     "GetAllDevices",
     {},
     "devices",
     Lists(kMics, kSpeakers, Value::Array()),
     NoCheck},
    {"no video control: current",
     WithholdVideo,
     Nothing,
     "GetCurrentVideoDevice",
     {},
     "deviceId",
     "",
     NoCheck},
    {"no video control: select",
     WithholdVideo,
     Nothing,
     "SetCurrentVideoDevice",
     {{"deviceId", "cam-1"}},
     "result",
     false,
     NoCheck},
    {"acquisition answering 0 without an object",
     Nothing,
     [] { korsurtc_set_status("acquireInterface", 0, 1); },
     "GetCurrentVideoDevice",
     {},
     "deviceId",
     "",
     NoCheck},
    {"null list",
     Nothing,
     [] { korsurtc_set_list_behaviour(KORSURTC_DEVICE_PLAYBACK, KORSURTC_LIST_NULL); },
     "GetAllDevices",
     {},
     "devices",
     Lists(kMics, Value::Array(), kCameras),
     NoCheck},
    {"count of 0",
     Nothing,
     [] { korsurtc_set_list_behaviour(KORSURTC_DEVICE_RECORDING, KORSURTC_LIST_COUNT_ZERO); },
     "GetAllDevices",
     {},
     "devices",
     Lists(Value::Array(), kSpeakers, kCameras),
     NoCheck},
    {"negative count",
     Nothing,
     [] { korsurtc_set_list_behaviour(KORSURTC_DEVICE_VIDEO, KORSURTC_LIST_COUNT_NEGATIVE); },
     "GetAllDevices",
     {},
     "devices",
     Lists(kMics, kSpeakers, Value::Array()),
     NoCheck},
    {"one getDevice failing",
     [] {
       const char* names[] = {"One", "Two", "Three"};
       const char* ids[] = {"id-1", "id-2", "id-3"};
       korsurtc_set_devices(KORSURTC_DEVICE_RECORDING, names, ids, 3);
       // Index 1 is "Two". The expected list still has "Three", so a failed read drops that single
       // entry and does not end the listing.
       korsurtc_fail_get_device(KORSURTC_DEVICE_RECORDING, 1, -1);
     },
     Nothing,
     "GetAllDevices",
     {},
     "devices",
     Lists(Value::Array({DeviceEntry("One", "id-1"), DeviceEntry("Three", "id-3")}), kSpeakers,
           kCameras),
     NoCheck},
    // Before any GetAllDevices request: the lists gathered at start-up are used.
    {"two devices with one name",
     [] {
       const char* names[] = {"Mic", "Mic"};
       const char* ids[] = {"mic-x", "mic-y"};
       korsurtc_set_devices(KORSURTC_DEVICE_RECORDING, names, ids, 2);
       // The engine reports the current device by name, and "Mic" fits both entries. The first
       // match wins, so the answer is mic-x although mic-y is current.
       korsurtc_set_current_device(KORSURTC_DEVICE_RECORDING, "mic-y");
     },
     Nothing,
     "GetCurrentRecordingDevice",
     {},
     "deviceId",
     "mic-x",
     [](const std::vector<std::string>& calls) {
       // The lookup also selects what it found, so this read request moves the engine from mic-y
       // to mic-x.
       EXPECT_TRUE(HasCall(calls, "audio.setRecordingDevice(\"mic-x\")"));
       EXPECT_EQ(CurrentDevice(KORSURTC_DEVICE_RECORDING), "mic-x");
     }},
    {"current text matching no label",
     Nothing,
     [] {
       // The headset arrives after start-up gathered its lists, so its name has no identifier
       // there. The name itself becomes the answer.
       const char* names[] = {"Speakers", "New Headset"};
       const char* ids[] = {"spk-1", "spk-9"};
       korsurtc_set_devices(KORSURTC_DEVICE_PLAYBACK, names, ids, 2);
       korsurtc_set_current_device(KORSURTC_DEVICE_PLAYBACK, "spk-9");
     },
     "GetCurrentPlaybackDevice",
     {},
     "deviceId",
     "New Headset",
     [](const std::vector<std::string>& calls) {
       // Without an identifier there is nothing to select, so the engine's current device is left
       // alone.
       EXPECT_FALSE(HasCall(calls, "audio.setPlaybackDevice("));
     }},
    {"current-device read failing",
     Nothing,
     [] { korsurtc_set_status("getPlaybackDevice", -1, 1); },
     "GetCurrentPlaybackDevice",
     {},
     "deviceId",
     "",
     NoCheck},
    {"current video read failing",
     Nothing,
     [] { korsurtc_set_status("getVideoDevice", -9, 1); },
     "GetCurrentVideoDevice",
     {},
     "deviceId",
     "",
     NoCheck},
    {"empty identifier",
     Nothing,
     Nothing,
     "SetCurrentVideoDevice",
     {{"deviceId", ""}},
     "result",
     false,
     [](const std::vector<std::string>& calls) { EXPECT_TRUE(calls.empty()); }},
    {"engine refusing a device",
     Nothing,
     Nothing,
     "SetCurrentRecordingDevice",
     {{"deviceId", "mic-z"}},
     "result",
     false,
     NoCheck},
    {"engine refusing a volume",
     Nothing,
     [] { korsurtc_set_status("setPlaybackDeviceVolume", -5, 1); },
     "SetPlaybackDeviceVolume",
     {{"volume", 0.5}},
     "result",
     false,
     NoCheck},
    {"volume read failing",
     Nothing,
     [] { korsurtc_set_status("getPlaybackDeviceVolume", -1, 1); },
     "GetPlaybackDeviceVolume",
     {},
     "volume",
     -1 / 255.0,
     NoCheck},
};

TEST_F(DeviceTest, FailuresBecomeResultValues) {
  for (const FailureCase& c : kFailures) {
    // Names the row in each failure message, as all rows share this one test.
    SCOPED_TRACE(c.name);
    c.beforeStart();
    const PP_Instance instance = Start({{"channel", "devices"}});
    c.beforeRequest();
    // The faults armed in beforeStart can make start-up write lines of its own; they are dropped
    // so that the check below sees only the request's.
    host_->ClearConsoleEntries();
    const size_t mark = static_cast<size_t>(korsurtc_log_count());
    ExpectResponse(Post(instance, Request(c.command, c.extra)), c.command, c.key, c.expected);
    c.check(EngineCallsFrom(mark));
    EXPECT_EQ(Console(), std::vector<Line>());  // failures are results, never lines
    ExpectNothingHeld();
    // The instance ends, and its posted work runs, before the engine is reset for the next row.
    // TearDown later skips it because it is no longer live.
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();
    korsurtc_reset();
    // The next row expects the known devices again, and this row may have replaced them.
    UseKnownDevices();
  }
}

// The cache changes only with GetAllDevices: a device that arrived later is found by its
// name once the page has listed the devices again.
TEST_F(DeviceTest, CurrentDeviceLookupUsesTheLatestListing) {
  // Start-up lists the playback devices while "Speakers" is the only one, and the engine's list
  // changes after that.
  const PP_Instance instance = Start({{"channel", "devices"}});
  const char* names[] = {"Speakers", "New Headset"};
  const char* ids[] = {"spk-1", "spk-9"};
  ASSERT_EQ(korsurtc_set_devices(KORSURTC_DEVICE_PLAYBACK, names, ids, 2), 0);
  ASSERT_EQ(korsurtc_set_current_device(KORSURTC_DEVICE_PLAYBACK, "spk-9"), 0);
  // The old list has no "New Headset", so the name comes back in place of an identifier.
  ExpectResponse(Post(instance, Request("GetCurrentPlaybackDevice")), "GetCurrentPlaybackDevice",
                 "deviceId", "New Headset");
  // Only the side effect matters here: the listing renews the cache, and the same request then
  // answers spk-9.
  EXPECT_TRUE(Post(instance, Request("GetAllDevices")));
  ExpectResponse(Post(instance, Request("GetCurrentPlaybackDevice")), "GetCurrentPlaybackDevice",
                 "deviceId", "spk-9");
}

}  // namespace
}  // namespace calltest
