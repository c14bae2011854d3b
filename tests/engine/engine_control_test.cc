// The control interface: fault knobs, injected events and frames, the call log, size records,
// counts and engine ids.
#include <cstring>
#include <functional>

#include "engine_fixture.h"
#include "korsurtc/event_table.h"

namespace enginetest {
namespace {

using korsu::media::IExternalVideoRender;
using korsu::media::IVideoFrame;
using korsu::rtc::RenderCanvas;

// No step of the list normally answers -42 (they answer 0 or 10000), so seeing it proves the knob
// set the result.
const int kForced = -42;

// One step of the plugin's start-up and shutdown, with the status it normally answers.
struct Step {
  // The exact name given to korsurtc_set_status. It is case-sensitive: "joinchannel" is refused as
  // unknown in a later test.
  const char* operation;
  // Takes the engine as a parameter, so one list of steps can be run against a fresh engine in
  // each round.
  std::function<int(TestEngine&)> run;
  int normal;
};

// The order is a working call sequence: the factory and video come before the views, joining
// before the remote view, and leaving before video is disabled. The whole list runs on a single
// engine, so a step moved out of place may no longer give its normal answer.
std::vector<Step> pluginSteps() {
  // Static because the lambdas take the addresses of both canvases when they run, long after this
  // function has returned. Static storage also lets them do so without a capture.
  static RenderCanvas local{LOCAL_VIEW, 2, 0, 0};
  static RenderCanvas remote{REMOTE_VIEW, 2, 4242, 0};
  return {
      {"registerVideoRenderFactory", [](TestEngine& e) { return e.registerFactory(); }, 0},
      {"enableVideo", [](TestEngine& e) { return e.engine->enableVideo(); }, 0},
      {"setVideoProfile", [](TestEngine& e) { return e.engine->setVideoProfile(20, false); }, 0},
      {"setupLocalVideo", [](TestEngine& e) { return e.engine->setupLocalVideo(&local); }, 0},
      {"startPreview", [](TestEngine& e) { return e.engine->startPreview(); }, 0},
      {"setEncryptionMode",
       [](TestEngine& e) { return e.engine->setEncryptionMode("aes-256-xts"); }, 0},
      {"setEncryptionSecret", [](TestEngine& e) { return e.engine->setEncryptionSecret("pw"); }, 0},
      {"joinChannel", [](TestEngine& e) { return e.engine->joinChannel("", "knobs", nullptr, 0); },
       0},
      {"setupRemoteVideo", [](TestEngine& e) { return e.engine->setupRemoteVideo(&remote); }, 0},
      {"stopPreview", [](TestEngine& e) { return e.engine->stopPreview(); }, 0},
      {"leaveChannel", [](TestEngine& e) { return e.engine->leaveChannel(); }, 0},
      {"getVersion", [](TestEngine& e) { return e.engine->getVersion(nullptr); }, 10000},
      {"disableVideo", [](TestEngine& e) { return e.engine->disableVideo(); }, 0},
  };
}

// Runs all 13 steps once for each forced step, 169 combinations on 13 engines. Because the other
// twelve must still answer normally, it also shows that a forced failure does not spill over: with
// joinChannel forced, setupRemoteVideo and leaveChannel still answer 0.
TEST_F(EngineTest, AForcedStatusFailsExactlyTheCallItNames) {
  const std::vector<Step> steps = pluginSteps();
  for (const Step& forced : steps) {
    SCOPED_TRACE(forced.operation);
    TestEngine& e = newEngine();
    ASSERT_EQ(0, e.initialize());
    ASSERT_EQ(0, korsurtc_set_status(forced.operation, kForced, 1));
    for (const Step& step : steps) {
      SCOPED_TRACE(step.operation);
      // The forced step is recognised by its address, which works because both loops hold
      // references into the same vector. Iterating by value would make the comparison false every
      // time.
      EXPECT_EQ(&step == &forced ? kForced : step.normal, step.run(e));
    }
    EXPECT_EQ(forced.normal, forced.run(e));  // used up by its one call
    e.release();
  }
}

// Covers the forms of the count argument: a positive number is used up call by call,
// KORSURTC_PERSISTENT stays until KORSURTC_CLEAR, and other negative values are refused.
TEST_F(EngineTest, AForcedCallDoesNotActAndPersistentKnobsLastUntilCleared) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, korsurtc_set_status("initialize", KORSURTC_ERR_FAILED, 1));
  EXPECT_EQ(KORSURTC_ERR_FAILED, e.initialize());
  EXPECT_EQ(0, e.info().initialized);
  // The same engine can still be initialized, since the forced call before it changed nothing.
  ASSERT_EQ(0, e.initialize());

