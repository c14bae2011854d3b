// Call events to the page (events="on"): one message per handled event, in the engine's
// order, posted on the main thread; none without the attribute; the remote user named as drawn;
// null and over-long texts; a burst that stays bounded.
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

Value Event(const char* name, Value::Entries fields = {}) {
  Value event = Value::Dict({{"type", "Event"}, {"event", name}});
  for (Value::Entry& field : fields) {
    event.Set(std::move(field.first), std::move(field.second));
  }
  return event;
}

struct PageEventCase {
  const char* event;
  std::vector<int64_t> ints;
  std::vector<const char*> strings;
  std::vector<Value> messages;
};

// Every handled event that the page hears of, in interface order.
const std::vector<PageEventCase>& PageEventCases() {
  static const std::vector<PageEventCase> cases = {
      {"onChannelJoined",
       {4001, 12},
       {"lobby"},
       {Event("joined", {{"channel", "lobby"}, {"uid", 4001.0}})}},
      {"onChannelRejoined",
       {4294967295, 12},
       {"lobby"},
       {Event("rejoined", {{"channel", "lobby"}, {"uid", 4294967295.0}})}},
      {"onWarning",
       {104},
       {"lookup slow"},
       {Event("warning", {{"code", 104.0}, {"message", "lookup slow"}})}},
      {"onWarning", {-7}, {nullptr}, {Event("warning", {{"code", -7.0}, {"message", ""}})}},
      {"onError",
       {17},
       {"join refused"},
       {Event("error", {{"code", 17.0}, {"message", "join refused"}})}},
      {"onError",
       {-1},
       {"bad \xff byte"},
       {Event("error", {{"code", -1.0}, {"message", "bad \xef\xbf\xbd byte"}})}},
      // The uid of the last join.
      {"onLeaveChannel", {30, 1000, 2000, 2}, {}, {Event("left", {{"uid", 4294967295.0}})}},
      {"onAudioDeviceStateChanged",
       {1, 2},
       {"{mic-1}"},
       {Event("audioDeviceStateChanged",
              {{"deviceId", "{mic-1}"}, {"deviceType", 1.0}, {"deviceState", 2.0}})}},
      {"onVideoDeviceStateChanged",
       {3, -1},
       {"usb#cam"},
       {Event("videoDeviceStateChanged",
              {{"deviceId", "usb#cam"}, {"deviceType", 3.0}, {"deviceState", -1.0}})}},
      {"onFirstLocalVideoFrame",
       {640, 480, 33},
       {},
       {Event("firstLocalVideoFrame", {{"width", 640.0}, {"height", 480.0}})}},
      {"onFirstRemoteVideoDecoded",
       {42, 320, 240, 5},
       {},
       {Event("firstRemoteVideoDecoded", {{"uid", 42.0}, {"width", 320.0}, {"height", 240.0}}),
        Event("remoteVideoDrawn", {{"uid", 42.0}})}},
      {"onVideoSizeChanged",
       {42, 176, 144, 90},
       {},
       {Event("videoSizeChanged",
              {{"uid", 42.0}, {"width", 176.0}, {"height", 144.0}, {"rotation", 90.0}})}},
      {"onFirstRemoteVideoFrame",
       {42, 320, 240, 8},
       {},
       {Event("firstRemoteVideoFrame", {{"uid", 42.0}, {"width", 320.0}, {"height", 240.0}})}},
      {"onUserJoined", {43, 0}, {}, {Event("userJoined", {{"uid", 43.0}})}},
      {"onUserOffline", {43, 1}, {}, {Event("userOffline", {{"uid", 43.0}, {"reason", 1.0}})}},
      {"onUserMuteAudio", {42, 1}, {}, {Event("userMuteAudio", {{"uid", 42.0}, {"muted", true}})}},
      {"onUserMuteVideo", {42, 0}, {}, {Event("userMuteVideo", {{"uid", 42.0}, {"muted", false}})}},
      {"onUserEnableVideo",
       {42, 1},
       {},
       {Event("userEnableVideo", {{"uid", 42.0}, {"enabled", true}})}},
      {"onCameraReady", {}, {}, {Event("cameraReady")}},
      {"onVideoStopped", {}, {}, {Event("videoStopped")}},
      {"onConnectionLost", {}, {}, {Event("connectionLost")}},
      {"onConnectionInterrupted", {}, {}, {Event("connectionInterrupted")}},
      {"onDataChannelError",
       {42, 3, -15, 0, 0},
       {},
       {Event("dataChannelError", {{"uid", 42.0}, {"streamId", 3.0}, {"code", -15.0}})}},
      // A null array: nobody listed.
      {"onAudioVolumeIndication",
       {0, 7},
       {},
       {Event("audioVolumeIndication", {{"speakers", Value::Array()}, {"totalVolume", 7.0}})}},
      {"onAudioVolumeIndication",
       {2, 90, 42, 200, 4294967295, 0},
       {},
       {Event("audioVolumeIndication",
              {{"speakers", Value::Array({Value::Dict({{"uid", 42.0}, {"volume", 200.0}}),
                                          Value::Dict({{"uid", 4294967295.0}, {"volume", 0.0}})})},
               {"totalVolume", 90.0}})}},
      {"onAudioMixingFinished", {}, {}, {Event("audioMixingFinished")}},
      {"onRefreshRecordingServiceStatus",
       {-3},
       {},
       {Event("refreshRecordingServiceStatus", {{"status", -3.0}})}},
      {"onMediaEngineLoadSuccess", {}, {}, {Event("mediaEngineLoadSuccess")}},
      {"onMediaEngineStartCallSuccess", {}, {}, {Event("mediaEngineStartCallSuccess")}},
      {"onRequestChannelKey", {}, {}, {Event("requestChannelKey")}},
      {"onFirstLocalAudioFrame", {5}, {}, {Event("firstLocalAudioFrame")}},
      {"onFirstRemoteAudioFrame", {42, 5}, {}, {Event("firstRemoteAudioFrame", {{"uid", 42.0}})}},
  };
  return cases;
}

