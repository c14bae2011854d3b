// Channels: engines and simulated users that share a channel see each other's joins, video
// and departures; encryption separates them.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine_fixture.h"

namespace enginetest {
namespace {

// Returns the three bytes as a vector so that EXPECT_EQ compares them by value against
// backgroundOf().
std::vector<uint8_t> patternYuv(int patternId) {
  unsigned char yuv[3];
  korsurtc_pattern_yuv(patternId, yuv);
  return {yuv[0], yuv[1], yuv[2]};
}

std::vector<uint8_t> backgroundOf(const FrameRecord& frame) {
  return {frame.background[0], frame.background[1], frame.background[2]};
}

// Position of the first event named `name` with these args, or -1.
int indexOf(const std::vector<EventRecord>& events, const std::string& name,
            const std::string& args) {
  // Name and args must both match exactly, so a test has to spell out the whole comma-separated
  // argument text, as in "room,<uid>,0".
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].name == name && events[i].args == args) return static_cast<int>(i);
  }
  // Since -1 sorts before every real position, an order check needs its first event proved present
  // before the others are compared with it.
  return -1;
}

TEST_F(EngineTest, TwoEnginesInOneChannelExchangeEventsAndFrames) {
  TestEngine& a = newEngine();
  TestEngine& b = newEngine();
  a.startCall("room");
  b.startCall("room");
  const unsigned uidA = a.info().uid;
  const unsigned uidB = b.info().uid;
  ASSERT_NE(uidA, uidB);
  // Both sides must have received remote frames before the pictures, sizes and events below are
  // read.
  ASSERT_TRUE(a.factory.waitFrames(REMOTE_VIEW, 3, kWait));
  ASSERT_TRUE(b.factory.waitFrames(REMOTE_VIEW, 3, kWait));

  // Each one's camera is the other's remote video; the pictures tell them apart.
  EXPECT_EQ(patternYuv(1), backgroundOf(a.factory.lastFrame(LOCAL_VIEW)));
  EXPECT_EQ(patternYuv(2), backgroundOf(a.factory.lastFrame(REMOTE_VIEW)));
  EXPECT_EQ(patternYuv(2), backgroundOf(b.factory.lastFrame(LOCAL_VIEW)));
  EXPECT_EQ(patternYuv(1), backgroundOf(b.factory.lastFrame(REMOTE_VIEW)));
  EXPECT_EQ(64, a.factory.lastFrame(REMOTE_VIEW).width);
  EXPECT_EQ(48, a.factory.lastFrame(REMOTE_VIEW).height);

  // Joined, then the other user, then its video, in that order.
  const std::vector<EventRecord> events = a.handler.events();
  const int joined = indexOf(events, "onChannelJoined", "room," + std::to_string(uidA) + ",0");
  const int user = indexOf(events, "onUserJoined", std::to_string(uidB) + ",0");
  const int decoded =
      indexOf(events, "onFirstRemoteVideoDecoded", std::to_string(uidB) + ",64,48,0");
  const int first = indexOf(events, "onFirstRemoteVideoFrame", std::to_string(uidB) + ",64,48,0");
  // With joined known to be at least 0, each step of the rising chain below also proves that its
  // later event was found.
  ASSERT_GE(joined, 0);
  EXPECT_LT(joined, user);
  EXPECT_LT(user, decoded);
  EXPECT_LT(decoded, first);
  // Exactly one binding was made by the handler, and it succeeded; the single remote renderer
  // below agrees with that.
  EXPECT_EQ(std::vector<int>{0}, a.handler.bindStatuses());
  const std::vector<RendererRecord> remote = a.factory.renderers(REMOTE_VIEW);
  ASSERT_EQ(1u, remote.size());

  ASSERT_EQ(0, b.engine->leaveChannel());
  ASSERT_TRUE(b.handler.waitFor("onLeaveChannel"));
  // Leaving is reported to both sides. The wait on a's handler is what makes it valid to read a's
  // last event and its remote user count next.
  ASSERT_TRUE(a.handler.waitFor("onUserOffline"));
  EXPECT_EQ(std::to_string(uidB) + ",0", a.handler.events().back().args);
  EXPECT_EQ(0, a.info().remoteUsers);
  EXPECT_EQ(1, a.info().remoteBound);  // the binding stays until the plugin undoes it
}