  ASSERT_EQ(0, korsurtc_set_status("joinChannel", KORSURTC_ERR_JOIN_REFUSED, KORSURTC_PERSISTENT));
  // Three refusals in a row show that the persistent knob does not count down.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(KORSURTC_ERR_JOIN_REFUSED, e.engine->joinChannel("", "p", nullptr, 0));
  EXPECT_EQ(0, e.info().joined);
  ASSERT_EQ(0, korsurtc_set_status("joinChannel", 0, KORSURTC_CLEAR));
  EXPECT_EQ(0, e.engine->joinChannel("", "p", nullptr, 0));
  EXPECT_EQ(1, e.info().joined);

  ASSERT_EQ(0, korsurtc_set_status("startPreview", 5, 2));  // a positive answer, twice
  EXPECT_EQ(5, e.engine->startPreview());
  EXPECT_EQ(5, e.engine->startPreview());
  // A positive answer may look like success to a caller, but the preview has not started: forcing
  // skips the action whatever the sign of the status.
  EXPECT_EQ(0, e.info().previewing);
  EXPECT_EQ(0, e.engine->startPreview());

  EXPECT_EQ(KORSURTC_ERR_UNKNOWN_OPERATION, korsurtc_set_status("joinchannel", -1, 1));
  // The reason repeats the rejected name, so a misspelt operation in a test is easy to spot.
  EXPECT_NE(std::string::npos, std::string(korsurtc_last_error()).find("joinchannel"));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_set_status("joinChannel", -1, -2));
}

TEST_F(EngineTest, DeviceAndInterfaceKnobs) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  ASSERT_EQ(0, korsurtc_withhold_interface(korsu::rtc::MEDIA_ENGINE, 1));
  // Starts as a non-null pointer, so the null check below proves that the failing call wrote to
  // it.
  void* out = &e;
  EXPECT_EQ(KORSURTC_ERR_INTERFACE_UNAVAILABLE,
            e.engine->acquireInterface(korsu::rtc::MEDIA_ENGINE, &out));
  EXPECT_EQ(nullptr, out);
  ASSERT_EQ(
      0, e.engine->acquireInterface(korsu::rtc::AUDIO_DEVICE_CONTROL, &out));  // others still given
  auto* audio = static_cast<korsu::rtc::IAudioDeviceControl*>(out);

  ASSERT_EQ(0, korsurtc_set_status("getRecordingDevice", KORSURTC_ERR_NO_SUCH_DEVICE, 1));
  // Zero-filled, so the empty string after the forced call shows that no device id was written.
  char buffer[korsu::rtc::MAX_DEVICE_ID_LENGTH] = {};
  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_DEVICE, audio->getRecordingDevice(buffer));
  EXPECT_STREQ("", buffer);  // a forced call fills nothing
  // The playback query is untouched by a knob that names the recording one, and the next recording
  // query succeeds because the count of 1 is spent.
  EXPECT_EQ(0, audio->getPlaybackDevice(buffer));
  EXPECT_EQ(0, audio->getRecordingDevice(buffer));

  // For a method that returns a number, the forced status becomes that number: the first getCount
  // answers 7, the second the real 3.
  ASSERT_EQ(0, korsurtc_set_status("getCount", 7, 1));
  korsu::rtc::IDeviceList* list = audio->enumeratePlaybackDevices();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(7, list->getCount());
  EXPECT_EQ(3, list->getCount());
  list->release();
  audio->release();

  ASSERT_EQ(0, korsurtc_set_status("acquireInterface", 0, 1));  // 0 without acting: still null
  // Set to non-null again, since the earlier successful call left a released interface in it and
  // the check needs a visible change to null.
  out = &e;
  EXPECT_EQ(0, e.engine->acquireInterface(korsu::rtc::AUDIO_DEVICE_CONTROL, &out));
  EXPECT_EQ(nullptr, out);
  // Passing 0 gives the interface back. Registering the factory goes through MEDIA_ENGINE, so its
  // success confirms that.
  ASSERT_EQ(0, korsurtc_withhold_interface(korsu::rtc::MEDIA_ENGINE, 0));
  EXPECT_EQ(0, e.registerFactory());
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_withhold_interface(3, 1));
}

// Also serves the injected-frame test further down, which needs the same bound renderer and no
// other source of frames.
class CopyFailures : public EngineTest {
 protected:
  // An engine with a bound local renderer and no camera running: frames come only from the test.
  TestEngine& boundEngine() {
    // The checks here are EXPECT rather than ASSERT because a fatal assertion returns without a
    // value, which a function returning a reference cannot do.
    TestEngine& e = newEngine();
    EXPECT_EQ(0, e.initialize());
    EXPECT_EQ(0, e.registerFactory());
    RenderCanvas local{LOCAL_VIEW, 2, 0, 0};
    EXPECT_EQ(0, e.engine->setupLocalVideo(&local));
    // The renderer may appear only some time after setupLocalVideo returns. Without this wait, a
    // frame delivered straight away could find no renderer.
    EXPECT_EQ(0, korsurtc_wait_renderers(1, kWait));
    return e;
  }
  // Returns what korsurtc_deliver_frame reports, which for a frame that reached the renderer is
  // the renderer's own answer. The strides stay 0, which is accepted.
  static int deliver(const TestEngine& e) {
    korsurtc_frame_desc desc{};
    desc.width = 16;
    desc.height = 16;
    desc.fill = KORSURTC_FILL_SOLID;
    return korsurtc_deliver_frame(e.id, KORSURTC_STREAM_LOCAL, 0, &desc);
  }
};

