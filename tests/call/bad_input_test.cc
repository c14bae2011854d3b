// Whatever the page posts, the instance answers with the defined fault line or fallback: no
// crash, no leaked var, and still one response per carried-out request, in order.
#include <limits>
#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

// A value of every type the page can send.
std::vector<Value> EveryType() {
  return {Value::Undefined(),
          Value::Null(),
          true,
          int32_t{3},
          2.5,
          std::numeric_limits<double>::quiet_NaN(),
          "",
          "x",
          Value::Array({1, "a"}),
          Value::Dict({{"type", "Request"}, {"command", "GetAllDevices"}}),
          Value::ArrayBuffer({1, 2, 3})};
}

Value Nested(int depth) {
  Value value = Value::Dict({{"leaf", "x"}});
  for (int i = 0; i < depth; ++i) {
    value = i % 2 ? Value::Dict({{"d", value}}) : Value::Array({value, i});
  }
  return value;
}

class BadInputTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    UseKnownDevices();
    instance_ = Start({{"channel", "bad-input"}});
    // The device lists the manager keeps are counted once here.
    EXPECT_TRUE(Post(instance_, Request("GetAllDevices")));
    vars_ = host_->LiveVarCount();
    host_->ClearConsoleEntries();
  }

  void TearDown() override {
    // Every var the requests made was released again.
    EXPECT_EQ(host_->LiveVarCount(), vars_);
    CallTest::TearDown();
  }

  PP_Instance instance_ = 0;
  int64_t vars_ = 0;
};

// A message that is not a dictionary, of every other type.
TEST_F(BadInputTest, NonDictionaryMessages) {
  for (const Value& message :
       {Value::Undefined(), Value::Null(), Value(true), Value(int32_t{0}), Value(1.5),
        Value("{\"type\":\"Request\"}"), Value::Array({Request("GetAllDevices")}),
        Value::ArrayBuffer({0, 1})}) {
    SCOPED_TRACE(message.ToString());
    host_->ClearConsoleEntries();
    EXPECT_FALSE(Post(instance_, message));
    EXPECT_EQ(Console(), std::vector<Line>{Error("Invalid message: not object.")});
  }
}

// Every type under every key a request reads.
TEST_F(BadInputTest, EveryTypeUnderEveryKey) {
  for (const Value& value : EveryType()) {
    SCOPED_TRACE(value.ToString());
    const bool isString = value.is_string();

    host_->ClearConsoleEntries();
    EXPECT_FALSE(Post(instance_, Value::Dict({{"type", value}, {"command", "GetAllDevices"}})));
    EXPECT_EQ(Console(), std::vector<Line>{Error("Invalid message: only request supported.")});

    host_->ClearConsoleEntries();
    EXPECT_FALSE(Post(instance_, Value::Dict({{"type", "Request"}, {"command", value}})));
    const std::string text = isString ? value.AsString() : "";
    EXPECT_EQ(Console(),
              std::vector<Line>{Error("Invalid message: unknown command (" + text + ").")});

    host_->ClearConsoleEntries();
    // Not a listed identifier in any case: the engine refuses it or is not asked.
    ExpectResponse(Post(instance_, Request("SetCurrentVideoDevice", {{"deviceId", value}})),
                   "SetCurrentVideoDevice", "result", false);

    ASSERT_EQ(korsurtc_set_volume(KORSURTC_DEVICE_PLAYBACK, 100), 0);
    ExpectResponse(Post(instance_, Request("SetPlaybackDeviceVolume", {{"volume", value}})),
                   "SetPlaybackDeviceVolume", "result", true);
    // Numbers are clamped and scaled; NaN and every non-number read as 0.
    EXPECT_EQ(korsurtc_volume(KORSURTC_DEVICE_PLAYBACK),
              value.is_int() || (value.is_double() && value.AsDouble() == 2.5) ? 255 : 0);
    EXPECT_EQ(Console(), std::vector<Line>());
  }
}