// A user who leaves and returns under the same uid counts as new: it is announced and decoded a
// second time, and its binding is replaced, not added to.
TEST_F(EngineTest, ARejoiningUserIsAnnouncedAndDecodedAfresh) {
  TestEngine& a = newEngine();
  TestEngine& b = newEngine();
  a.startCall("again");
  b.startCall("again");
  ASSERT_TRUE(a.handler.waitFor("onFirstRemoteVideoDecoded"));
  const unsigned uidB = b.info().uid;
  ASSERT_EQ(0, b.engine->leaveChannel());
  ASSERT_TRUE(a.handler.waitFor("onUserOffline"));
  // The old uid is passed explicitly, because 0 would ask for an assigned one and the rebinding of
  // the same uid would no longer be tested.
  ASSERT_EQ(0, b.engine->joinChannel("", "again", nullptr, uidB));  // the same user again
  // The 2 waits for the second occurrence; the first was already recorded before b left.
  ASSERT_TRUE(a.handler.waitFor("onFirstRemoteVideoDecoded", 2));
  EXPECT_EQ(2, a.handler.count("onUserJoined"));
  // The second binding of the uid gave the first renderer back and took a new one.
  ASSERT_TRUE(a.factory.waitRendererFrames(REMOTE_VIEW, 1, 1, kWait));
  EXPECT_TRUE(a.factory.renderers(REMOTE_VIEW).at(0).released);
  EXPECT_EQ(1, a.info().remoteBound);
}

// Mode and secret must both match. The rows differ from the engine in the mode alone, the secret
// alone and both, and the last one matches fully.
TEST_F(EngineTest, OnlyUsersWithTheSameEncryptionSeeEachOther) {
  TestEngine& e = newEngine();
  e.startCall("secure", "s3cret");  // aes-256-xts
  struct Case {
    const char* mode;
    const char* secret;
    bool sees;
  } cases[] = {
      {"aes-128-xts", "s3cret", false},
      {"aes-256-xts", "other", false},
      {nullptr, nullptr, false},
      {"aes-256-xts", "s3cret", true},  // last: its arrival shows the others were not announced
  };
  // Kept in row order, so uids[i] belongs to cases[i] and uids[2] is the user without encryption.
  std::vector<unsigned> uids;
  for (const Case& c : cases) {
    korsurtc_user_desc user{};
    user.encryptionMode = c.mode;
    user.encryptionSecret = c.secret;
    unsigned uid = 0;
    ASSERT_EQ(0, korsurtc_add_user("secure", &user, &uid));
    uids.push_back(uid);
  }
  // Only the matching user can supply remote frames here. It was added last, so its frames mark
  // the point at which the absence of the earlier users can be judged.
  ASSERT_TRUE(e.factory.waitFrames(REMOTE_VIEW, 2, kWait));
  for (size_t i = 0; i < uids.size(); ++i) {
    SCOPED_TRACE(i);
    const bool announced =
        indexOf(e.handler.events(), "onUserJoined", std::to_string(uids[i]) + ",0") >= 0;
    EXPECT_EQ(cases[i].sees, announced);
  }
  EXPECT_EQ(1, e.info().remoteUsers);

  // Plain engines and users see each other, and not the encrypted engine.
  TestEngine& plain = newEngine();
  plain.startCall("secure");
  ASSERT_TRUE(plain.handler.waitFor("onUserJoined"));
  // Waiting until the engine is idle lets any further announcement arrive first, so the count of
  // one that follows is final.
  ASSERT_EQ(0, korsurtc_wait_idle(plain.id, kWait));
  EXPECT_EQ(1, plain.handler.count("onUserJoined"));
  // If the event were missing, indexOf would give -1, which becomes a huge index, and at() would
  // throw and fail the test.
  EXPECT_EQ(std::to_string(uids[2]) + ",0",
            plain.handler.events()
                .at(indexOf(plain.handler.events(), "onUserJoined", std::to_string(uids[2]) + ",0"))
                .args);
}