TEST_F(CopyFailures, CopyFrameFailsForTheNextNCallsOrUntilCleared) {
  TestEngine& e = boundEngine();
  ASSERT_EQ(0, korsurtc_set_status("copyFrame", KORSURTC_ERR_FRAME_COPY_FAILED, 2));
  std::vector<int> results;
  // The knob acts on the copyFrame call that the renderer makes inside each delivery, so a count
  // of 2 spoils deliveries one and two and leaves three and four alone.
  for (int i = 0; i < 4; ++i) results.push_back(deliver(e));
  EXPECT_EQ((std::vector<int>{-1, -1, 0, 0}), results);  // the renderer's answers
  EXPECT_EQ(2, e.factory.renderers(LOCAL_VIEW).at(0).copyFailures);
  EXPECT_EQ(2, e.factory.frameCount(LOCAL_VIEW));

  ASSERT_EQ(0,
            korsurtc_set_status("copyFrame", KORSURTC_ERR_FRAME_COPY_FAILED, KORSURTC_PERSISTENT));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(-1, deliver(e));
  ASSERT_EQ(0, korsurtc_set_status("copyFrame", 0, KORSURTC_CLEAR));
  EXPECT_EQ(0, deliver(e));
  korsurtc_stream_stats stats{};
  ASSERT_EQ(0, korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_LOCAL, 0, &stats));
  // Four deliveries, then three, then one make 8. Refused frames are included in that number: 2
  // from the counted knob and 3 from the persistent one give the 5 below.
  EXPECT_EQ(8, stats.delivered);
  EXPECT_EQ(5, stats.refused);
  // Three copies succeeded, and the fixture's renderer has released them all by now.
  EXPECT_EQ(0, counts().copies);
}

// One injection and what the handler should record. Integers and strings travel in separate arrays
// and are merged into the handler's argument order, so {7, 12} with {"chan"} arrives as
// "chan,7,12".
struct Injected {
  const char* event;
  std::vector<int64_t> ints;
  std::vector<const char*> strings;
  const char* args;
};

