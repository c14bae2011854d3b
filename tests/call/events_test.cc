// Engine events as the page's developer sees them: each handled event's lines and levels, the
// silent defaults, the verbose switch, and the remote video binding.
#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

// One event to inject and the console lines it must write, in order. The ints and strings go to
// Inject as they stand, so their order is the one the injection uses for that event. A string may
// be null.
struct EventCase {
  const char* event;
  std::vector<int64_t> ints;
  std::vector<const char*> strings;
  std::vector<Line> lines;
};

// Every handled event once (some twice, for the cases their arguments make), injected through
// the engine in interface order.
const std::vector<EventCase>& HandledEvents() {
  // Built on the first call and shared by the tests that walk it. Texts are compared character for
  // character, spelling included. In the first onAudioVolumeIndication row, 2 is the count and 99
  // the total, followed by the uid and volume pairs (11, 100) and (4294967295, 200). That last uid
  // is the largest unsigned 32-bit value and would print as -1 if treated as signed. The second
  // onWarning row passes a null text, which is written as "(null)".
  static const std::vector<EventCase> cases = {
      {"onChannelJoined", {4001, 12}, {"lobby"}, {Verbose("Channel (lobby) joined. uid (4001)")}},
      {"onChannelRejoined",
       {4001, 12},
       {"lobby"},
       {Verbose("Channel (lobby) rejoined. uid (4001)")}},
      {"onWarning", {104, 0}, {"lookup slow"}, {Warning("Warning occured: 104, lookup slow")}},
      {"onWarning", {-7}, {nullptr}, {Warning("Warning occured: -7, (null)")}},
      {"onError", {17, 0}, {"join refused"}, {Error("Error occured: 17, join refused")}},
      {"onAudioVolumeIndication",
       {2, 99, 11, 100, 4294967295, 200},
       {},
       {Verbose("EngineInstance::onAudioVolumeIndication() called."),
        Verbose("AudioVolumeInfo: uid: (11). volume: (100)."),
        Verbose("AudioVolumeInfo: uid: (4294967295). volume: (200)."),
        Verbose("TotalVolume: (99).")}},
      // No element given: a null array writes no element line.
      {"onAudioVolumeIndication",
       {3, -5},
       {},
       {Verbose("EngineInstance::onAudioVolumeIndication() called."),
        Verbose("TotalVolume: (-5).")}},
      // A count of 0 with an array: no element line either.
      {"onAudioVolumeIndication",
       {0, 7, 11, 100},
       {},
       {Verbose("EngineInstance::onAudioVolumeIndication() called."),
        Verbose("TotalVolume: (7).")}},
      {"onLeaveChannel", {30, 1000, 2000, 2}, {}, {Verbose("RtcEngine::onLeaveChannel() called.")}},
      {"onAudioDeviceStateChanged",
       {1, 2},
       {"{mic-1}"},
       {Verbose("EngineInstance::onAudioDeviceStateChanged() called."),
        Verbose("deviceId: ({mic-1}). devictType: (1). deviceState: (2).")}},
      {"onAudioMixingFinished",
       {},
       {},
       {Verbose("EngineInstance::onAudioMixingFinished() called.")}},
      {"onVideoDeviceStateChanged",
       {3, -1},
       {"usb#cam"},
       {Verbose("EngineInstance::onVideoDeviceStateChanged() called."),
        Verbose("deviceId: (usb#cam). devictType: (3). deviceState: (-1).")}},
      {"onFirstLocalVideoFrame",
       {640, 480, 33},
       {},
       {Verbose("EngineInstance::onFirstLocalVideoFrame() called."),
        Verbose("width: (640). height: (480).")}},
      {"onFirstRemoteVideoDecoded",
       {42, 320, 240, 5},
       {},
       {Verbose("EngineInstance::onFirstRemoteVideoDecoded() called."),
        Verbose("uid: (42). width: (320). height: (240).")}},
      {"onVideoSizeChanged",
       {42, 176, 144, 90},
       {},
       {Verbose("EngineInstance::onVideoSizeChanged() called."),
        Verbose("uid: (42). width: (176). height: (144).")}},
      {"onFirstRemoteVideoFrame",
       {42, 320, 240, 8},
       {},
       {Verbose("EngineInstance::onFirstRemoteVideoFrame() called."),
        Verbose("uid: (42). width: (320). height: (240).")}},
      {"onUserJoined", {42, 0}, {}, {Verbose("User joined: (42).")}},
      {"onUserOffline", {42, 1}, {}, {Verbose("User offline: (42).")}},
      {"onUserMuteAudio",
       {42, 1},
       {},
       {Verbose("EngineInstance::onUserMuteAudio() called. user: (42). flag: (1).")}},
      {"onUserMuteAudio",
       {42, 0},
       {},
       {Verbose("EngineInstance::onUserMuteAudio() called. user: (42). flag: (0).")}},
      {"onUserMuteVideo",
       {43, 1},
       {},
       {Verbose("EngineInstance::onUserMuteVideo() called. user: (43). flag: (1).")}},
      {"onUserEnableVideo",
       {44, 0},
       {},
       {Verbose("EngineInstance::onUserEnableVideo() called. user: (44). flag: (0).")}},
      {"onCameraReady", {}, {}, {Verbose("EngineInstance::onCameraReady() called.")}},
      {"onVideoStopped", {}, {}, {Verbose("EngineInstance::onVideoStopped() called.")}},
      {"onConnectionLost", {}, {}, {Warning("Connection Lost.")}},
      {"onConnectionInterrupted", {}, {}, {Warning("Connection Interrupted.")}},
      {"onRefreshRecordingServiceStatus",
       {3},
       {},
       {Verbose("EngineInstance::onRefreshRecordingServiceStatus() called: (3)")}},
      {"onDataChannelError", {42, 3, -42, 9, 8}, {}, {Error("Data Channel Error: -42.")}},
      {"onMediaEngineLoadSuccess",
       {},
       {},
       {Verbose("EngineInstance::onMediaEngineLoadSuccess() called.")}},
      {"onMediaEngineStartCallSuccess",
       {},
       {},
       {Verbose("EngineInstance::onMediaEngineStartCallSuccess() called.")}},
      {"onRequestChannelKey", {}, {}, {Verbose("EngineInstance::onRequestChannelKey() called.")}},
      {"onFirstLocalAudioFrame",
       {20},
       {},
       {Verbose("EngineInstance::onFirstLocalAudioFrame() called.")}},
      {"onFirstRemoteAudioFrame",
       {45, 20},
       {},
       {Verbose("EngineInstance::onFirstRemoteAudioFrame() from (45)")}},
  };
  return cases;
}

