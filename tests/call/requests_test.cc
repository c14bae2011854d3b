// Page requests: every command's response, every fault, the type fallbacks and the volume
// conversions, as the page sends and receives them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

// Fixture for the page request tests: one started instance in channel "requests", with known
// devices and volumes behind it. A test posts a message through Post, which yields the response or
// nothing, then compares that response, the console lines and the engine's own state. Posted
// requests change that engine state, so the order of requests within one test matters.
class RequestTest : public CallTest {
 protected:
  // The device list and volumes are in place before Start, so the instance meets them from its
  // first engine call. The two volumes differ, 128 and 255, so a read of the wrong device kind
  // would show.
  void SetUp() override {
    CallTest::SetUp();
    UseKnownDevices();
    ASSERT_EQ(korsurtc_set_volume(KORSURTC_DEVICE_RECORDING, 128), 0);
    ASSERT_EQ(korsurtc_set_volume(KORSURTC_DEVICE_PLAYBACK, 255), 0);
    instance_ = Start({{"channel", "requests"}});
    // Drops whatever start-up wrote, so exact console comparisons in the tests see only the lines
    // their own requests caused.
    host_->ClearConsoleEntries();
  }

  // 0 until SetUp has started the element.
  PP_Instance instance_ = 0;
};

// The table runs in order against one instance. The reads come first and see the values from
// SetUp; the Set rows then change them. The last row reads "cam-1", which also shows that the
// refused "cam-9" left the earlier selection alone.
TEST_F(RequestTest, EachCommandAnswersWithItsThreeKeys) {
  const struct {
    const char* command;
    Value::Entries extra;
    // The one key that varies by command; the other two are "type" and "command".
    const char* key;
    Value value;
  } cases[] = {
      {"GetAllDevices", {}, "devices", KnownDevices()},
      {"GetCurrentRecordingDevice", {}, "deviceId", "mic-b"},
      {"GetCurrentPlaybackDevice", {}, "deviceId", "spk-1"},
      {"GetCurrentVideoDevice", {}, "deviceId", "cam-2"},
      {"GetRecordingDeviceVolume", {}, "volume", 128 / 255.0},
      {"GetPlaybackDeviceVolume", {}, "volume", 1.0},
      {"SetCurrentRecordingDevice", {{"deviceId", "mic-a"}}, "result", true},
      {"SetCurrentPlaybackDevice", {{"deviceId", "spk-1"}}, "result", true},
      {"SetCurrentVideoDevice", {{"deviceId", "cam-1"}}, "result", true},
      {"SetRecordingDeviceVolume", {{"volume", 0.2}}, "result", true},
      {"SetPlaybackDeviceVolume", {{"volume", 0.0}}, "result", true},
      // The engine refuses a device it does not list.
      {"SetCurrentVideoDevice", {{"deviceId", "cam-9"}}, "result", false},
      // Keys the command does not use are ignored.
      {"GetCurrentVideoDevice",
       {{"volume", 0.5}, {"deviceId", "cam-1"}, {"extra", 1}},
       "deviceId",
       "cam-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ExpectResponse(Post(instance_, Request(c.command, c.extra)), c.command, c.key, c.value);
  }
  // The selections and volumes reached the engine.
  EXPECT_EQ(CurrentDevice(KORSURTC_DEVICE_RECORDING), "mic-a");
  EXPECT_EQ(CurrentDevice(KORSURTC_DEVICE_VIDEO), "cam-1");
  // 0.2 from the page is 0.2 * 255 = 51 on the engine's scale.
  EXPECT_EQ(korsurtc_volume(KORSURTC_DEVICE_RECORDING), 51);
  EXPECT_EQ(korsurtc_volume(KORSURTC_DEVICE_PLAYBACK), 0);
  // Engine results are reported in responses, never on the console.
  EXPECT_EQ(Console(), std::vector<Line>());
}

// The rows also pin the order of the checks: object, type present, type is exactly "Request",
// command present, command known, then the parameter. A message without a type therefore reports
// that even when its command is valid. A command that is not a string counts as present but prints
// as empty parentheses. The type with an embedded null is built with an explicit length of 8,
// because a comparison that stopped at the null would accept it.
TEST_F(RequestTest, MalformedRequestsWriteTheirFaultAndGetNoResponse) {
  const struct {
    Value message;
    const char* fault;
  } cases[] = {
      {"GetAllDevices", "Invalid message: not object."},
      {7, "Invalid message: not object."},
      {Value::Array({Request("GetAllDevices")}), "Invalid message: not object."},
      {Value::Null(), "Invalid message: not object."},
      {Value::Dict({}), "Invalid message: no type."},
      {Value::Dict({{"command", "GetAllDevices"}}), "Invalid message: no type."},
      {Value::Dict({{"type", "request"}, {"command", "GetAllDevices"}}),
       "Invalid message: only request supported."},
      {Value::Dict({{"type", "Response"}, {"command", "GetAllDevices"}}),
       "Invalid message: only request supported."},
      {Value::Dict({{"type", 1}, {"command", "GetAllDevices"}}),
       "Invalid message: only request supported."},
      {Value::Dict({{"type", "Request "}, {"command", "GetAllDevices"}}),
       "Invalid message: only request supported."},
      {Value::Dict({{"type", std::string("Request\0", 8)}, {"command", "GetAllDevices"}}),
       "Invalid message: only request supported."},
      {Value::Dict({{"type", "Request"}}), "Invalid message: no command."},
      {Request("getAllDevices"), "Invalid message: unknown command (getAllDevices)."},
      {Request("GetAllDevices "), "Invalid message: unknown command (GetAllDevices )."},
      {Value::Dict({{"type", "Request"}, {"command", 3}}), "Invalid message: unknown command ()."},
      {Value::Dict({{"type", "Request"}, {"command", Value::Null()}}),
       "Invalid message: unknown command ()."},
      {Request("SetCurrentRecordingDevice", {{"deviceid", "mic-a"}}),
       "Invalid command: SetCurrentRecordingDevice without specificing a deviceId."},
      {Request("SetCurrentPlaybackDevice"),
       "Invalid command: SetCurrentPlaybackDevice without specificing a deviceId."},
      {Request("SetCurrentVideoDevice", {{"volume", 1.0}}),
       "Invalid command: SetCurrentVideoDevice without specificing a deviceId."},
      {Request("SetRecordingDeviceVolume", {{"deviceId", "mic-a"}}),
       "Invalid command: SetRecordingDeviceVolume without specificing volume."},
      {Request("SetPlaybackDeviceVolume", {{"Volume", 0.5}}),
       "Invalid command: SetPlaybackDeviceVolume without specificing volume."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.ToString());
    // Cleared for each row, since the check below demands exactly one line and would otherwise
    // count the previous row's fault.
    host_->ClearConsoleEntries();
    const int calls = korsurtc_log_count();
    EXPECT_FALSE(Post(instance_, c.message).has_value());
    EXPECT_EQ(Console(), std::vector<Line>{Error(c.fault)});
    EXPECT_EQ(korsurtc_log_count(), calls);  // the engine was not asked
  }
}

// A parameter present with the wrong type reads as its fallback and the command goes ahead.
TEST_F(RequestTest, WrongTypedParametersUseTheirFallbacks) {
  // Taken once for both device requests below: neither may add an engine call, though each still
  // gets a response with result false.
  const int calls = korsurtc_log_count();
  ExpectResponse(Post(instance_, Request("SetCurrentVideoDevice", {{"deviceId", 5}})),
                 "SetCurrentVideoDevice", "result", false);
  ExpectResponse(Post(instance_, Request("SetCurrentRecordingDevice", {{"deviceId", ""}})),
                 "SetCurrentRecordingDevice", "result", false);
  // An empty identifier is refused without asking the engine.
  EXPECT_EQ(korsurtc_log_count(), calls);

  // The string "0.5" is not parsed as a number; it reads as 0. The recording volume was 128 after
  // SetUp, so finding 0 afterwards proves the command was carried out.
  ExpectResponse(Post(instance_, Request("SetRecordingDeviceVolume", {{"volume", "0.5"}})),
                 "SetRecordingDeviceVolume", "result", true);
  EXPECT_EQ(korsurtc_volume(KORSURTC_DEVICE_RECORDING), 0);
  EXPECT_EQ(Console(), std::vector<Line>());
}

// A number is clamped to 0..1, multiplied by 255 and rounded with halves away from zero: 0.5 gives
// 127.5 and so 128, 0.3 gives 76.5 and so 77. Rounding halves to even would yield 76 there.
// Integers count as numbers, so 200 clamps to 1 and becomes 255. NaN, strings, booleans and null
// all end as 0.
TEST_F(RequestTest, PageVolumesReachTheEngineClampedScaledAndRounded) {
  const struct {
    Value volume;
    int engine;
  } cases[] = {
      {1.7, 255},
      {-3.0, 0},
      {0.5, 128},
      {0.1, 26},
      {0.3, 77},
      {0.2, 51},
      {"0.5", 0},
      {1.0, 255},
      {0.0, 0},
      {int32_t{1}, 255},
      {int32_t{0}, 0},
      {int32_t{-4}, 0},
      {int32_t{200}, 255},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 255},
      {-std::numeric_limits<double>::infinity(), 0},
      {true, 0},
      {Value::Null(), 0},
      {0.5 / 255.0, 1},  // 0.5 on the engine's scale: a half, rounded away from zero
  };
  for (const char* command : {"SetRecordingDeviceVolume", "SetPlaybackDeviceVolume"}) {
    const int kind = std::string(command) == "SetRecordingDeviceVolume" ? KORSURTC_DEVICE_RECORDING
                                                                        : KORSURTC_DEVICE_PLAYBACK;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command) + " " + c.volume.ToString());
      // 100 is not an expected result in the table, so a request that left the volume untouched
      // cannot pass by accident.
      ASSERT_EQ(korsurtc_set_volume(kind, 100), 0);
      ExpectResponse(Post(instance_, Request(command, {{"volume", c.volume}})), command, "result",
                     true);
      EXPECT_EQ(korsurtc_volume(kind), c.engine);
    }
  }
}

