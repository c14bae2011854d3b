// Start-up of an element: which engine calls its attributes lead to, in which order, and what
// a failing engine step writes.
#include <algorithm>
#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

const std::string kInitialize =
    std::string("initialize({eventHandler=ptr, appId=\"") + kTestAppId + "\"})";

// The start-up's engine calls, without the device manager's, for a channel and whether
// encryption is configured with the secret.
std::vector<std::string> StartupCalls(const std::string& channel, const std::string& secret) {
  std::vector<std::string> calls = {
      kInitialize,
      "acquireInterface(4, ptr)",
      "media.registerVideoRenderFactory(ptr)",
      "enableVideo()",
      "setVideoProfile(20, false)",
      "setupLocalVideo(" + Canvas("LOCAL_VIEW", 0) + ")",
      "startPreview()",
  };
  if (!secret.empty()) {
    calls.push_back("setEncryptionMode(\"aes-256-xts\")");
    calls.push_back("setEncryptionSecret(\"" + secret + "\")");
  }
  calls.push_back("joinChannel(\"\", \"" + channel + "\", null, 0)");
  calls.push_back("media.release()");
  return calls;
}

struct StartupCase {
  const char* name;
  wfhost::Attributes attributes;
  const char* channel;
  const char* secret;  // "" when no encryption is configured
};

const StartupCase kStartupCases[] = {
    {"no secret", {{"channel", "demo"}}, "demo", ""},
    {"empty secret", {{"channel", "demo"}, {"secret", ""}}, "demo", ""},
    {"secret", {{"channel", "demo"}, {"secret", "s3cret"}}, "demo", "s3cret"},
    {"later value of a repeated name wins",
     {{"channel", "first"}, {"secret", "early"}, {"channel", "demo"}, {"secret", ""}},
     "demo",
     ""},
    {"names are case-sensitive",
     {{"CHANNEL", "other"}, {"channel", "demo"}, {"Secret", "x"}},
     "demo",
     ""},
    {"other attributes are ignored",
     {{"width", "320"}, {"channel", "room 7"}, {"id", "v"}},
     "room 7",
     ""},
};

TEST_F(CallTest, StartupCallsFollowTheAttributes) {
  for (const StartupCase& c : kStartupCases) {
    SCOPED_TRACE(c.name);
    korsurtc_log_clear();
    const PP_Instance instance = Start(c.attributes);
    EXPECT_EQ(WithoutDeviceCalls(EngineCalls()), StartupCalls(c.channel, c.secret));
    // The device manager lists the devices right after initialize, before the media engine.
    const std::vector<std::string> calls = EngineCalls();
    const int devices = FindCall(calls, "acquireInterface(1,");
    EXPECT_GT(devices, FindCall(calls, "initialize("));
    EXPECT_LT(devices, FindCall(calls, "acquireInterface(4,"));
    // Nothing went wrong, so nothing reached the console (logging is off).
    EXPECT_EQ(Console(), std::vector<Line>());
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();
  }
}

TEST_F(CallTest, VerboseLinesOnlyForLoggingExactlyOn) {
  const struct {
    const char* value;
    bool verbose;
  } cases[] = {{"on", true},   {"ON", false},  {"On", false},
               {"on ", false}, {" on", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("logging=\"") + c.value + "\"");
    const PP_Instance instance = StartQuiet(c.value);
    EXPECT_TRUE(Post(instance, Request("GetCurrentVideoDevice")));
    EXPECT_FALSE(Post(instance, Request("NoSuchCommand")));
    Inject("onConnectionLost");
    Inject("onCameraReady");
    std::vector<Line> expected;
    if (c.verbose) {
      expected = {Verbose("EngineInstance::HandleMessage() called."),
                  Verbose("EngineInstance::HandleMessage() called."),
                  Error("Invalid message: unknown command (NoSuchCommand)."),
                  Warning("Connection Lost."), Verbose("EngineInstance::onCameraReady() called.")};
    } else {
      expected = {Error("Invalid message: unknown command (NoSuchCommand)."),
                  Warning("Connection Lost.")};
    }
    EXPECT_EQ(Console(), expected);
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();
    korsurtc_reset();
  }
}

// Missing or empty channel: refused before any engine exists, without a line.
TEST_F(CallTest, NoChannelRefusesWithoutEngineOrLine) {
  const wfhost::Attributes cases[] = {
      {},
      {{"channel", ""}, {"logging", "on"}},
      {{"secret", "s3cret"}, {"logging", "on"}},
      {{"channel", "demo"}, {"channel", ""}},
  };
  for (const wfhost::Attributes& attributes : cases) {
    const wfhost::CreateInstanceResult result = host_->CreateInstance(attributes);
    EXPECT_NE(result.instance, 0) << result.error;
    EXPECT_FALSE(result.created);
    EXPECT_EQ(korsurtc_engine_count(), 0);
    EXPECT_EQ(EngineCalls(), std::vector<std::string>());
    EXPECT_EQ(Console(), std::vector<Line>());
  }
}