TEST_F(CallTest, HandledEventsWriteTheirLines) {
  // Verbose logging is on, and the quiet start keeps start-up events from adding lines between the
  // injected ones.
  StartQuiet("on");
  for (const EventCase& c : HandledEvents()) {
    SCOPED_TRACE(c.event);
    // Cleared for each row, so the comparison covers this event alone and an unexpected additional
    // line fails the right row.
    host_->ClearConsoleEntries();
    Inject(c.event, c.ints, c.strings);
    // The main loop is not run after Inject, so the lines have to be written by the time the
    // engine's event thread is idle.
    EXPECT_EQ(Console(), c.lines);
  }
}

TEST_F(CallTest, DefaultEventsWriteNothing) {
  StartQuiet("on");
  // The last field stays empty and is not read; one check after the loop covers all rows. The -2
  // given to onApiCallExecuted shows that a failure code there writes no error line.
  const EventCase defaults[] = {
      {"onAudioQuality", {42, 3, 120, 2}, {}, {}},
      {"onRtcStats", {10, 1000, 2000, 2}, {}, {}},
      {"onNetworkQuality", {42, 1, 2}, {}, {}},
      {"onLastmileQuality", {3}, {}, {}},
      {"onApiCallExecuted", {-2}, {"setVideoProfile"}, {}},
      {"onLocalVideoStats", {800, 30}, {}, {}},
      {"onRemoteVideoStats", {42, 100, 320, 240, 500, 30}, {}, {}},
      {"onStreamMessage", {42, 1}, {"hello"}, {}},
  };
  // Taken after start-up, so the second check below proves that these events cause no engine calls
  // either.
  const size_t mark = static_cast<size_t>(korsurtc_log_count());
  for (const EventCase& c : defaults) {
    Inject(c.event, c.ints, c.strings);
  }
  EXPECT_EQ(Console(), std::vector<Line>());
  EXPECT_EQ(EngineCallsFrom(mark), std::vector<std::string>());
}