// One stream to simulate. pad holds the extra bytes per row of each of the three planes, and what
// becomes the test's name, so it must be unique and made of letters, digits or underscores.
struct UserVideo {
  const char* what;
  int width, height;
  int pad[3];
  int rotation;
  int mirrored;
  int patternId;
};

class SimulatedUserVideo : public EngineTest, public ::testing::WithParamInterface<UserVideo> {};

TEST_P(SimulatedUserVideo, ReachesTheRemoteRendererAsSent) {
  const UserVideo& v = GetParam();
  TestEngine& e = newEngine();
  e.startCall("sim");
  korsurtc_user_desc user{};
  user.video.width = v.width;
  user.video.height = v.height;
  for (int p = 0; p < 3; ++p) user.video.pad[p] = v.pad[p];
  user.video.rotation = v.rotation;
  user.video.mirrored = v.mirrored;
  user.video.patternId = v.patternId;
  user.video.frameIntervalUs = 2000;
  unsigned uid = 0;
  ASSERT_EQ(0, korsurtc_add_user("sim", &user, &uid));
  // The wait names this user's stream, so the frame read below is one that this user sent.
  ASSERT_EQ(0, korsurtc_wait_frames(e.id, KORSURTC_STREAM_REMOTE, uid, 3, kWait));
  ASSERT_TRUE(e.handler.waitFor("onFirstRemoteVideoDecoded"));
  EXPECT_EQ(indexOf(e.handler.events(), "onFirstRemoteVideoDecoded",
                    std::to_string(uid) + "," + std::to_string(v.width) + "," +
                        std::to_string(v.height) + ",0") >= 0,
            true);

  const FrameRecord frame = e.factory.lastFrame(REMOTE_VIEW);
  EXPECT_EQ(v.width, frame.width);
  EXPECT_EQ(v.height, frame.height);
  // A stride is the plane's row width plus its padding, and the two chroma planes have half the
  // width, rounded down. For 66 wide with pads 3, 5 and 7 that gives 69, 38 and 40; for 33 wide
  // with 1, 0 and 2 it gives 34, 16 and 18.
  EXPECT_EQ(v.width + v.pad[0], frame.stride[0]);
  EXPECT_EQ(v.width / 2 + v.pad[1], frame.stride[1]);
  EXPECT_EQ(v.width / 2 + v.pad[2], frame.stride[2]);
  // The rotation must arrive as it was sent, without being normalised: -90 stays -90 and does not
  // become 270.
  EXPECT_EQ(v.rotation, frame.rotation);
  EXPECT_EQ(v.mirrored != 0, frame.mirrored);
  // The background is compared only from 16x16 up, which leaves out just the 2x2 row; 33x17 is
  // still checked.
  if (v.width >= 16 && v.height >= 16) {
    EXPECT_EQ(patternYuv(v.patternId), backgroundOf(frame));
  }
  // Only the first plane's padding is recorded: 3 bytes on each of 50 rows makes 150. The size
  // check matters because all_of is also true for an empty range.
  EXPECT_EQ(static_cast<size_t>(v.pad[0]) * v.height, frame.padding.size());
  EXPECT_TRUE(std::all_of(frame.padding.begin(), frame.padding.end(),
                          [](uint8_t b) { return b == KORSURTC_PAD_BYTE; }));

  // The engine's own statistics must agree with what the renderer saw, and one renderer must have
  // served the whole stream.
  korsurtc_stream_stats stats{};
  ASSERT_EQ(0, korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_REMOTE, uid, &stats));
  EXPECT_EQ(v.width, stats.lastWidth);
  EXPECT_EQ(v.rotation, stats.lastRotation);
  EXPECT_EQ(1, stats.renderersCreated);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SimulatedUserVideo,
    ::testing::Values(UserVideo{"Packed", 320, 240, {0, 0, 0}, 0, 0, 6},
                      UserVideo{"PaddedRotatedMirrored", 66, 50, {3, 5, 7}, 90, 1, 3},
                      UserVideo{"OddSizePortrait", 33, 17, {1, 0, 2}, 270, 0, 8},
                      UserVideo{"UpsideDown", 64, 48, {16, 8, 8}, 180, 1, 7},
                      UserVideo{"Tiny", 2, 2, {0, 0, 0}, -90, 0, 5}),
    [](const ::testing::TestParamInfo<UserVideo>& param) { return std::string(param.param.what); });