TEST_F(EngineTest, EveryEventCanBeInjectedWithItsArguments) {
  // Some rows show conversions. In onAudioVolumeIndication the integers are a count, a total and
  // then two values per speaker; {3, 80} has no speaker values, so the handler gets a null array
  // with the count still 3. The flag 5 of onUserEnableVideo arrives as 1. Without a third integer,
  // onStreamMessage takes the string's own length, 5 for "hello"; with 2 it passes "he".
  const std::vector<Injected> cases = {
      {"onChannelJoined", {7, 12}, {"chan"}, "chan,7,12"},
      {"onChannelRejoined", {8, 1}, {"c2"}, "c2,8,1"},
      {"onWarning", {104}, {"warn text"}, "104,warn text"},
      {"onError", {17}, {"err"}, "17,err"},
      {"onAudioQuality", {5, 1, 2, 3}, {}, "5,1,2,3"},
      {"onAudioVolumeIndication", {2, 90, 11, 40, 12, 50}, {}, "array,2,90,11,40,12,50"},
      {"onAudioVolumeIndication", {3, 80}, {}, "null,3,80"},
      {"onLeaveChannel", {10, 20, 30, 2}, {}, "10,20,30,2"},
      {"onRtcStats", {1, 2, 3, 4}, {}, "1,2,3,4"},
      {"onAudioDeviceStateChanged", {1, 2}, {"dev"}, "dev,1,2"},
      {"onAudioMixingFinished", {}, {}, ""},
      {"onVideoDeviceStateChanged", {3, 4}, {"cam"}, "cam,3,4"},
      {"onNetworkQuality", {9, 1, 2}, {}, "9,1,2"},
      {"onLastmileQuality", {3}, {}, "3"},
      {"onFirstLocalVideoFrame", {640, 480, 5}, {}, "640,480,5"},
      {"onFirstRemoteVideoDecoded", {42, 320, 240, 0}, {}, "42,320,240,0"},
      {"onVideoSizeChanged", {42, 160, 120, 90}, {}, "42,160,120,90"},
      {"onFirstRemoteVideoFrame", {42, 320, 240, 7}, {}, "42,320,240,7"},
      {"onUserJoined", {42, 0}, {}, "42,0"},
      {"onUserOffline", {42, 1}, {}, "42,1"},
      {"onUserMuteAudio", {42, 1}, {}, "42,1"},
      {"onUserMuteVideo", {42, 0}, {}, "42,0"},
      {"onUserEnableVideo", {42, 5}, {}, "42,1"},
      {"onApiCallExecuted", {-2}, {"joinChannel"}, "joinChannel,-2"},
      {"onLocalVideoStats", {500, 30}, {}, "500,30"},
      {"onRemoteVideoStats", {42, 100, 320, 240, 800, 25}, {}, "42,100,320,240,800,25"},
      {"onCameraReady", {}, {}, ""},
      {"onVideoStopped", {}, {}, ""},
      {"onConnectionLost", {}, {}, ""},
      {"onConnectionInterrupted", {}, {}, ""},
      {"onRefreshRecordingServiceStatus", {2}, {}, "2"},
      {"onStreamMessage", {42, 3}, {"hello"}, "42,3,hello,5"},
      {"onStreamMessage", {42, 3, 2}, {"hello"}, "42,3,he,2"},
      {"onDataChannelError", {42, 3, -5, 1, 2}, {}, "42,3,-5,1,2"},
      {"onMediaEngineLoadSuccess", {}, {}, ""},
      {"onMediaEngineStartCallSuccess", {}, {}, ""},
      {"onRequestChannelKey", {}, {}, ""},
      {"onFirstLocalAudioFrame", {12}, {}, "12"},
      {"onFirstRemoteAudioFrame", {42, 13}, {}, "42,13"},
      {"onWarning", {1}, {nullptr}, "1,(null)"},  // a null string argument
      {"onUserJoined", {}, {}, "0,0"},            // missing values are 0 and ""
      {"onError", {}, {}, "0,"},
  };
  TestEngine& e = newEngine();
  // Before initialize the engine has no handler to call, because the handler is part of the
  // initialize context.
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED,
            korsurtc_inject_event(e.id, "onCameraReady", nullptr, 0, nullptr, 0));
  ASSERT_EQ(0, e.initialize());
  for (const Injected& c : cases) {
    ASSERT_EQ(0,
              korsurtc_inject_event(e.id, c.event, c.ints.data(), static_cast<int>(c.ints.size()),
                                    c.strings.data(), static_cast<int>(c.strings.size())))
        << c.event;
  }
  // Events are handed over on the engine's thread, so the record is complete only once that thread
  // is idle.
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  const std::vector<EventRecord> events = e.handler.events();
  // Fatal on purpose: the loop below indexes both vectors up to cases.size().
  ASSERT_EQ(cases.size(), events.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].event);
    EXPECT_EQ(cases[i].event, events[i].name);  // in the order injected
    EXPECT_EQ(cases[i].args, events[i].args);
    EXPECT_TRUE(events[i].onEngineThread);
  }
  // A bad name, a null name and a bad engine id are each refused at the call itself, the last with
  // its own error code.
  EXPECT_EQ(KORSURTC_ERR_UNKNOWN_EVENT,
            korsurtc_inject_event(e.id, "onNothing", nullptr, 0, nullptr, 0));
  EXPECT_EQ(KORSURTC_ERR_UNKNOWN_EVENT,
            korsurtc_inject_event(e.id, nullptr, nullptr, 0, nullptr, 0));
  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_ENGINE,
            korsurtc_inject_event(e.id + 100, "onCameraReady", nullptr, 0, nullptr, 0));
}

// Every row of the event list reaches the handler under its name, in the list's order: a row
// whose arguments no generic reader takes and that has no invoker of its own is unknown here.
TEST_F(EngineTest, EveryListedEventIsInjectedInTheListsOrder) {
// Expands each row of KORSURTC_EVENTS to its quoted name and a comma, which makes the list a brace
// initializer. The other three columns are ignored, and a new event is covered without editing
// this test.
#define ENGINETEST_EVENT_NAME(number, name, params, args) #name,
  const std::vector<std::string> listed = {KORSURTC_EVENTS(ENGINETEST_EVENT_NAME)};
#undef ENGINETEST_EVENT_NAME
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  for (const std::string& name : listed) {
    // No arguments are supplied, so each event must cope with missing values, which are filled in
    // as 0 and "".
    EXPECT_EQ(0, korsurtc_inject_event(e.id, name.c_str(), nullptr, 0, nullptr, 0)) << name;
  }
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  EXPECT_EQ(listed, e.handler.names());
}

