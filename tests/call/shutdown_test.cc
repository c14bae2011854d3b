// Destruction of an element: the order of the engine calls, the user list they walk, what
// outlives the instance and what is left afterwards.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

using std::chrono::milliseconds;

// The uids the shutdown unbound, in call order, from the calls after `mark`.
std::vector<unsigned> UnboundUids(size_t mark) {
  std::vector<unsigned> uids;
  const std::string prefix = "setupRemoteVideo({view=null, renderMode=2, uid=";
  for (const std::string& call : EngineCallsFrom(mark)) {
    if (call.compare(0, prefix.size(), prefix) == 0) {
      uids.push_back(static_cast<unsigned>(std::stoul(call.substr(prefix.size()))));
    }
  }
  return uids;
}

unsigned AddUser(const char* channel) {
  korsurtc_user_desc desc{};
  unsigned uid = 0;
  EXPECT_EQ(korsurtc_add_user(channel, &desc, &uid), 0) << korsurtc_last_error();
  return uid;
}

TEST_F(CallTest, ShutdownOrderWithTwoRemoteUsers) {
  const PP_Instance instance = Start({{"channel", "room"}});
  host_->ChangeView(instance, 320, 480);
  const unsigned first = AddUser("room");
  const unsigned second = AddUser("room");
  // Both users' video was decoded and bound to the remote view.
  ASSERT_EQ(korsurtc_wait_calls("setupRemoteVideo({view=REMOTE_VIEW", 2, 5000), 0);
  Settle();

  const size_t mark = static_cast<size_t>(korsurtc_log_count());
  host_->DestroyInstance(instance);
  EXPECT_EQ(EngineCallsFrom(mark), (std::vector<std::string>{
                                       "setupRemoteVideo(" + Canvas("null", first) + ")",
                                       "setupRemoteVideo(" + Canvas("null", second) + ")",
                                       "setupLocalVideo(" + Canvas("null", 0) + ")",
                                       "stopPreview()",
                                       "leaveChannel()",
                                       "release(false)",
                                   }));
  host_->RunUntilIdle();
}