// With verbose logging off only the warning and error lines remain, failed binding included.
TEST_F(CallTest, VerboseOffKeepsOnlyWarningsAndErrors) {
  // The console is not cleared inside the loop: expected grows along with it, so the order across
  // events is checked too.
  StartQuiet("off");
  std::vector<Line> expected;
  for (const EventCase& c : HandledEvents()) {
    // Wrapped in a std::string to compare the text; comparing two char pointers would compare
    // addresses.
    if (std::string(c.event) == "onFirstRemoteVideoDecoded") {
      // Armed right before the event that binds the video and for one call only, so it hits this
      // binding.
      ASSERT_EQ(korsurtc_set_status("setupRemoteVideo", -5, 1), 0);
      const std::vector<Line> failed = StatusLines("engine_->setupRemoteVideo(canvas)", -5);
      // The row's own lines are all verbose and get filtered out below, so the two status lines
      // are all that this event adds.
      expected.insert(expected.end(), failed.begin(), failed.end());
    }
    Inject(c.event, c.ints, c.strings);
    for (const Line& line : c.lines) {
      if (line.level != PP_LOGLEVEL_LOG) {
        expected.push_back(line);
      }
    }
  }
  // Eight lines in total: two warnings and one error, the two status lines, two connection
  // warnings and the data channel error.
  EXPECT_EQ(Console(), expected);
}

// A decoded remote video is bound to the remote view, listed user or not; a failed binding
// writes its two error lines and nothing else happens.
TEST_F(CallTest, DecodedRemoteVideoIsBoundToTheRemoteView) {
  StartQuiet("on");
  // No onUserJoined comes first, so neither uid has been announced when its video is decoded.
  Inject("onFirstRemoteVideoDecoded", {42, 320, 240, 0});
  Inject("onFirstRemoteVideoDecoded", {43, 320, 240, 0});
  std::vector<std::string> bindings;
  // Reads the whole log and not just the part after a mark, so a remote binding made during
  // start-up would fail the comparison as well.
  for (const std::string& call : EngineCalls()) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (call.rfind("setupRemoteVideo(", 0) == 0) {
      bindings.push_back(call);
    }
  }
  // Each event binds its own uid to the same view: the second one is neither skipped nor merged
  // with the first.
  EXPECT_EQ(bindings, (std::vector<std::string>{
                          "setupRemoteVideo(" + Canvas("REMOTE_VIEW", 42) + ")",
                          "setupRemoteVideo(" + Canvas("REMOTE_VIEW", 43) + ")",
                      }));

  host_->ClearConsoleEntries();
  // Set after the two successful bindings, because the forced status is used up by the next call.
  ASSERT_EQ(korsurtc_set_status("setupRemoteVideo", -4, 1), 0);
  const size_t mark = static_cast<size_t>(korsurtc_log_count());
  Inject("onFirstRemoteVideoDecoded", {44, 160, 120, 0});
  // The event's own lines come first and the status lines are appended after them, so the order
  // shows that the binding is tried after the event is logged.
  std::vector<Line> expected = {Verbose("EngineInstance::onFirstRemoteVideoDecoded() called."),
                                Verbose("uid: (44). width: (160). height: (120).")};
  const std::vector<Line> failed = StatusLines("engine_->setupRemoteVideo(canvas)", -4);
  expected.insert(expected.end(), failed.begin(), failed.end());
  EXPECT_EQ(Console(), expected);
  // Exactly one call after the mark: a failed binding is neither retried nor followed by another
  // engine call.
  EXPECT_EQ(EngineCallsFrom(mark),
            std::vector<std::string>{"setupRemoteVideo(" + Canvas("REMOTE_VIEW", 44) + ")"});
}

}  // namespace
}  // namespace calltest