// The handler is never told more than it is given: a count beyond its array, a value that does
// not fit its argument, or a length beyond its data is refused at injection, with a reason that
// names it, and nothing reaches the handler.
TEST_F(EngineTest, InjectedValuesTheEngineCannotPassAreRefused) {
  struct Refused {
    const char* event;
    std::vector<int64_t> ints;
    std::vector<const char*> strings;
    const char* named;  // in the reason
  };
  // The values sit just past a limit or far beyond it. 4294967295 fits an unsigned 32-bit count
  // but exceeds the cap of 1024 speakers, while 4294967296 does not fit at all, so the reason
  // names the integer instead. 2147483648 and -2147483649 lie one outside the signed range. 1 <<
  // 40 would become 0 if cut to 32 bits, so it must be refused rather than shortened.
  const std::vector<Refused> refused = {
      {"onAudioVolumeIndication", {4294967295, 0, 1, 1}, {}, "at most 1024 speakers"},
      {"onAudioVolumeIndication", {100000, 0, 1, 1}, {}, "at most 1024 speakers"},
      {"onAudioVolumeIndication", {1025, 0, 1, 1}, {}, "at most 1024 speakers"},
      {"onAudioVolumeIndication", {4294967296, 0}, {}, "ints[0] = 4294967296"},
      {"onAudioVolumeIndication", {-1, 0, 1, 1}, {}, "ints[0] = -1"},
      {"onAudioVolumeIndication", {1, 0, 1, -3}, {}, "ints[3] = -3"},
      {"onUserJoined", {4294967296}, {}, "ints[0] = 4294967296"},
      {"onUserJoined", {-1}, {}, "ints[0] = -1"},
      {"onWarning", {2147483648}, {"w"}, "ints[0] = 2147483648"},
      {"onFirstLocalVideoFrame", {640, -2147483649}, {}, "ints[1] = -2147483649"},
      {"onUserMuteAudio", {7, int64_t{1} << 40}, {}, "ints[1] = 1099511627776"},
      {"onStreamMessage", {1, 2, 100}, {"abc"}, "length 100"},
      {"onStreamMessage", {1, 2, 1}, {nullptr}, "length 1"},
  };
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.named);
    EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT,
              korsurtc_inject_event(e.id, c.event, c.ints.data(), static_cast<int>(c.ints.size()),
                                    c.strings.data(), static_cast<int>(c.strings.size())));
    // Copied at once, before another control call can replace the last error.
    const std::string reason = korsurtc_last_error();
    EXPECT_NE(std::string::npos, reason.find(c.event)) << reason;
    EXPECT_NE(std::string::npos, reason.find(c.named)) << reason;
  }
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  // Checked only after the engine is idle, since an event wrongly queued might otherwise arrive
  // after the check.
  EXPECT_TRUE(e.handler.events().empty());

  // At the edges, the values pass as given and the array is as long as the count.
  const std::vector<int64_t> most = {KORSURTC_MAX_SPEAKERS, -2147483648, 4294967295, 4294967295};
  ASSERT_EQ(0, korsurtc_inject_event(e.id, "onAudioVolumeIndication", most.data(), 4, nullptr, 0));
  const std::vector<int64_t> stream = {4294967295, 2147483647, 3};
  const char* data[] = {"abc"};
  ASSERT_EQ(0, korsurtc_inject_event(e.id, "onStreamMessage", stream.data(), 3, data, 1));
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  const std::vector<EventRecord> events = e.handler.events();
  ASSERT_EQ(2u, events.size());
  std::string expected = "array,1024,-2147483648,4294967295,4294967295";
  // Starts at 1 because the first speaker was given. The other 1023 must exist and read as 0,0, as
  // the handler goes through as many entries as the count promises.
  for (int i = 1; i < KORSURTC_MAX_SPEAKERS; ++i) expected += ",0,0";
  EXPECT_EQ(expected, events[0].args);
  EXPECT_EQ("4294967295,2147483647,abc,3", events[1].args);
}

