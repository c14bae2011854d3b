// The call as a page with events="on" knows it: failed steps as "failed" events, the state
// GetCallState answers, and remote="latest" binding one remote user at a time.
#include <functional>
#include <string>
#include <vector>

#include "call_fixture.h"
#include "engine/rtc_engine.h"

namespace calltest {
namespace {

Value Failed(const std::string& operation, int status, const std::string& description) {
  return Value::Dict({{"type", "Event"},
                      {"event", "failed"},
                      {"operation", operation},
                      {"status", double(status)},
                      {"description", description}});
}

std::string EngineDescription(int status) {
  const char* description = getErrorDescription(status);
  return description ? description : "";
}

std::vector<Value> FailedEvents(const std::vector<Value>& messages) {
  std::vector<Value> failed;
  for (const Value& message : messages) {
    if (message.Get("event") == Value("failed")) {
      failed.push_back(message);
    }
  }
  return failed;
}

// The failed event each pair of status lines on the console stands for: "Error: X->op(...)
// failed with S" then "Description: D".
std::vector<Value> FailuresOfStatusLines(const std::vector<Line>& errors) {
  std::vector<Value> failed;
  const std::string marker = " failed with ";
  for (size_t i = 0; i + 1 < errors.size(); ++i) {
    const std::string& text = errors[i].text;
    const size_t at = text.find(marker);
    if (text.rfind("Error: ", 0) != 0 || at == std::string::npos) {
      continue;
    }
    const size_t arrow = text.find("->");
    const std::string operation = text.substr(arrow + 2, text.find('(', arrow) - arrow - 2);
    const int status = std::stoi(text.substr(at + marker.size()));
    failed.push_back(Failed(operation, status, errors[i + 1].text.substr(13)));
  }
  return failed;
}

class CallStateTest : public CallTest {
 protected:
  // The "state" of the GetCallState response, after checking the response's three keys.
  // Events may come meanwhile (the camera's, on a thread of its own): only the response
  // counts.
  Value State(PP_Instance instance, Value::Entries extra = {}) {
    const size_t before = host_->MessagesFrom(instance).size();
    EXPECT_TRUE(host_->PostMessageToInstance(instance, Request("GetCallState", extra)));
    host_->RunUntilIdle();
    const std::vector<Value> messages = host_->MessagesFrom(instance);
    std::vector<Value> responses;
    for (size_t i = before; i < messages.size(); ++i) {
      if (messages[i].Get("type") == Value("Response")) {
        responses.push_back(messages[i]);
      }
    }
    if (responses.size() != 1) {
      ADD_FAILURE() << responses.size() << " responses to GetCallState";
      return Value();
    }
    const Value& response = responses[0];
    EXPECT_EQ(response.size(), 3u) << response;
    EXPECT_EQ(response.Get("command"), Value("GetCallState"));
    return response.Get("state");
  }