class PageEventsTest : public CallTest {
 protected:
  // Every handled event injected; answers the messages the page got.
  std::vector<Value> InjectAll(PP_Instance instance) {
    for (const PageEventCase& c : PageEventCases()) {
      Inject(c.event, c.ints, c.strings);
    }
    Settle();
    return host_->MessagesFrom(instance);
  }
};

TEST_F(PageEventsTest, EachHandledEventReachesThePageInTheEnginesOrder) {
  const PP_Instance instance = StartSilent({{"events", "on"}});
  std::vector<Value> expected;
  for (const PageEventCase& c : PageEventCases()) {
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
  }
  EXPECT_EQ(InjectAll(instance), expected);
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

// The names in the first column of the event table of docs/embedding.md ("`a`, `b`" rows
// name several events).
std::set<std::string> DocumentedEvents() {
  std::ifstream doc(WF_EMBEDDING_DOC);
  EXPECT_TRUE(doc) << WF_EMBEDDING_DOC;
  std::set<std::string> names;
  std::string line;
  bool inTable = false;
  while (std::getline(doc, line)) {
    if (line.rfind("| `event` |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) {
      continue;
    }
    if (line.empty() || line[0] != '|') {
      break;
    }
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    size_t open = first.find('`');
    while (open != std::string::npos) {
      const size_t close = first.find('`', open + 1);
      if (close == std::string::npos) {
        break;
      }
      names.insert(first.substr(open + 1, close - open - 1));
      open = first.find('`', close + 1);
    }
  }
  return names;
}

// The table a page developer reads is the set of events the module posts: every handled
// event walked above, plus the two the module makes of its own (failed, eventsDropped; their
// own tests show them).
TEST_F(PageEventsTest, TheDocumentedTableIsTheSetOfPostedEvents) {
  const PP_Instance instance = StartSilent({{"events", "on"}});
  std::set<std::string> posted = {"failed", "eventsDropped"};
  for (const Value& message : InjectAll(instance)) {
    posted.insert(message.Get("event").AsString());
  }
  EXPECT_EQ(DocumentedEvents(), posted);
}

TEST_F(PageEventsTest, WithoutTheAttributeThePageGetsResponsesOnly) {
  // Read like "logging": exactly "on".
  for (const char* value : {"", "On", "on ", "1", "true"}) {
    SCOPED_TRACE(value);
    const PP_Instance instance = value[0] ? StartSilent({{"events", value}}) : StartSilent({});
    EXPECT_EQ(InjectAll(instance), std::vector<Value>());
    ExpectResponse(Post(instance, Request("GetCurrentVideoDevice")), "GetCurrentVideoDevice",
                   "deviceId", Value(CurrentDevice(KORSURTC_DEVICE_VIDEO)));
    EXPECT_EQ(host_->MessagesFrom(instance).size(), 1u);
    host_->DestroyInstance(instance);
    korsurtc_reset();
  }
}

// Every decoded user is bound to the remote view and nobody is unbound by a later user or an
// offline event; remoteVideoDrawn names the latest bound user still in the channel.
TEST_F(PageEventsTest, EveryDecodedUserIsBoundAndTheLatestIsNamed) {
  const PP_Instance instance = StartSilent({{"events", "on"}});
  const std::string bind42 = "setupRemoteVideo(" + Canvas("REMOTE_VIEW", 42) + ")";
  const std::string bind43 = "setupRemoteVideo(" + Canvas("REMOTE_VIEW", 43) + ")";
  const std::string bind99 = "setupRemoteVideo(" + Canvas("REMOTE_VIEW", 99) + ")";
  struct Step {
    const char* event;
    std::vector<int64_t> ints;
    std::vector<std::string> calls;
    std::vector<Value> messages;
  };
  const std::vector<Step> steps = {
      {"onUserJoined", {42, 0}, {}, {Event("userJoined", {{"uid", 42.0}})}},
      {"onFirstRemoteVideoDecoded",
       {42, 320, 240, 0},
       {bind42},
       {Event("firstRemoteVideoDecoded", {{"uid", 42.0}, {"width", 320.0}, {"height", 240.0}}),
        Event("remoteVideoDrawn", {{"uid", 42.0}})}},
      {"onUserJoined", {43, 0}, {}, {Event("userJoined", {{"uid", 43.0}})}},
      // A second binding; the first user stays bound.
      {"onFirstRemoteVideoDecoded",
       {43, 160, 120, 0},
       {bind43},
       {Event("firstRemoteVideoDecoded", {{"uid", 43.0}, {"width", 160.0}, {"height", 120.0}}),
        Event("remoteVideoDrawn", {{"uid", 43.0}})}},
      // The latest leaves: no engine call; the page hears of the one bound before.
      {"onUserOffline",
       {43, 0},
       {},
       {Event("userOffline", {{"uid", 43.0}, {"reason", 0.0}}),
        Event("remoteVideoDrawn", {{"uid", 42.0}})}},
      // A user never listed is bound all the same.
      {"onFirstRemoteVideoDecoded",
       {99, 176, 144, 0},
       {bind99},
       {Event("firstRemoteVideoDecoded", {{"uid", 99.0}, {"width", 176.0}, {"height", 144.0}}),
        Event("remoteVideoDrawn", {{"uid", 99.0}})}},
      // A user who is not the latest leaves: nothing else is said.
      {"onUserOffline", {42, 0}, {}, {Event("userOffline", {{"uid", 42.0}, {"reason", 0.0}})}},
      {"onUserOffline", {77, 0}, {}, {Event("userOffline", {{"uid", 77.0}, {"reason", 0.0}})}},
      // The last one leaves: nobody is named.
      {"onUserOffline",
       {99, 1},
       {},
       {Event("userOffline", {{"uid", 99.0}, {"reason", 1.0}}),
        Event("remoteVideoDrawn", {{"uid", Value::Null()}})}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.event + std::string(" ") + std::to_string(step.ints[0]));
    const size_t mark = static_cast<size_t>(korsurtc_log_count());
    host_->ClearPostedMessages();
    Inject(step.event, step.ints);
    Settle();
    EXPECT_EQ(EngineCallsFrom(mark), step.calls);
    EXPECT_EQ(host_->MessagesFrom(instance), step.messages);
  }
}

TEST_F(PageEventsTest, OverlongTextsAreCutAtACharacterBoundary) {
  const PP_Instance instance = StartSilent({{"events", "on"}});
  // 'a' then 700 two-byte characters: 1401 bytes; 1023 would split the 512th character.
  std::string text = "a";
  for (int i = 0; i < 700; ++i) {
    text += "\xc3\xa9";
  }
  Inject("onError", {5}, {text.c_str()});
  Settle();
  const std::vector<Value> messages = host_->MessagesFrom(instance);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Get("message").AsString(), text.substr(0, 1023));
  EXPECT_EQ(messages[0].Get("message").AsString().size(), 1023u);
  // As the console line is cut: the event's text is the line's own cut.
  const std::vector<Line> errors = ConsoleAt(PP_LOGLEVEL_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text.substr(0, 19), "Error occured: 5, a");

  host_->ClearPostedMessages();
  text = std::string(1022, 'x') + "\xe2\x82\xac";  // a three-byte character across the limit
  Inject("onWarning", {6}, {text.c_str()});
  Settle();
  ASSERT_EQ(host_->MessagesFrom(instance).size(), 1u);
  EXPECT_EQ(host_->MessagesFrom(instance)[0].Get("message").AsString(), std::string(1022, 'x'));
}

// A burst of 1,000 events: every one delivered in order, and no var left behind afterwards.
TEST_F(PageEventsTest, ABurstIsDeliveredWholeAndInOrder) {
  const PP_Instance instance = StartSilent({{"events", "on"}});
  const int64_t varsBefore = host_->LiveVarCount();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(korsurtc_inject_event(KORSURTC_LATEST_ENGINE, "onUserMuteAudio",
                                    std::vector<int64_t>{i, i % 2}.data(), 2, nullptr, 0),
              0);
  }
  Settle();
  const std::vector<Value> messages = host_->MessagesFrom(instance);
  ASSERT_EQ(messages.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(messages[i], Event("userMuteAudio", {{"uid", double(i)}, {"muted", i % 2 == 1}}));
  }
  EXPECT_EQ(host_->LiveVarCount(), varsBefore);
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

// A main thread that runs nothing while the engine floods: at most PageEvents::kMaxWaiting
// (4096) events wait; the rest are counted in one eventsDropped message after them.
TEST_F(PageEventsTest, AFloodOverAStalledMainThreadStaysBounded) {
  const PP_Instance instance = StartSilent({{"events", "on"}});
  constexpr int kFlood = 5000;
  for (int i = 0; i < kFlood; ++i) {
    ASSERT_EQ(korsurtc_inject_event(KORSURTC_LATEST_ENGINE, "onUserJoined",
                                    std::vector<int64_t>{i, 0}.data(), 2, nullptr, 0),
              0);
  }
  WaitEnginesIdle();  // every event has run on the engine; the main loop has not
  host_->RunUntilIdle();
  const std::vector<Value> messages = host_->MessagesFrom(instance);
  ASSERT_EQ(messages.size(), 4097u);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(messages[i].Get("uid").AsDouble(), double(i));
  }
  EXPECT_EQ(messages[4096], Event("eventsDropped", {{"count", double(kFlood - 4096)}}));
  // Afterwards the queue is empty and takes events again.
  host_->ClearPostedMessages();
  Inject("onUserOffline", {1, 0});
  Settle();
  EXPECT_EQ(host_->MessagesFrom(instance),
            std::vector<Value>{Event("userOffline", {{"uid", 1.0}, {"reason", 0.0}})});
}

// The secret is the element's alone: no event of a call with one carries it.
TEST_F(PageEventsTest, NoMessageCarriesTheSecret) {
  const PP_Instance instance =
      Start({{"channel", "vault"}, {"secret", "s3cret-XYZ"}, {"events", "on"}, {"logging", "on"}});
  host_->ChangeView(instance, 320, 240);
  korsurtc_user_desc user{};
  user.encryptionMode = "aes-256-xts";
  user.encryptionSecret = "s3cret-XYZ";
  unsigned uid = 0;
  ASSERT_EQ(korsurtc_add_user("vault", &user, &uid), 0) << korsurtc_last_error();
  ASSERT_EQ(korsurtc_wait_frames(KORSURTC_LATEST_ENGINE, KORSURTC_STREAM_REMOTE, uid, 3, 5000), 0);
  ASSERT_EQ(korsurtc_remove_user(uid), 0);
  InjectAll(instance);
  const std::vector<Value> messages = host_->MessagesFrom(instance);
  EXPECT_GT(messages.size(), 5u);
  for (const Value& message : messages) {
    std::ostringstream text;
    text << message;
    EXPECT_EQ(text.str().find("s3cret"), std::string::npos) << text.str();
  }
}

}  // namespace
}  // namespace calltest