TEST_F(CopyFailures, InjectedFramesCarryTheCallersPlanesStridesAndOrientation) {
  TestEngine& e = boundEngine();
  const int width = 16, height = 8;
  // Each stride exceeds its row of 16, 8 and 8 pixels, by 4, 4 and 2 bytes. All three differ, so a
  // mixed-up plane or stride shows.
  const int stride[3] = {20, 12, 10};
  std::vector<uint8_t> planes[3];
  for (int p = 0; p < 3; ++p) {
    // The two chroma planes have half the height and half the width of the first: 4 rows of 8
    // pixels here.
    const int rows = p == 0 ? height : height / 2;
    for (int i = 0; i < stride[p] * rows; ++i)
      planes[p].push_back(static_cast<uint8_t>(p * 60 + i));
  }
  korsurtc_frame_desc desc{};
  desc.width = width;
  desc.height = height;
  for (int p = 0; p < 3; ++p) {
    desc.stride[p] = stride[p];
    // The descriptor only points at the pixels, so the vectors must stay alive and unresized until
    // the delivery returns.
    desc.planes[p] = planes[p].data();
  }
  desc.rotation = 90;
  desc.mirrored = 1;
  desc.fill = KORSURTC_FILL_PLANES;
  ASSERT_EQ(0, korsurtc_deliver_frame(e.id, KORSURTC_STREAM_LOCAL, 0, &desc));

  const FrameRecord frame = e.factory.lastFrame(LOCAL_VIEW);
  EXPECT_EQ(width, frame.width);
  EXPECT_EQ(height, frame.height);
  EXPECT_EQ(90, frame.rotation);
  EXPECT_TRUE(frame.mirrored);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(stride[p], frame.stride[p]);
    const int columns = p == 0 ? width : width / 2;
    const int rows = p == 0 ? height : height / 2;
    std::vector<uint8_t> expected;
    // Keeps the visible pixels of each row and drops the rest. Row 1 of plane 0 is bytes 20 to 35;
    // bytes 36 to 39 are padding.
    for (int y = 0; y < rows; ++y) {
      expected.insert(expected.end(), planes[p].begin() + y * stride[p],
                      planes[p].begin() + y * stride[p] + columns);
    }
    EXPECT_EQ(expected, frame.planes[p]);
  }
  // The first plane has 20 - 16 = 4 spare bytes in each of 8 rows, 32 in all. They hold the pad
  // byte, not the caller's values, so a renderer that reads past the width meets a recognisable
  // pattern.
  EXPECT_EQ(std::vector<uint8_t>(4 * height, KORSURTC_PAD_BYTE), frame.padding);

  // The same descriptor is reused with its strides and plane pointers still set. Solid fill
  // ignores the pointers and paints each plane with its yuv value: 128 bytes of 81 in plane 0 and
  // 32 bytes of 240 in plane 2.
  desc.fill = KORSURTC_FILL_SOLID;
  desc.yuv[0] = 81;
  desc.yuv[1] = 90;
  desc.yuv[2] = 240;
  ASSERT_EQ(0, korsurtc_deliver_frame(e.id, KORSURTC_STREAM_LOCAL, 0, &desc));
  EXPECT_EQ(std::vector<uint8_t>(width * height, 81), e.factory.lastFrame(LOCAL_VIEW).planes[0]);
  EXPECT_EQ(std::vector<uint8_t>(width * height / 4, 240),
            e.factory.lastFrame(LOCAL_VIEW).planes[2]);

  EXPECT_EQ(KORSURTC_ERR_NO_RENDERER,
            korsurtc_deliver_frame(e.id, KORSURTC_STREAM_REMOTE, 5, &desc));
  desc.stride[0] = 15;  // narrower than the picture
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT,
            korsurtc_deliver_frame(e.id, KORSURTC_STREAM_LOCAL, 0, &desc));
  // Back to an accepted stride, so the next refusal comes from the unknown fill alone.
  desc.stride[0] = 0;
  desc.fill = 9;
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT,
            korsurtc_deliver_frame(e.id, KORSURTC_STREAM_LOCAL, 0, &desc));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_deliver_frame(e.id, 2, 0, &desc));
}

TEST_F(EngineTest, TheCallLogHoldsEveryPluginCallInOrderWithItsArguments) {
  TestEngine& e = newEngine();
  // Accounts for the first 11 lines of the log, from initialize to joinChannel.
  e.startCall("demo", "s3cret");
  void* out = nullptr;
  ASSERT_EQ(0, e.engine->acquireInterface(korsu::rtc::AUDIO_DEVICE_CONTROL, &out));
  auto* audio = static_cast<korsu::rtc::IAudioDeviceControl*>(out);
  ASSERT_EQ(0, audio->setRecordingDeviceVolume(255));
  // The quote, backslash and newline exercise the log's escaping, and the failure shows that
  // refused calls are logged too.
  EXPECT_NE(0, audio->setPlaybackDevice("a \"quoted\"\\id\n"));
  audio->release();
  const int id = e.id;
  e.release();

  const std::vector<std::string> expected = {
      "initialize({eventHandler=ptr, appId=\"wrenfeather-test\"})",
      "acquireInterface(4, ptr)",
      "media.registerVideoRenderFactory(ptr)",
      "media.release()",
      "enableVideo()",
      "setVideoProfile(20, false)",
      "setupLocalVideo({view=LOCAL_VIEW, renderMode=2, uid=0, reserved=0})",
      "startPreview()",
      "setEncryptionMode(\"aes-256-xts\")",
      "setEncryptionSecret(\"s3cret\")",
      "joinChannel(\"\", \"demo\", null, 0)",
      "acquireInterface(1, ptr)",
      "audio.setRecordingDeviceVolume(255)",
      "audio.setPlaybackDevice(\"a \\\"quoted\\\"\\\\id\\n\")",
      "audio.release()",
      "release(false)",
  };
  // Compared after the engine is released: the log belongs to the control interface and outlives
  // the engine.
  EXPECT_EQ(expected, logLines());
  for (int i = 0; i < korsurtc_log_count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(id, korsurtc_log_engine(i));
    int status = 99;
    // Matches the release lines of the media interface, the audio interface and the engine
    // (indices 3, 14 and 15). These carry no status, so korsurtc_log_status answers 0 for them and
    // 1 for the rest.
    const bool answersStatus = expected[i].find("release(") == std::string::npos;
    EXPECT_EQ(answersStatus ? 1 : 0, korsurtc_log_status(i, &status));
    if (answersStatus) {
      // Index 13 is the setPlaybackDevice call with the unknown device.
      EXPECT_EQ(i == 13 ? KORSURTC_ERR_NO_SUCH_DEVICE : 0, status);
    }
  }
  EXPECT_EQ(10, korsurtc_log_find("joinChannel(", 0));
  EXPECT_EQ(-1, korsurtc_log_find("joinChannel(", 11));
  // Two such calls are already logged, so this succeeds even with no time to wait; asking for a
  // third can only time out.
  EXPECT_EQ(0, korsurtc_wait_calls("acquireInterface(", 2, 0));
  EXPECT_EQ(KORSURTC_ERR_TIMED_OUT, korsurtc_wait_calls("acquireInterface(", 3, 10));
  EXPECT_LT(korsurtc_log_line(99, nullptr, 0), 0);

  std::string all;
  for (const std::string& line : expected) all += line + "\n";
  // One byte more than the text for the terminating zero, which the returned length leaves out.
  std::vector<char> text(all.size() + 1);
  EXPECT_EQ(static_cast<int>(all.size()),
            korsurtc_log_text(text.data(), static_cast<int>(text.size())));
  EXPECT_EQ(all, text.data());
  // Eight bytes hold seven characters and the terminator. The line is cut to fit, but its full
  // length is returned, so a caller can tell that it was shortened.
  char cut[8];
  EXPECT_EQ(static_cast<int>(expected[0].size()), korsurtc_log_line(0, cut, sizeof cut));
  EXPECT_STREQ("initial", cut);
  korsurtc_log_clear();
  EXPECT_EQ(0, korsurtc_log_count());
}