// The user list as the shutdown sees it: joins append (twice is twice), one offline removes
// every entry of its id, and a decoded video alone does not list its user.
TEST_F(CallTest, UserListFollowsJoinAndOffline) {
  struct Event {
    const char* name;
    unsigned uid;
  };
  const struct {
    const char* name;
    std::vector<Event> events;
    std::vector<unsigned> unbound;
  } cases[] = {
      {"two users in join order", {{"onUserJoined", 8}, {"onUserJoined", 3}}, {8, 3}},
      {"joined twice is listed twice", {{"onUserJoined", 7}, {"onUserJoined", 7}}, {7, 7}},
      {"one offline removes both entries",
       {{"onUserJoined", 7}, {"onUserJoined", 8}, {"onUserJoined", 7}, {"onUserOffline", 7}},
       {8}},
      {"offline of an unlisted id changes nothing",
       {{"onUserJoined", 7}, {"onUserOffline", 9}},
       {7}},
      {"rejoin after offline",
       {{"onUserJoined", 7}, {"onUserOffline", 7}, {"onUserJoined", 7}},
       {7}},
      {"decoded video without a join is not listed",
       {{"onFirstRemoteVideoDecoded", 5}, {"onUserJoined", 6}},
       {6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PP_Instance instance = StartQuiet("on");
    for (const Event& event : c.events) {
      Inject(event.name, {event.uid, 0});
    }
    const size_t mark = static_cast<size_t>(korsurtc_log_count());
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();
    EXPECT_EQ(UnboundUids(mark), c.unbound);
    korsurtc_reset();
  }
}

// A remote video decoded while the shutdown runs makes no new binding: the event thread is
// held inside the event until the shutdown has left the channel, then let go.
TEST_F(CallTest, EventDuringShutdownTouchesNothing) {
  const PP_Instance instance = StartQuiet("on");
  std::atomic<bool> held{false};
  host_->SetConsoleListener([&](const wfhost::ConsoleEntry& entry) {
    if (korsurtc_is_engine_thread() &&
        entry.text == "EngineInstance::onFirstRemoteVideoDecoded() called.") {
      held = true;
      korsurtc_wait_calls("leaveChannel()", 1, 5000);
    }
  });
  const int64_t decoded[] = {77, 320, 240, 0};
  ASSERT_EQ(korsurtc_inject_event(KORSURTC_LATEST_ENGINE, "onFirstRemoteVideoDecoded", decoded, 4,
                                  nullptr, 0),
            0);
  const int64_t joined[] = {77, 0};
  ASSERT_EQ(korsurtc_inject_event(KORSURTC_LATEST_ENGINE, "onUserJoined", joined, 2, nullptr, 0),
            0);
  ASSERT_TRUE(host_->RunUntil([&] { return held.load(); }, milliseconds(5000)));

  const size_t mark = static_cast<size_t>(korsurtc_log_count());
  host_->DestroyInstance(instance);
  host_->SetConsoleListener(nullptr);
  host_->RunUntilIdle();
  const std::vector<std::string> calls = EngineCallsFrom(mark);
  EXPECT_FALSE(HasCall(calls, "setupRemoteVideo({view=REMOTE_VIEW"))
      << ::testing::PrintToString(calls);
  EXPECT_TRUE(UnboundUids(mark).empty());
  EXPECT_EQ(calls.back(), "release(false)");
}

// Once release(false) has returned, nothing of the engine reaches the plugin: users who come
// later, their video and the engine's threads find nothing to call.
TEST_F(CallTest, NothingReachesThePluginAfterRelease) {
  const PP_Instance instance = Start({{"channel", "room"}, {"logging", "on"}});
  host_->ChangeView(instance, 320, 480);
  AddUser("room");
  ASSERT_EQ(korsurtc_wait_calls("setupRemoteVideo({view=REMOTE_VIEW", 1, 5000), 0);
  korsurtc_user_desc late{};
  late.joinAfterMs = 50;
  unsigned lateUid = 0;
  ASSERT_EQ(korsurtc_add_user("room", &late, &lateUid), 0);

  host_->DestroyInstance(instance);
  host_->RunUntilIdle();
  const int calls = korsurtc_log_count();
  const size_t entries = host_->ConsoleEntries().size();
  host_->RunFor(milliseconds(200));
  EXPECT_EQ(korsurtc_log_count(), calls);
  EXPECT_EQ(EngineCalls().back(), "release(false)");
  EXPECT_EQ(host_->ConsoleEntries().size(), entries);
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

// A proxy the engine still holds when the instance is gone: a remote video bound for a user
// who never joined is not unbound by the shutdown, so the engine gives its proxy back only in
// release(false), after the instance dropped its share. That proxy keeps the renderer (and its
// 3D context) alive, and its release brings the renderer's end to the main thread.
TEST_F(CallTest, ProxyOutlivingTheInstanceEndsTheRendererOnTheMainThread) {
  const PP_Instance instance = Start({{"channel", "room"}});
  host_->ChangeView(instance, 320, 480);
  Inject("onFirstRemoteVideoDecoded", {55, 320, 240, 0});
  ASSERT_EQ(korsurtc_wait_renderers(2, 5000), 0);  // the local and the remote proxy
  Settle();
  ASSERT_EQ(host_->LiveContexts().size(), 1u);

  const size_t mark = static_cast<size_t>(korsurtc_log_count());
  host_->DestroyInstance(instance);
  EXPECT_TRUE(UnboundUids(mark).empty());
  korsurtc_counts counts{};
  korsurtc_get_counts(&counts);
  EXPECT_EQ(counts.renderers, 0);  // every proxy was given back
  // The renderer still lives: its context is not freed, its end waits on the main thread.
  EXPECT_EQ(host_->LiveContexts().size(), 1u);
  EXPECT_GT(host_->PendingTaskCount(), 0u);

  host_->RunUntilIdle();
  EXPECT_TRUE(host_->LiveContexts().empty());
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

// A started, used and destroyed instance leaves nothing behind in the host or the engine.
TEST_F(CallTest, NothingLeftAfterACall) {
  const int64_t vars = host_->LiveVarCount();
  const int64_t resources = host_->LiveResourceCount();
  const PP_Instance instance =
      Start({{"channel", "room"}, {"secret", "s3cret"}, {"logging", "on"}});
  host_->ChangeView(instance, 320, 480);
  korsurtc_user_desc desc{};
  desc.encryptionMode = "aes-256-xts";
  desc.encryptionSecret = "s3cret";
  unsigned uid = 0;
  ASSERT_EQ(korsurtc_add_user("room", &desc, &uid), 0);
  ASSERT_EQ(korsurtc_wait_frames(KORSURTC_LATEST_ENGINE, KORSURTC_STREAM_REMOTE, uid, 5, 5000), 0);
  for (const char* command :
       {"GetAllDevices", "GetCurrentRecordingDevice", "GetCurrentPlaybackDevice",
        "GetCurrentVideoDevice", "GetRecordingDeviceVolume", "GetPlaybackDeviceVolume"}) {
    EXPECT_TRUE(Post(instance, Request(command)));
  }
  EXPECT_TRUE(Post(instance, Request("SetPlaybackDeviceVolume", {{"volume", 0.25}})));
  EXPECT_FALSE(Post(instance, Request("SetCurrentVideoDevice")));
  host_->ChangeView(instance, 640, 360, 2.0f);
  host_->RunFor(milliseconds(100));

  host_->DestroyInstance(instance);
  ASSERT_EQ(korsurtc_remove_user(uid), 0);
  host_->RunUntilIdle();

  EXPECT_EQ(host_->LiveVarCount(), vars);
  EXPECT_EQ(host_->LiveResourceCount(), resources);
  korsurtc_counts counts{};
  korsurtc_get_counts(&counts);
  EXPECT_EQ(counts.engines, 0);
  EXPECT_EQ(counts.frames, 0);
  EXPECT_EQ(counts.copies, 0);
  EXPECT_EQ(counts.renderers, 0);
  EXPECT_EQ(counts.audioControls, 0);
  EXPECT_EQ(counts.videoControls, 0);
  EXPECT_EQ(counts.deviceLists, 0);
  EXPECT_EQ(counts.mediaEngines, 0);
  EXPECT_EQ(counts.threads, 0);
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

}  // namespace
}  // namespace calltest