TEST_F(EngineTest, SimulatedUsersJoinAndLeaveAtTheirTimes) {
  TestEngine& e = newEngine();
  e.startCall("timed");
  korsurtc_user_desc late{};
  late.joinAfterMs = 150;  // long enough to look before it joins, even on a loaded machine
  // This is shorter than the join delay, so it has to count from the join for the join to come
  // before the departure.
  late.leaveAfterMs = 20;
  unsigned lateUid = 0;
  ASSERT_EQ(0, korsurtc_add_user("timed", &late, &lateUid));
  // A user that exists but is not in the channel gives 0, before joining and after leaving alike.
  // Once removed, it gives KORSURTC_ERR_NO_SUCH_USER instead.
  EXPECT_EQ(0, korsurtc_user_in_channel(lateUid));  // not yet

  korsurtc_user_desc silent{};
  silent.noVideo = 1;
  unsigned silentUid = 0;
  ASSERT_EQ(0, korsurtc_add_user("timed", &silent, &silentUid));
  EXPECT_EQ(1, korsurtc_user_in_channel(silentUid));

  // The first departure can only be the late user's, because the silent one stays until it is
  // removed below; that removal then produces the second.
  ASSERT_TRUE(e.handler.waitFor("onUserOffline"));
  const std::vector<EventRecord> events = e.handler.events();
  const std::string lateArgs = std::to_string(lateUid) + ",0";
  EXPECT_LT(indexOf(events, "onUserJoined", lateArgs), indexOf(events, "onUserOffline", lateArgs));
  EXPECT_EQ(0, korsurtc_user_in_channel(lateUid));

  ASSERT_EQ(0, korsurtc_remove_user(silentUid));
  ASSERT_TRUE(e.handler.waitFor("onUserOffline", 2));
  EXPECT_EQ(std::to_string(silentUid) + ",0", e.handler.events().back().args);
  // The silent user never sent video: it was never decoded.
  EXPECT_EQ(-1, indexOf(e.handler.events(), "onFirstRemoteVideoDecoded",
                        std::to_string(silentUid) + ",320,240,0"));
  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_USER, korsurtc_remove_user(silentUid));
  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_USER, korsurtc_user_in_channel(silentUid));
}