  // Posts the request; answers every message it led to, events included.
  std::vector<Value> PostAndSettle(PP_Instance instance, const Value& message) {
    host_->ClearPostedMessages();
    EXPECT_TRUE(host_->PostMessageToInstance(instance, message));
    Settle();
    return host_->MessagesFrom(instance);
  }
};

// Each start-up step that fails: every pair of status lines on the console has its failed
// event, in the same order, with the console's status and description; the step that failed
// comes first. A failed join (also through a failed initialize) leaves the call "failed".
TEST_F(CallStateTest, EveryFailedStartUpStepPostsWhatTheConsoleSays) {
  struct Case {
    const char* operation;
    int status;
    const char* connection;  // after start-up
  };
  const Case cases[] = {
      {"initialize", KORSURTC_ERR_INVALID_APP_ID, "failed"},
      {"registerVideoRenderFactory", KORSURTC_ERR_REFUSED, "connected"},
      {"enableVideo", KORSURTC_ERR_FAILED, "connected"},
      {"setVideoProfile", KORSURTC_ERR_INVALID_VIDEO_PROFILE, "connected"},
      {"setupLocalVideo", KORSURTC_ERR_INVALID_RENDER_MODE, "connected"},
      {"startPreview", KORSURTC_ERR_NOT_READY, "connected"},
      {"setEncryptionMode", KORSURTC_ERR_INVALID_ENCRYPTION_MODE, "connected"},
      {"setEncryptionSecret", KORSURTC_ERR_INVALID_ARGUMENT, "connected"},
      {"joinChannel", KORSURTC_ERR_JOIN_REFUSED, "failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ASSERT_EQ(korsurtc_set_status(c.operation, c.status, 1), 0);
    const PP_Instance instance =
        Start({{"channel", "startup"}, {"secret", "s3cret"}, {"events", "on"}});
    Settle();
    const std::vector<Value> failed = FailedEvents(host_->MessagesFrom(instance));
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed[0], Failed(c.operation, c.status, EngineDescription(c.status)));
    // Device operations write no line: the device lists read at start-up fail silently on
    // an engine that is not initialized, and only post.
    std::vector<Value> engineSteps;
    for (const Value& event : failed) {
      if (event.Get("operation") != Value("acquireInterface")) {
        engineSteps.push_back(event);
      }
    }
    EXPECT_EQ(engineSteps, FailuresOfStatusLines(ConsoleAt(PP_LOGLEVEL_ERROR)));

    const Value state = State(instance);
    EXPECT_EQ(state.Get("connection"), Value(c.connection));
    const Value& last = failed.back();
    EXPECT_EQ(state.Get("lastFailure"), Value::Dict({{"operation", last.Get("operation")},
                                                     {"status", last.Get("status")},
                                                     {"description", last.Get("description")}}));
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();
    host_->ClearConsoleEntries();
    korsurtc_reset();
  }
}

// Without events="on" the same failures reach the console only.
TEST_F(CallStateTest, WithoutTheAttributeFailuresStayOnTheConsole) {
  ASSERT_EQ(korsurtc_set_status("joinChannel", KORSURTC_ERR_JOIN_REFUSED, 1), 0);
  ASSERT_EQ(korsurtc_set_status("setRecordingDevice", KORSURTC_ERR_NO_SUCH_DEVICE, 1), 0);
  UseKnownDevices();
  const PP_Instance instance = Start({{"channel", "startup"}, {"events", "On"}});
  Settle();
  EXPECT_EQ(host_->MessagesFrom(instance), std::vector<Value>());
  EXPECT_FALSE(ConsoleAt(PP_LOGLEVEL_ERROR).empty());
  ExpectResponse(Post(instance, Request("SetCurrentRecordingDevice", {{"deviceId", "mic-a"}})),
                 "SetCurrentRecordingDevice", "result", Value(false));
  Settle();
  EXPECT_EQ(host_->MessagesFrom(instance).size(), 1u);
}

// A device request whose engine operation fails: its response as always, then the failure
// with the engine's status and description. No console line, as for every device failure.
TEST_F(CallStateTest, FailedDeviceOperationsPostAfterTheirResponse) {
  UseKnownDevices();
  struct Case {
    const char* operation;
    int status;
    Value request;
    const char* key;
    Value result;
  };
  const Case cases[] = {
      {"setRecordingDevice", KORSURTC_ERR_NO_SUCH_DEVICE,
       Request("SetCurrentRecordingDevice", {{"deviceId", "mic-a"}}), "result", Value(false)},
      {"setPlaybackDevice", KORSURTC_ERR_REFUSED,
       Request("SetCurrentPlaybackDevice", {{"deviceId", "spk-1"}}), "result", Value(false)},
      {"setVideoDevice", KORSURTC_ERR_NO_SUCH_DEVICE,
       Request("SetCurrentVideoDevice", {{"deviceId", "cam-1"}}), "result", Value(false)},
      {"getVideoDevice", KORSURTC_ERR_FAILED, Request("GetCurrentVideoDevice"), "deviceId",
       Value("")},
      {"getRecordingDevice", KORSURTC_ERR_NOT_READY, Request("GetCurrentRecordingDevice"),
       "deviceId", Value("")},
      {"getPlaybackDeviceVolume", KORSURTC_ERR_NOT_READY, Request("GetPlaybackDeviceVolume"),
       "volume", Value(-1.0 / 255.0)},
      {"setRecordingDeviceVolume", KORSURTC_ERR_INVALID_ARGUMENT,
       Request("SetRecordingDeviceVolume", {{"volume", 0.5}}), "result", Value(false)},
  };
  const PP_Instance instance = StartSilent({{"events", "on"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ASSERT_EQ(korsurtc_set_status(c.operation, c.status, 1), 0);
    const std::vector<Value> messages = PostAndSettle(instance, c.request);
    ASSERT_EQ(messages.size(), 2u);
    ExpectResponse(messages[0], c.request.Get("command").AsString(), c.key, c.result);
    EXPECT_EQ(messages[1], Failed(c.operation, c.status, EngineDescription(c.status)));
  }
  EXPECT_EQ(ConsoleAt(PP_LOGLEVEL_ERROR), std::vector<Line>());

  // A withheld control and a device the list cannot give.
  ASSERT_EQ(korsurtc_withhold_interface(1, 1), 0);
  std::vector<Value> messages = PostAndSettle(instance, Request("GetRecordingDeviceVolume"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], Failed("acquireInterface", KORSURTC_ERR_INTERFACE_UNAVAILABLE,
                                EngineDescription(KORSURTC_ERR_INTERFACE_UNAVAILABLE)));
  ASSERT_EQ(korsurtc_withhold_interface(1, 0), 0);
  ASSERT_EQ(korsurtc_fail_get_device(KORSURTC_DEVICE_VIDEO, 1, KORSURTC_ERR_FAILED), 0);
  messages = PostAndSettle(instance, Request("GetAllDevices"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1],
            Failed("getDevice", KORSURTC_ERR_FAILED, EngineDescription(KORSURTC_ERR_FAILED)));
  // A select the plugin refuses itself asks the engine nothing, and nothing failed.
  EXPECT_EQ(PostAndSettle(instance, Request("SetCurrentVideoDevice", {{"deviceId", ""}})).size(),
            1u);
}

// The host's failed steps under the renderer: each error line, one failed event with the
// line's text and no status of its own.
TEST_F(CallStateTest, FailedHostStepsPostTheirLine) {
  struct Case {
    const char* operation;
    const char* line;
    std::function<void(wfhost::Host&)> fault;
  };
  const Case cases[] = {
      {"initializeGL", "initialize GL PPAPI failed!",
       [](wfhost::Host& host) { host.WithholdInterface("PPB_OpenGLES2;1.0"); }},
      {"graphics3d", "Unable to bind 3D context.",
       [](wfhost::Host& host) { host.SetFailContextCreation(true); }},
      {"bindGraphics", "Unable to bind 3D context.",
       [](wfhost::Host& host) { host.SetFailBindGraphics(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // A fresh host for each fault: the knobs have no way back.
    TearDown();
    SetUp();
    c.fault(*host_);
    const PP_Instance instance = Start({{"channel", "host"}, {"events", "on"}});
    host_->ChangeView(instance, 320, 480);
    Settle();
    EXPECT_EQ(ConsoleAt(PP_LOGLEVEL_ERROR), std::vector<Line>{Error(c.line)});
    EXPECT_EQ(FailedEvents(host_->MessagesFrom(instance)),
              std::vector<Value>{Failed(c.operation, -1, c.line)});
  }
}

// Copies that keep failing are one episode: one failed event, however many frames; a good
// copy ends it, and the next failure starts another.
TEST_F(CallStateTest, FailingFrameCopiesPostOncePerEpisode) {
  // A renderer, but no camera of its own: only the frames the test delivers.
  ASSERT_EQ(korsurtc_set_status("startPreview", KORSURTC_ERR_FAILED, 1), 0);
  const PP_Instance instance = Start({{"channel", "frames"}, {"events", "on"}});
  ASSERT_EQ(korsurtc_wait_renderers(1, 5000), 0);
  Settle();
  host_->ClearPostedMessages();
  host_->ClearConsoleEntries();

  korsurtc_frame_desc frame{};
  frame.width = 64;
  frame.height = 48;
  frame.fill = KORSURTC_FILL_SOLID;
  auto deliver = [&] {
    return korsurtc_deliver_frame(KORSURTC_LATEST_ENGINE, KORSURTC_STREAM_LOCAL, 0, &frame);
  };
  ASSERT_EQ(korsurtc_set_status("copyFrame", KORSURTC_ERR_FRAME_COPY_FAILED, 3), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(deliver(), -1);
  }
  EXPECT_EQ(deliver(), 0);
  ASSERT_EQ(korsurtc_set_status("copyFrame", KORSURTC_ERR_FRAME_COPY_FAILED, 2), 0);
  EXPECT_EQ(deliver(), -1);
  EXPECT_EQ(deliver(), -1);
  Settle();
  const Value copyFailed =
      Failed("copyFrame", KORSURTC_ERR_FRAME_COPY_FAILED, "Copy video frame failed.");
  EXPECT_EQ(FailedEvents(host_->MessagesFrom(instance)),
            (std::vector<Value>{copyFailed, copyFailed}));
  EXPECT_EQ(ConsoleAt(PP_LOGLEVEL_ERROR), std::vector<Line>(5, Error("Copy video frame failed.")));
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

// The state follows the call's events, step by step.
TEST_F(CallStateTest, TheStateFollowsTheCallsEvents) {
  const PP_Instance instance = StartSilent({{"events", "on"}});
  const Value start = State(instance);
  ASSERT_TRUE(start.Get("uid").is_number()) << start;
  const double uid = start.Get("uid").AsDouble();
  // The silent start-up's last failure: its refused preview.
  EXPECT_EQ(start, Value::Dict(
                       {{"channel", "quiet"},
                        {"uid", uid},
                        {"joined", true},
                        {"users", Value::Array()},
                        {"drawnUser", Value::Null()},
                        {"connection", "connected"},
                        {"lastFailure",
                         Value::Dict({{"operation", "startPreview"},
                                      {"status", double(KORSURTC_ERR_FAILED)},
                                      {"description", EngineDescription(KORSURTC_ERR_FAILED)}})}}));
  struct Step {
    const char* event;
    std::vector<int64_t> ints;
    Value users;
    Value drawnUser;
    const char* connection;
    bool joined;
  };
  const Value none = Value::Null();
  const std::vector<Step> steps = {
      {"onUserJoined", {42, 0}, Value::Array({42.0}), none, "connected", true},
      {"onUserJoined", {43, 0}, Value::Array({42.0, 43.0}), none, "connected", true},
      // Listed once, at the first join.
      {"onUserJoined", {42, 0}, Value::Array({42.0, 43.0}), none, "connected", true},
      {"onFirstRemoteVideoDecoded",
       {43, 320, 240, 0},
       Value::Array({42.0, 43.0}),
       Value(43.0),
       "connected",
       true},
      {"onConnectionInterrupted", {}, Value::Array({42.0, 43.0}), Value(43.0), "interrupted", true},
      {"onConnectionLost", {}, Value::Array({42.0, 43.0}), Value(43.0), "lost", true},
      {"onChannelRejoined",
       {static_cast<int64_t>(uid), 0},
       Value::Array({42.0, 43.0}),
       Value(43.0),
       "reconnected",
       true},
      {"onUserOffline", {43, 0}, Value::Array({42.0}), none, "reconnected", true},
      {"onLeaveChannel", {}, Value::Array(), none, "left", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.event);
    Inject(step.event, step.ints);
    Settle();
    const Value state = State(instance);
    EXPECT_EQ(state.Get("users"), step.users);
    EXPECT_EQ(state.Get("drawnUser"), step.drawnUser);
    EXPECT_EQ(state.Get("connection"), Value(step.connection));
    EXPECT_EQ(state.Get("joined"), Value(step.joined));
    EXPECT_EQ(state.Get("uid"), Value(uid));
  }
}

// GetCallState is a request like any other: extra keys are ignored, a malformed one is
// refused as every malformed request is, and without events="on" it is an unknown command.
TEST_F(CallStateTest, GetCallStateIsARequestLikeAnyOther) {
  const PP_Instance on = StartSilent({{"events", "on"}});
  const Value state = State(on);
  EXPECT_EQ(State(on, {{"deviceId", "cam-1"}, {"volume", 0.5}, {"state", 1}}), state);
  host_->ClearConsoleEntries();
  EXPECT_EQ(Post(on, Value::Dict({{"type", "Response"}, {"command", "GetCallState"}})),
            std::nullopt);
  EXPECT_EQ(Post(on, Request("getCallState")), std::nullopt);
  EXPECT_EQ(Console(), (std::vector<Line>{Error("Invalid message: only request supported."),
                                          Error("Invalid message: unknown command "
                                                "(getCallState).")}));
  host_->DestroyInstance(on);
  korsurtc_reset();

  const PP_Instance off = StartSilent({});
  EXPECT_EQ(Post(off, Request("GetCallState")), std::nullopt);
  EXPECT_EQ(Console(), (std::vector<Line>{Error("Invalid message: unknown command "
                                                "(GetCallState).")}));
}

// remote="latest": a newly decoded user unbinds the one drawn before; when the latest
// leaves, the one bound before is bound again; a user who is not drawn leaves without a
// call. Any other value binds as without the attribute.
TEST_F(CallStateTest, LatestKeepsOneRemoteUserBound) {
  auto bind = [](unsigned uid) { return "setupRemoteVideo(" + Canvas("REMOTE_VIEW", uid) + ")"; };
  auto unbind = [](unsigned uid) { return "setupRemoteVideo(" + Canvas("null", uid) + ")"; };
  struct Step {
    const char* event;
    std::vector<int64_t> ints;
    std::vector<std::string> latest;  // the engine calls with remote="latest"
    std::vector<std::string> every;   // and without it
  };
  const std::vector<Step> steps = {
      {"onUserJoined", {42, 0}, {}, {}},
      {"onFirstRemoteVideoDecoded", {42, 320, 240, 0}, {bind(42)}, {bind(42)}},
      {"onUserJoined", {43, 0}, {}, {}},
      {"onFirstRemoteVideoDecoded", {43, 320, 240, 0}, {unbind(42), bind(43)}, {bind(43)}},
      // Decoded again: nobody else to unbind.
      {"onFirstRemoteVideoDecoded", {43, 320, 240, 0}, {bind(43)}, {bind(43)}},
      {"onUserOffline", {43, 0}, {bind(42)}, {}},
      {"onUserOffline", {42, 0}, {}, {}},
  };
  for (const char* value : {"latest", "Latest", "latest ", "all"}) {
    SCOPED_TRACE(value);
    const bool latest = std::string(value) == "latest";
    const PP_Instance instance = StartSilent({{"remote", value}});
    for (const Step& step : steps) {
      SCOPED_TRACE(step.event + std::string(" ") + std::to_string(step.ints[0]));
      const size_t mark = static_cast<size_t>(korsurtc_log_count());
      Inject(step.event, step.ints);
      Settle();
      EXPECT_EQ(EngineCallsFrom(mark), latest ? step.latest : step.every);
    }
    host_->DestroyInstance(instance);
    korsurtc_reset();
  }
}

}  // namespace
}  // namespace calltest
