// The simulated side of serve as a page drives it, on the real simulated engine: where a page's
// clips may come from, one decoding per clip with bounds on clips and users, the hand-over of a
// loaded clip to the main thread, and what "users" and "removeUser" report.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/rtc_engine.h"
#include "korsurtc/control.h"
#include "linked_peer_control.h"
#include "simulated_peers.h"

namespace wfserve {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Bounds each wait on another thread, so a lost task or answer fails the test instead of hanging
// it.
constexpr auto kWait = std::chrono::seconds(10);

// The size depends on the frame count alone: a 32-byte header, then 6 + 192 bytes per frame (16 *
// 8 luma plus half as much chroma). Two frames give 428 bytes whatever the tint, so good.y4m and
// other.y4m weigh the same.
std::string ClipBytes(int frames, char tint) {
  std::string bytes = "YUV4MPEG2 W16 H8 F30:1 C420jpeg\n";
  for (int f = 0; f < frames; ++f) bytes += "FRAME\n" + std::string(16 * 8 * 3 / 2, tint + f);
  return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

class QuietHandler final : public korsu::rtc::IRtcEngineEventHandler {};

// `called` tells a request that was never answered from one that was refused, as `ok` is false in
// both.
struct Answer {
  bool called = false;
  bool ok = false;
  std::string result;
};

// Folders: the page folder, --clips, and a folder outside both with files a page must not reach.
class PeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korsurtc_reset();
    std::random_device random;
    // A random number and the clock keep runs that share the temporary folder apart.
    root_ = fs::path(::testing::TempDir()) /
            ("wfserve-peers-" + std::to_string(random()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    page_ = root_ / "page";
    clips_ = root_ / "clips";
    outside_ = root_ / "outside";
    Write(page_ / "good.y4m", ClipBytes(2, 40));
    Write(page_ / "other.y4m", ClipBytes(2, 90));
    Write(page_ / "sub" / "deep.y4m", ClipBytes(3, 60));
    fs::create_directories(page_ / "folder.y4m");
    Write(clips_ / "lib.y4m", ClipBytes(1, 120));
    Write(outside_ / "secret.y4m", ClipBytes(2, 10));
    Write(outside_ / "fields.y4m", "YUV4MPEG2 W16 H8 Zpassword=hunter2\nFRAME\n");
    Write(outside_ / "plain.txt", "root:x:0:0\n");
    // The link's own path is inside the page folder and only its target is outside, so comparing
    // the name alone would not catch it.
    fs::create_symlink(outside_ / "secret.y4m", page_ / "link-out.y4m");
  }
  void TearDown() override {
    // The peers' callbacks use this fixture. Members are destroyed in reverse order, which would
    // take tasks_, posted_ and mu_ away before peers_, so the peers are ended here first.
    peers_.reset();
    if (engine_ != nullptr) engine_->release(false);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Call this before StartElement, Play or AddUser, which all use peers_. The folders are added in
  // the order page, clips.
  SimulatedPeers& Peers(std::vector<UserValues> users = {},
                        size_t max_clip_bytes = ClipLibrary::kDefaultMaxBytes) {
    peers_ = std::make_unique<SimulatedPeers>(
        wftest::LinkedPeerControl(), [this](const std::string& line) { log_.push_back(line); },
        false, std::move(users),
        [this](std::function<void()> task) {
          // Stands in for the host's main loop: a task is only queued here, and runs when the test
          // thread calls RunUntil. The lock allows posting from other threads.
          std::lock_guard<std::mutex> lock(mu_);
          tasks_.push_back(std::move(task));
          posted_.notify_all();
        },
        max_clip_bytes);
    std::string error;
    EXPECT_TRUE(peers_->AddClipFolder(page_, &error)) << error;
    EXPECT_TRUE(peers_->AddClipFolder(clips_, &error)) << error;
    return *peers_;
  }

  // An element with an engine of its own (for the camera), started in `channel`.
  void StartElement(PP_Instance instance, const std::string& channel) {
    // Only the first call makes the engine; elements started later in the same test share it.
    if (engine_ == nullptr) {
      engine_ = createRtcEngine();
      korsu::rtc::EngineInitContext context{&handler_, "wfserve-test"};
      ASSERT_EQ(0, engine_->initialize(&context));
    }
    peers_->ElementStarted(instance, {{"channel", channel}});
  }

  // Runs the main thread's posted tasks until `done`, for at most kWait.
  bool RunUntil(const std::function<bool()>& done) {
    // `done` is evaluated with mu_ held, so it must not post a task or lock mu_ itself. It is
    // tested before the queue, so a condition that already holds returns true without running a
    // task. The deadline counts only while the queue is empty.
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    std::unique_lock<std::mutex> lock(mu_);
    while (!done()) {
      if (tasks_.empty() && !posted_.wait_until(lock, deadline, [&] { return !tasks_.empty(); }))
        return false;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      // The task runs unlocked because it may post another one, which takes mu_ again.
      lock.unlock();
      task();
      lock.lock();
    }
    return true;
  }

  Answer Play(PP_Instance instance, const std::string& channel, const nlohmann::json& action) {
    // Shared with the callback, so an answer that comes after the wait has timed out still writes
    // to live memory.
    auto answer = std::make_shared<Answer>();
    peers_->Scenario(instance, {{"channel", channel}}, action.dump(),
                     [answer](bool ok, const std::string& result) {
                       answer->called = true;
                       answer->ok = ok;
                       answer->result = result;
                     });
    EXPECT_TRUE(RunUntil([&] { return answer->called; })) << action.dump();
    return *answer;
  }

  unsigned AddUser(PP_Instance instance, const std::string& channel, nlohmann::json action) {
    action["do"] = "addUser";
    const Answer added = Play(instance, channel, action);
    EXPECT_TRUE(added.ok) << added.result;
    // The result is parsed only on success, since a refusal is plain text. 0 stands for no user,
    // and the failed expectation above has already been recorded.
    return added.ok ? nlohmann::json::parse(added.result)["uid"].get<unsigned>() : 0;
  }

  fs::path root_;
  fs::path page_, clips_, outside_;
  std::vector<std::string> log_;
  QuietHandler handler_;
  korsu::rtc::IRtcEngine* engine_ = nullptr;
  std::unique_ptr<SimulatedPeers> peers_;
  // Guards tasks_ only.
  std::mutex mu_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

TEST_F(PeersTest, APagesClipComesOnlyFromTheServedFoldersByRelativeName) {
  Peers();
  StartElement(1, "room");
  // A user who exists, so that "userVideo" below can fail only because of its clip.
  const unsigned uid = AddUser(1, "room", {{"pattern", 2}});
  const std::vector<std::string> outside = {
      (outside_ / "secret.y4m").string(),   // readable, a valid clip
      (outside_ / "fields.y4m").string(),   // a header the reader would echo
      (outside_ / "plain.txt").string(),    // readable, no clip
      (outside_ / "missing.y4m").string(),  // no such file
      outside_.string(),                    // a folder
      "../outside/secret.y4m",              // up and out
      "sub/../../outside/secret.y4m",
      "link-out.y4m",  // a link inside that leads out
      "folder.y4m",    // a folder inside
      "missing.y4m",
      "sub//deep.y4m",
      "C:\\outside\\secret.y4m",
  };
  for (const std::string& name : outside) {
    SCOPED_TRACE(name);
    const std::vector<nlohmann::json> actions = {
        {{"do", "addUser"}, {"clip", name}},
        {{"do", "userVideo"}, {"uid", uid}, {"clip", name}},
        {{"do", "camera"}, {"clip", name}},
    };
    for (const nlohmann::json& action : actions) {
      const Answer answer = Play(1, "room", action);
      EXPECT_FALSE(answer.ok);
      // One identical answer for every name and action: a page cannot learn whether a file exists
      // outside its folders, nor see any of its contents.
      EXPECT_EQ(ClipLibrary::kNoSuchClip, answer.result) << action["do"];
    }
  }
  // The counterpart: plain relative names work for all three actions. "sub/deep.y4m" passes where
  // "sub//deep.y4m" was refused, and lib.y4m is found although it is only in the second folder.
  for (const char* name : {"good.y4m", "sub/deep.y4m", "lib.y4m"}) {
    SCOPED_TRACE(name);
    AddUser(1, "room", {{"clip", name}});
    EXPECT_TRUE(Play(1, "room", {{"do", "userVideo"}, {"uid", uid}, {"clip", name}}).ok);
    EXPECT_TRUE(Play(1, "room", {{"do", "camera"}, {"clip", name}}).ok);
  }
}

TEST_F(PeersTest, ACommandLineClipMayBeAnyFile) {
  UserValues secret, plain;
  secret.video.clip = (outside_ / "secret.y4m").string();
  plain.video.clip = (outside_ / "plain.txt").string();
  Peers({secret, plain});
  StartElement(1, "room");
  // Both users are set up without a request from the page, so there is no answer to wait for. One
  // clip held and two log lines mean that both outcomes are in.
  ASSERT_TRUE(RunUntil([&] { return peers_->clips().clip_count() == 1 && log_.size() >= 2; }));
  EXPECT_THAT(log_, ::testing::Contains(HasSubstr("joined channel 'room'")));
  // The user's own file: the reader's own words, with its path.
  EXPECT_THAT(log_, ::testing::Contains(AllOf(HasSubstr("no user for channel 'room'"),
                                              HasSubstr("plain.txt: not a YUV4MPEG2 file"))));
}

TEST_F(PeersTest, AClipIsDecodedOnceForEveryUserWithinTheBounds) {
  const size_t clip = ClipBytes(2, 0).size();
  // Room for one clip but not two: the limit is 428 + 214 = 642 bytes, and two clips need 856.
  Peers({}, clip + clip / 2);
  StartElement(1, "room");
  std::vector<unsigned> uids;
  for (int i = 0; i < 8; ++i) uids.push_back(AddUser(1, "room", {{"clip", "good.y4m"}}));
  EXPECT_EQ(1u, peers_->clips().clip_count());
  EXPECT_EQ(clip, peers_->clips().held_bytes());

  // A second clip does not fit beside the first while anyone plays that.
  const Answer refused = Play(1, "room", {{"do", "addUser"}, {"clip", "other.y4m"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_THAT(refused.result, HasSubstr("more than the 1 MiB that this server holds"));
  // Starts at 1, so uids[0] goes on playing good.y4m and that alone must keep the clip held.
  for (size_t i = 1; i < uids.size(); ++i) {
    ASSERT_TRUE(Play(1, "room", {{"do", "removeUser"}, {"uid", uids[i]}}).ok);
  }
  EXPECT_FALSE(Play(1, "room", {{"do", "addUser"}, {"clip", "other.y4m"}}).ok);
  // Once nobody plays it, it makes room.
  ASSERT_TRUE(Play(1, "room", {{"do", "userVideo"}, {"uid", uids[0]}, {"pattern", 3}}).ok);
  AddUser(1, "room", {{"clip", "other.y4m"}});
  EXPECT_EQ(1u, peers_->clips().clip_count());
  // The same total as before, because other.y4m has replaced a clip of equal size.
  EXPECT_EQ(clip, peers_->clips().held_bytes());

  // Users: at most kMaxUsersPerChannel in a channel; two are in it.
  for (size_t i = 2; i < SimulatedPeers::kMaxUsersPerChannel; ++i) {
    AddUser(1, "room", {{"pattern", 1}});
  }
  const Answer full = Play(1, "room", {{"do", "addUser"}});
  EXPECT_THAT(full.result, HasSubstr("at most 16 simulated users"));
  // The refused user must not have been counted in.
  EXPECT_EQ(SimulatedPeers::kMaxUsersPerChannel,
            nlohmann::json::parse(Play(1, "room", {{"do", "users"}}).result)["uids"].size());
}

TEST_F(PeersTest, AClipIsLoadedOffTheMainThreadAndHandedOver) {
  Peers();
  StartElement(1, "room");
  StartElement(2, "room");
  // Sized up front, as each callback writes to its own index.
  auto answers = std::make_shared<std::vector<Answer>>(3);
  for (int i = 0; i < 3; ++i) {
    // Two elements ask for the same clip at once; the last one ends before it is loaded.
    peers_->Scenario(i == 2 ? 2 : 1, {{"channel", "room"}},
                     R"({"do":"addUser","clip":"sub/deep.y4m"})",
                     [answers, i](bool ok, const std::string& result) {
                       (*answers)[i] = Answer{true, ok, result};
                     });
  }
  // No posted task has run yet, so element 2 is gone before its clip can be handed over.
  peers_->ElementEnded(2, {{"channel", "room"}});
  for (const Answer& answer : *answers) EXPECT_FALSE(answer.called);  // nothing was waited for
  // Answer 1 is checked below without being waited for, so it must arrive no later than the other
  // two.
  ASSERT_TRUE(RunUntil([&] { return (*answers)[0].called && (*answers)[2].called; }));
  EXPECT_TRUE((*answers)[0].ok) << (*answers)[0].result;
  EXPECT_TRUE((*answers)[1].ok) << (*answers)[1].result;
  EXPECT_FALSE((*answers)[2].ok);
  // A request whose element has ended still gets an answer, a refusal with the reason.
  EXPECT_EQ("the element has ended", (*answers)[2].result);
  EXPECT_EQ(1u, peers_->clips().clip_count());
}

TEST_F(PeersTest, UsersListsWhoIsInTheChannelAndRemovalNamesTheUsersChannel) {
  Peers();
  StartElement(1, "a");
  StartElement(2, "b");
  const unsigned staying = AddUser(1, "a", {{"pattern", 1}});
  const unsigned leaving = AddUser(1, "a", {{"pattern", 2}, {"leave", 0.01}});
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  // This user leaves by itself, not through a request, so the test polls the engine's side instead
  // of running posted tasks.
  while (korsurtc_user_in_channel(leaving) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(0, korsurtc_user_in_channel(leaving));
  const Answer users = Play(1, "a", {{"do", "users"}});
  // The list shows who is in the channel now, not everyone who was added.
  EXPECT_EQ(nlohmann::json::array({staying}), nlohmann::json::parse(users.result)["uids"]);

  // Element 2, in channel b, removes a user of channel a.
  ASSERT_TRUE(Play(2, "b", {{"do", "removeUser"}, {"uid", staying}}).ok);
  // The request came with channel 'b', yet the line names 'a': the channel is taken from the user,
  // not from the element that asked.
  EXPECT_EQ("simulated peer: user " + std::to_string(staying) + " left channel 'a'", log_.back());
}

}  // namespace
}  // namespace wfserve