// A user's video stops and starts (the channel's engines are told), and takes a new size and
// pattern from its next frame on; an unknown user or a bad clip is refused.
TEST_F(EngineTest, AUsersVideoCanBeStoppedStartedAndChanged) {
  TestEngine& e = newEngine();
  e.startCall("switch");
  korsurtc_user_desc user{};
  user.video.frameIntervalUs = 5000;
  unsigned uid = 0;
  ASSERT_EQ(0, korsurtc_add_user("switch", &user, &uid));
  ASSERT_EQ(0, korsurtc_wait_frames(e.id, KORSURTC_STREAM_REMOTE, uid, 3, kWait));

  ASSERT_EQ(0, korsurtc_set_user_video(uid, nullptr, 1));
  ASSERT_TRUE(e.handler.waitFor("onUserEnableVideo"));
  EXPECT_GE(indexOf(e.handler.events(), "onUserEnableVideo", std::to_string(uid) + ",0"), 0);
  // The engine has to settle before the counters are sampled, or frames already queued would look
  // like frames sent after the stop.
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  korsurtc_stream_stats stopped{};
  ASSERT_EQ(0, korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_REMOTE, uid, &stopped));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // ten frame intervals
  korsurtc_stream_stats still{};
  ASSERT_EQ(0, korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_REMOTE, uid, &still));
  // One frame may still have been on its way. A stream that kept running at 5 ms per frame would
  // add about ten in the 50 ms pause.
  EXPECT_LE(still.delivered, stopped.delivered + 1) << "frames after the stop";

  korsurtc_source_desc video{};
  video.width = 176;
  video.height = 144;
  ASSERT_EQ(0, korsurtc_set_user_video(uid, &video, 0));
  ASSERT_TRUE(e.handler.waitFor("onUserEnableVideo", 2));
  EXPECT_GE(indexOf(e.handler.events(), "onUserEnableVideo", std::to_string(uid) + ",1"), 0);
  // The target is a total, not an increase: three more than the count seen while stopped, so the
  // last size read below comes from after the restart.
  ASSERT_EQ(0, korsurtc_wait_frames(e.id, KORSURTC_STREAM_REMOTE, uid, still.delivered + 3, kWait));
  korsurtc_stream_stats resized{};
  ASSERT_EQ(0, korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_REMOTE, uid, &resized));
  EXPECT_EQ(resized.lastWidth, 176);
  EXPECT_EQ(resized.lastHeight, 144);
  EXPECT_TRUE(e.handler.waitFor("onVideoSizeChanged"));

  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_USER, korsurtc_set_user_video(uid + 1000, nullptr, 1));
  video.y4mPath = "/nonexistent/clip.y4m";
  EXPECT_EQ(KORSURTC_ERR_CLIP_UNREADABLE, korsurtc_set_user_video(uid, &video, 0));
}

// A uid is unique across channels and across engines and users: 4242 in "uids" blocks 4242 in
// "elsewhere", and an engine's uid is taken too.
TEST_F(EngineTest, AUserUidMustBeFree) {
  TestEngine& e = newEngine();
  e.startCall("uids");
  korsurtc_user_desc user{};
  user.uid = e.info().uid;  // the engine's own
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_add_user("uids", &user, nullptr));
  user.uid = 4242;
  ASSERT_EQ(0, korsurtc_add_user("uids", &user, nullptr));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_add_user("elsewhere", &user, nullptr));
  EXPECT_NE(std::string(""), korsurtc_last_error());
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_add_user("", &user, nullptr));
  // The refused calls must not leave a user behind, so only the one accepted above is counted.
  EXPECT_EQ(1, counts().users);
}

TEST_F(EngineTest, UnbindingARemoteUserGivesItsRendererBackAndDropsItsFrames) {
  TestEngine& e = newEngine();
  e.startCall("unbind");
  korsurtc_user_desc user{};
  user.video.frameIntervalUs = 2000;
  unsigned uid = 0;
  ASSERT_EQ(0, korsurtc_add_user("unbind", &user, &uid));
  ASSERT_TRUE(e.factory.waitFrames(REMOTE_VIEW, 2, kWait));
  // A canvas with a null view undoes the binding of the uid it names.
  korsu::rtc::RenderCanvas none{nullptr, 2, uid, 0};
  ASSERT_EQ(0, e.engine->setupRemoteVideo(&none));
  ASSERT_EQ(0, korsurtc_wait_renderers(1, kWait));  // the local one stays
  EXPECT_TRUE(e.factory.renderers(REMOTE_VIEW).at(0).released);
  // The baseline is taken after the renderer was given back, so from here on delivered must stand
  // still and only dropped may grow.
  korsurtc_stream_stats before{};
  korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_REMOTE, uid, &before);
  korsurtc_stream_stats after = before;
  // The local stream serves as the clock: each round waits for two more local frames and then
  // reads the remote counters again. The loop ends at the first new drop, or after 100 rounds,
  // when the last check fails.
  for (int tries = 0; tries < 100 && after.dropped == before.dropped; ++tries) {
    ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, e.factory.frameCount(LOCAL_VIEW) + 2, kWait));
    korsurtc_stream_stats_get(e.id, KORSURTC_STREAM_REMOTE, uid, &after);
  }
  EXPECT_EQ(before.delivered, after.delivered);
  EXPECT_GT(after.dropped, before.dropped);
}

}  // namespace
}  // namespace enginetest