TEST_F(BadInputTest, DeepNestingLongStringsAndForeignBytes) {
  // Deep nesting: as the message itself it is no object; as an extra key it is ignored.
  EXPECT_FALSE(Post(instance_, Nested(400)));
  ExpectResponse(Post(instance_, Request("GetCurrentVideoDevice", {{"extra", Nested(400)}})),
                 "GetCurrentVideoDevice", "deviceId", "cam-2");

  // A long command is cut at the console's line limit of 1023 characters.
  const std::string longCommand(100000, 'A');
  host_->ClearConsoleEntries();
  EXPECT_FALSE(Post(instance_, Request(longCommand)));
  EXPECT_EQ(Console(), std::vector<Line>{Error(
                           ("Invalid message: unknown command (" + longCommand).substr(0, 1023))});
  EXPECT_FALSE(Post(instance_, Value::Dict({{"type", "Request" + longCommand}})));
  // A long identifier goes to the engine, which reads at most its buffer and refuses it.
  ExpectResponse(
      Post(instance_, Request("SetCurrentRecordingDevice", {{"deviceId", "mic-a" + longCommand}})),
      "SetCurrentRecordingDevice", "result", false);
  EXPECT_EQ(CurrentDevice(KORSURTC_DEVICE_RECORDING), "mic-b");

  // Bytes that are not UTF-8, and an embedded NUL: no match, one error line each.
  host_->ClearConsoleEntries();
  EXPECT_FALSE(Post(instance_, Request("\xff\xfeGetAllDevices")));
  EXPECT_FALSE(Post(instance_, Request(std::string("GetAllDevices\0x", 15))));
  EXPECT_FALSE(
      Post(instance_, Value::Dict({{"type", "Req\xc3uest"}, {"command", "GetAllDevices"}})));
  const std::vector<Line> errors = Console();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].level, PP_LOGLEVEL_ERROR) << errors[0].text;
  // The formatter stops at the NUL, as printf does.
  EXPECT_EQ(errors[1], Error("Invalid message: unknown command (GetAllDevices)."));
  EXPECT_EQ(errors[2], Error("Invalid message: only request supported."));
  ExpectResponse(Post(instance_, Request("SetCurrentVideoDevice", {{"deviceId", "cam\xff"}})),
                 "SetCurrentVideoDevice", "result", false);
}

// A mixed stream of good and bad messages: one response per good request, in order.
TEST_F(BadInputTest, GoodAndBadInterleaved) {
  std::vector<Value> expected;
  int bad = 0;
  for (const Value& value : EveryType()) {
    EXPECT_TRUE(host_->PostMessageToInstance(instance_, value));
    ++bad;
    EXPECT_TRUE(host_->PostMessageToInstance(instance_, Request("GetPlaybackDeviceVolume")));
    expected.push_back(
        Value::Dict({{"type", "Response"},
                     {"command", "GetPlaybackDeviceVolume"},
                     {"volume", korsurtc_volume(KORSURTC_DEVICE_PLAYBACK) / 255.0}}));
    EXPECT_TRUE(host_->PostMessageToInstance(
        instance_, Request("SetPlaybackDeviceVolume", {{"volume", value}})));
    expected.push_back(Value::Dict(
        {{"type", "Response"}, {"command", "SetPlaybackDeviceVolume"}, {"result", true}}));
    host_->RunUntilIdle();
  }
  // The dictionary in EveryType() is itself a valid request.
  expected.insert(expected.begin() + 2 * 9, Value::Dict({{"type", "Response"},
                                                         {"command", "GetAllDevices"},
                                                         {"devices", KnownDevices()}}));
  --bad;
  EXPECT_EQ(host_->MessagesFrom(instance_).size(), expected.size() + 1);  // + SetUp's
  const std::vector<Value> messages = host_->MessagesFrom(instance_);
  EXPECT_EQ(std::vector<Value>(messages.begin() + 1, messages.end()), expected);
  EXPECT_EQ(static_cast<int>(ConsoleAt(PP_LOGLEVEL_ERROR).size()), bad);
}

}  // namespace
}  // namespace calltest