TEST_F(RequestTest, EngineVolumesReachThePageDividedBy255) {
  for (const int volume : {0, 1, 127, 128, 254, 255}) {
    ASSERT_EQ(korsurtc_set_volume(KORSURTC_DEVICE_PLAYBACK, volume), 0);
    ExpectResponse(Post(instance_, Request("GetPlaybackDeviceVolume")), "GetPlaybackDeviceVolume",
                   "volume", volume / 255.0);
  }
  // A failed read reaches the page as -1/255.
  ASSERT_EQ(korsurtc_set_status("getRecordingDeviceVolume", -1, 1), 0);
  // The stored recording volume is still 128, so the negative value can only come from the status
  // set above. The failure travels as an ordinary number under "volume", about -0.0039, not as a
  // missing response.
  ExpectResponse(Post(instance_, Request("GetRecordingDeviceVolume")), "GetRecordingDeviceVolume",
                 "volume", -1 / 255.0);
}

// Responses leave one per carried-out request, in the order of the requests.
TEST_F(RequestTest, OneResponsePerValidRequestInOrder) {
  // Four valid requests mixed with four faulty ones. The video device is read before and after it
  // is set, so the two answers, "cam-2" and "cam-1", would reveal requests carried out in another
  // order.
  const Value messages[] = {
      Request("GetCurrentVideoDevice"),
      Request("Nope"),
      Request("GetPlaybackDeviceVolume"),
      Value::Dict({{"type", "Request"}}),
      "GetAllDevices",
      Request("SetCurrentVideoDevice", {{"deviceId", "cam-1"}}),
      Request("SetCurrentVideoDevice"),
      Request("GetCurrentVideoDevice"),
  };
  // All messages are posted before the loop runs, unlike the tests that wait for each answer.
  // Posting succeeds for the malformed ones too, as their faults appear only on the console.
  for (const Value& message : messages) {
    EXPECT_TRUE(host_->PostMessageToInstance(instance_, message));
  }
  host_->RunUntilIdle();
  const std::vector<Value> responses = host_->MessagesFrom(instance_);
  const std::vector<Value> expected = {
      Value::Dict(
          {{"type", "Response"}, {"command", "GetCurrentVideoDevice"}, {"deviceId", "cam-2"}}),
      Value::Dict({{"type", "Response"}, {"command", "GetPlaybackDeviceVolume"}, {"volume", 1.0}}),
      Value::Dict({{"type", "Response"}, {"command", "SetCurrentVideoDevice"}, {"result", true}}),
      Value::Dict(
          {{"type", "Response"}, {"command", "GetCurrentVideoDevice"}, {"deviceId", "cam-1"}}),
  };
  EXPECT_EQ(responses, expected);
  // One error for each faulty message: the unknown command, the missing command, the plain string
  // and the missing deviceId.
  EXPECT_EQ(ConsoleAt(PP_LOGLEVEL_ERROR).size(), 4u);
}

}  // namespace
}  // namespace calltest