// A negative status at one step: its two error lines, and every later step still runs.
struct FailingStep {
  const char* operation;  // the engine operation made to answer the status once
  const char* call;       // its text in the error line
  int status;
  bool atShutdown;  // the step of the destructor rather than of Init
};

const FailingStep kFailingSteps[] = {
    {"registerVideoRenderFactory", "mediaEngine->registerVideoRenderFactory(this)", -5, false},
    {"enableVideo", "engine_->enableVideo()", -1, false},
    {"setVideoProfile", "engine_->setVideoProfile(videoProfile, false)", -110, false},
    {"setupLocalVideo", "engine_->setupLocalVideo(canvas)", -111, false},
    {"startPreview", "engine_->startPreview()", -3, false},
    {"setEncryptionMode", "engine_->setEncryptionMode(mode)", -120, false},
    {"setEncryptionSecret", "engine_->setEncryptionSecret(secret.c_str())", -2, false},
    {"joinChannel", "engine_->joinChannel(key.c_str(), channel.c_str(), nullptr, LOCAL_UID)", -17,
     false},
    {"setupRemoteVideo", "engine_->setupRemoteVideo(canvas)", -4, true},
    {"setupLocalVideo", "engine_->setupLocalVideo(canvas)", -9, true},
    {"stopPreview", "engine_->stopPreview()", -1, true},
    {"leaveChannel", "engine_->leaveChannel()", -10, true},
};

TEST_F(CallTest, FailingStepWritesTwoLinesAndTheRestRuns) {
  const std::vector<std::string> shutdownCalls = {
      "setupRemoteVideo(" + Canvas("null", 7) + ")",
      "setupLocalVideo(" + Canvas("null", 0) + ")",
      "stopPreview()",
      "leaveChannel()",
      "release(false)",
  };
  for (const FailingStep& step : kFailingSteps) {
    SCOPED_TRACE(std::string(step.operation) + (step.atShutdown ? " at shutdown" : ""));
    korsurtc_log_clear();
    if (!step.atShutdown) {
      ASSERT_EQ(korsurtc_set_status(step.operation, step.status, 1), 0);
    }
    const PP_Instance instance = Start({{"channel", "demo"}, {"secret", "s3cret"}});
    if (!step.atShutdown) {
      EXPECT_EQ(Console(), StatusLines(step.call, step.status));
    }
    Inject("onUserJoined", {7, 0});
    if (step.atShutdown) {
      ASSERT_EQ(korsurtc_set_status(step.operation, step.status, 1), 0);
    }
    host_->ClearConsoleEntries();
    const size_t mark = static_cast<size_t>(korsurtc_log_count());
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();

    std::vector<std::string> startup = WithoutDeviceCalls(EngineCalls());
    startup.resize(std::min(startup.size(), StartupCalls("demo", "s3cret").size()));
    EXPECT_EQ(startup, StartupCalls("demo", "s3cret"));
    EXPECT_EQ(EngineCallsFrom(mark), shutdownCalls);
    if (step.atShutdown) {
      EXPECT_EQ(Console(), StatusLines(step.call, step.status));
    } else {
      EXPECT_EQ(Console(), std::vector<Line>());
    }
  }
}

// initialize failing: its lines come first, and every later start-up call is still made.
TEST_F(CallTest, FailingInitializeStillRunsEveryLaterStep) {
  ASSERT_EQ(korsurtc_set_status("initialize", -8, 1), 0);
  Start({{"channel", "demo"}, {"secret", "s3cret"}});
  const std::vector<Line> errors = Console();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(std::vector<Line>(errors.begin(), errors.begin() + 2),
            StatusLines("engine_->initialize(context)", -8));
  const std::vector<std::string> calls = EngineCalls();
  int at = 0;
  for (const char* prefix :
       {"initialize(", "acquireInterface(1,", "acquireInterface(4,", "enableVideo()",
        "setVideoProfile(20, false)", "setupLocalVideo(", "startPreview()", "setEncryptionMode(",
        "setEncryptionSecret(", "joinChannel("}) {
    at = FindCall(calls, prefix, static_cast<size_t>(at));
    EXPECT_GE(at, 0) << prefix;
    if (at < 0) {
      break;
    }
  }
}