TEST_F(EngineTest, SizeObserversRecordWhatRenderersTellThem) {
  TestEngine& e = newEngine();
  e.startCall("sizes");
  korsurtc_user_desc user{};
  unsigned uid = 0;
  ASSERT_EQ(0, korsurtc_add_user("sizes", &user, &uid));
  // Both renderers must have appeared before at(0) below, which throws when there is none.
  ASSERT_TRUE(e.factory.waitRendererFrames(REMOTE_VIEW, 0, 1, kWait));
  ASSERT_TRUE(e.factory.waitRendererFrames(LOCAL_VIEW, 0, 1, kWait));
  korsu::media::IVideoSizeObserver* local = e.factory.renderers(LOCAL_VIEW).at(0).sizeObserver;
  korsu::media::IVideoSizeObserver* remote = e.factory.renderers(REMOTE_VIEW).at(0).sizeObserver;
  ASSERT_NE(nullptr, local);
  ASSERT_NE(nullptr, remote);
  // Each renderer gets its own observer; that is how a record knows its stream and user, as
  // sizeChanged passes only a width and height.
  EXPECT_NE(local, remote);
  local->sizeChanged(640, 240);
  remote->sizeChanged(320, 120);
  e.release();
  local->sizeChanged(0, 0);  // still safe: the plugin may hold the context longer than the engine

  // Two calls before the release and one after it: the late call is still recorded.
  ASSERT_EQ(3, korsurtc_size_change_count());
  korsurtc_size_change change{};
  ASSERT_EQ(0, korsurtc_size_change_get(0, &change));
  EXPECT_EQ(e.id, change.engine);
  EXPECT_EQ(KORSURTC_STREAM_LOCAL, change.stream);
  EXPECT_EQ(0u, change.uid);
  EXPECT_EQ(640, change.width);
  EXPECT_EQ(240, change.height);
  ASSERT_EQ(0, korsurtc_size_change_get(1, &change));
  EXPECT_EQ(KORSURTC_STREAM_REMOTE, change.stream);
  EXPECT_EQ(uid, change.uid);
  EXPECT_EQ(320, change.width);
  EXPECT_LT(korsurtc_size_change_get(3, &change), 0);
  EXPECT_GE(korsurtc_log_find("sizeObserver.sizeChanged(640, 240)", 0), 0);
}

// A renderer that keeps every copy it makes, to look at copies and their counts.
class KeepingRenderer final : public IExternalVideoRender {
 public:
  explicit KeepingRenderer(std::vector<IVideoFrame*>* copies) : copies_(copies) {}
  // The factory creates renderers with new, so each deletes itself here. Copies are left alone,
  // because the factory's list holds them.
  void release() override { delete this; }
  int attach() override { return 0; }
  // The frame is only lent for the duration of the call, so a renderer that wants to keep the
  // picture must copy it. The copy's status becomes the delivery's answer.
  int deliverFrame(IVideoFrame* frame, int, bool) override {
    IVideoFrame* copy = nullptr;
    const int status = frame->copyFrame(&copy);
    if (status == 0) copies_->push_back(copy);
    return status;
  }

 private:
  // Not owned: it points into the factory, which must outlive its renderers.
  std::vector<IVideoFrame*>* copies_;
};

class KeepingFactory final : public korsu::media::IExternalVideoRenderFactory {
 public:
  IExternalVideoRender* createRenderInstance(const korsu::media::VideoRenderContext&) override {
    return new KeepingRenderer(&copies);
  }
  // Whoever uses the factory must release each entry; nothing here does so on destruction.
  std::vector<IVideoFrame*> copies;  // touched by the event thread only during deliveries
};

TEST_F(EngineTest, CopiesAreIndependentAndCountedUntilReleased) {
  KeepingFactory factory;
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  void* media = nullptr;
  ASSERT_EQ(0, e.engine->acquireInterface(korsu::rtc::MEDIA_ENGINE, &media));
  ASSERT_EQ(0,
            static_cast<korsu::media::IMediaEngine*>(media)->registerVideoRenderFactory(&factory));
  // The registration outlasts this reference, so the interface can be released before any renderer
  // is created.
  static_cast<korsu::media::IMediaEngine*>(media)->release();
  RenderCanvas local{LOCAL_VIEW, 2, 0, 0};
  ASSERT_EQ(0, e.engine->setupLocalVideo(&local));
  ASSERT_EQ(0, korsurtc_wait_renderers(1, kWait));

  korsurtc_frame_desc desc{};
  desc.width = 18;
  desc.height = 10;
  // Only the first plane's stride is set, 24 for a width of 18, to check that copies keep it
  // instead of packing the rows.
  desc.stride[0] = 24;
  desc.fill = KORSURTC_FILL_SOLID;
  desc.yuv[0] = 50;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(0, korsurtc_deliver_frame(e.id, KORSURTC_STREAM_LOCAL, 0, &desc));
  EXPECT_EQ(3, counts().copies);
  EXPECT_EQ(3, counts().frames);  // the lent frames are gone, the copies live

  IVideoFrame* first = factory.copies.at(0);
  IVideoFrame* copyOfCopy = nullptr;
  ASSERT_EQ(0, first->copyFrame(&copyOfCopy));
  EXPECT_EQ(4, counts().copies);
  EXPECT_NE(first->buffer(0), copyOfCopy->buffer(0));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(first->stride(p), copyOfCopy->stride(p));
  EXPECT_EQ(24, copyOfCopy->stride(0));
  // Stride times height, 240 bytes, so the padding is part of the allocation.
  EXPECT_EQ(24 * 10, copyOfCopy->allocatedSize(0));
  // Writing to the second copy while the first keeps its 50 proves that they share no pixels.
  copyOfCopy->buffer(0)[0] = 99;
  EXPECT_EQ(50, first->buffer(0)[0]);
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, first->copyFrame(nullptr));
  // Balances the extra copy, leaving the three in the factory's list for the counts below.
  copyOfCopy->release();
  e.release();  // copies outlive the engine
  EXPECT_EQ(3, counts().copies);
  for (IVideoFrame* copy : factory.copies) copy->release();
  EXPECT_EQ(0, counts().copies);
  EXPECT_EQ(0, counts().frames);
}

TEST_F(EngineTest, EnginesAreFoundByIdAndTheLatestByZero) {
  korsurtc_engine_info info{};
  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_ENGINE, korsurtc_engine_info_get(KORSURTC_LATEST_ENGINE, &info));
  TestEngine& a = newEngine();
  TestEngine& b = newEngine();
  EXPECT_EQ(1, a.id);
  EXPECT_EQ(2, b.id);
  EXPECT_EQ(2, korsurtc_engine_count());
  // korsurtc_engine_id takes a position among the living engines, starting at 0, whereas the other
  // calls take the id itself.
  EXPECT_EQ(1, korsurtc_engine_id(0));
  EXPECT_EQ(2, korsurtc_engine_id(1));
  EXPECT_LT(korsurtc_engine_id(2), 0);
  ASSERT_EQ(0, korsurtc_engine_info_get(KORSURTC_LATEST_ENGINE, &info));
  EXPECT_EQ(2, info.id);
  b.release();
  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_ENGINE, korsurtc_engine_info_get(2, &info));
  // An address that belongs to no engine gives a negative answer.
  EXPECT_LT(korsurtc_engine_id_of(&info), 0);
  // With engine 2 gone, the latest is the newest one still alive, engine 1.
  ASSERT_EQ(0, korsurtc_engine_info_get(KORSURTC_LATEST_ENGINE, &info));
  EXPECT_EQ(1, info.id);
  korsurtc_reset();  // an engine is alive: ids go on
  TestEngine& c = newEngine();
  // 3 rather than 1 or 2: a reset must not hand out an id again while an older engine may still be
  // addressed by its own.
  EXPECT_EQ(3, c.id);
  a.release();
  c.release();
  korsurtc_reset();  // none alive: ids restart
  EXPECT_EQ(1, newEngine().id);
}

}  // namespace
}  // namespace enginetest