// Without the media engine no renderer factory is registered, silently; the rest runs.
TEST_F(CallTest, MediaEngineUnavailableSkipsRegistration) {
  ASSERT_EQ(korsurtc_withhold_interface(4, 1), 0);
  Start({{"channel", "demo"}});
  std::vector<std::string> expected = StartupCalls("demo", "");
  expected.erase(
      std::remove(expected.begin(), expected.end(), "media.registerVideoRenderFactory(ptr)"),
      expected.end());
  expected.erase(std::remove(expected.begin(), expected.end(), "media.release()"), expected.end());
  EXPECT_EQ(WithoutDeviceCalls(EngineCalls()), expected);
  EXPECT_EQ(Console(), std::vector<Line>());
  korsurtc_engine_info info{};
  ASSERT_EQ(korsurtc_engine_info_get(KORSURTC_LATEST_ENGINE, &info), 0);
  EXPECT_EQ(info.factoryRegistered, 0);
  EXPECT_EQ(info.joined, 1);
}

// The secret reaches the engine and nowhere else: not even verbose lines or failures show it.
TEST_F(CallTest, SecretNeverReachesTheConsole) {
  const std::string secret = "correct-horse-battery-staple";
  for (const char* operation : {"setEncryptionMode", "setEncryptionSecret", "joinChannel"}) {
    ASSERT_EQ(korsurtc_set_status(operation, -1, 1), 0);
  }
  const PP_Instance instance = Start({{"channel", "demo"}, {"secret", secret}, {"logging", "on"}});
  host_->ChangeView(instance, 320, 480);
  EXPECT_TRUE(Post(instance, Request("GetAllDevices")));
  Settle();
  host_->DestroyInstance(instance);
  host_->RunUntilIdle();
  // It did reach the engine, and the failures and verbose lines were written.
  EXPECT_TRUE(HasCall(EngineCalls(), "setEncryptionSecret(\"" + secret + "\")"));
  EXPECT_TRUE(ConsoleContains("Error: engine_->setEncryptionSecret(secret.c_str()) failed"));
  EXPECT_TRUE(ConsoleContains("EngineInstance::HandleMessage() called."));
  EXPECT_FALSE(ConsoleContains(secret));
}

}  // namespace
}  // namespace calltest

namespace calltest {
namespace {

// View changes reach the renderer with the rectangle's size (a negative one as 0, the
// position unused) and the device scale; the engine hears each stream's area.
TEST_F(CallTest, ViewChangesReachTheRenderer) {
  ASSERT_EQ(korsurtc_withhold_interface(4, 1), 0);  // no engine renderers: only our lines
  const PP_Instance instance = Start({{"channel", "view"}, {"logging", "on"}});
  Settle();
  const struct {
    PP_Rect rect;
    float scale;
    const char* sizeLine;
  } cases[] = {
      {{{100, 50}, {320, 480}}, 2.0f, "width: (320). height: (480). scale: (2.000000)"},
      {{{0, 0}, {-20, 480}}, 1.0f, "width: (0). height: (480). scale: (1.000000)"},
      {{{-7, -9}, {200, -1}}, 1.5f, "width: (200). height: (0). scale: (1.500000)"},
  };
  for (const auto& c : cases) {
    host_->ClearConsoleEntries();
    wfhost::ViewState view;
    view.rect = c.rect;
    view.clip = c.rect;
    view.device_scale = c.scale;
    host_->ChangeView(instance, view);
    const std::vector<Line> lines = Console();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<Line>(lines.begin(), lines.begin() + 3),
              (std::vector<Line>{Verbose("EngineInstance::DidChangeView() called."),
                                 Verbose("VideoRenderer::SetPositionSize() called."),
                                 Verbose(c.sizeLine)}));
  }
  // The first view made the context, its buffers in device pixels.
  ASSERT_EQ(host_->LiveContexts().size(), 1u);
  const PP_Size size = host_->ContextSize(host_->LiveContexts()[0]);
  EXPECT_EQ(size.width, 640);
  EXPECT_EQ(size.height, 960);
}

}  // namespace
}  // namespace calltest

namespace calltest {

// An appId longer than the engine takes is passed on whole, so the engine refuses it and the
// console says so, instead of the call joining under a silently cut identifier.
class LongAppIdTest : public CallTest {
 protected:
  wfhost::Status LoadTheModule() override {
    EXPECT_EQ(SetAppIdVariable(kLongAppId), 0);
    return CallTest::LoadTheModule();
  }
  static constexpr const char kLongAppId[] = "an-application-identifier-of-40-chars!!";
};

TEST_F(LongAppIdTest, ReachesTheEngineWholeAndItsRefusalIsReported) {
  Start({{"channel", "demo"}});
  const std::vector<std::string> calls = EngineCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], std::string("initialize({eventHandler=ptr, appId=\"") + kLongAppId + "\"})");
  int status = 0;
  ASSERT_EQ(korsurtc_log_status(0, &status), 1);
  EXPECT_LT(status, 0);
  const std::vector<Line> lines = Console();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<Line>(lines.begin(), lines.begin() + 2),
            StatusLines("engine_->initialize(context)", status));
}

}  // namespace calltest
