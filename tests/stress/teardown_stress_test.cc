// Teardown under load: an element is created and destroyed round after round while engine
// threads deliver frames on both streams, events arrive, remote video is bound (the engine
// asks for renderers and gives them back), users come and go, the page posts requests and
// the 3D context is lost at random points. Afterwards nothing of the call is left alive.
//
// WRENFEATHER_STRESS_ROUNDS (default 200) sets the rounds and WRENFEATHER_STRESS_SECONDS
// (default 120) the time after which no new round starts; WRENFEATHER_STRESS_SEED fixes the
// main thread's choices (thread timing still varies).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "korsurtc/control.h"
#include "wfhost/host.h"

namespace stresstest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using wfhost::Value;

constexpr char kChannel[] = "stress";
// The injected user whom remote frames go to.
constexpr unsigned kDrawnUid = 1;

int64_t EnvNumber(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) {
    return fallback;
  }
  return std::strtoll(text, nullptr, 10);
}

// A load that one thread keeps up until it is stopped; each turn is one call of `turn`.
class Load {
 public:
  Load(std::function<void(std::mt19937&)> turn, unsigned seed)
      : thread_([this, turn = std::move(turn), seed] {
          std::mt19937 random(seed);
          while (!stop_.load()) {
            turn(random);
          }
        }) {}
  ~Load() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int Pick(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// Frames built and delivered by the engine's event thread to whatever renderer it holds for
// the stream: small, of changing sizes, orientations and strides.
void DeliverOne(std::mt19937& random) {
  korsurtc_frame_desc desc{};
  desc.width = 2 * Pick(random, 8, 48);
  desc.height = 2 * Pick(random, 8, 48);
  desc.stride[0] = Pick(random, 0, 1) ? desc.width + 16 : 0;
  desc.rotation = 90 * Pick(random, -1, 3);
  desc.mirrored = Pick(random, 0, 1);
  desc.fill = KORSURTC_FILL_SOLID;
  desc.yuv[0] = static_cast<unsigned char>(Pick(random, 16, 235));
  desc.yuv[1] = desc.yuv[2] = 128;
  const bool local = Pick(random, 0, 1) == 0;
  if (!local) {
    // A remote frame goes to the user whose decoded video was reported just before it, so
    // that user is bound whatever the other loads did meanwhile.
    const int64_t decoded[] = {kDrawnUid, desc.width, desc.height, 0};
    static_cast<void>(korsurtc_inject_event(KORSURTC_LATEST_ENGINE, "onFirstRemoteVideoDecoded",
                                            decoded, 4, nullptr, 0));
    // The binding the event asks for is queued behind it on the event thread.
    static_cast<void>(korsurtc_wait_idle(KORSURTC_LATEST_ENGINE, 100));
  }
  // Answers an error while no engine or renderer is there: that is part of the load.
  static_cast<void>(korsurtc_deliver_frame(KORSURTC_LATEST_ENGINE,
                                           local ? KORSURTC_STREAM_LOCAL : KORSURTC_STREAM_REMOTE,
                                           kDrawnUid, &desc));
  std::this_thread::sleep_for(std::chrono::microseconds(Pick(random, 0, 1000)));
}

// Events as the engine sends them; remote video decoded binds the user's video to the remote
// view, so the engine asks the factory for renderers.
void FireOne(std::mt19937& random) {
  static const char* const kEvents[] = {"onUserJoined",
                                        "onUserOffline",
                                        "onFirstRemoteVideoDecoded",
                                        "onFirstRemoteVideoDecoded",
                                        "onError",
                                        "onWarning",
                                        "onConnectionLost",
                                        "onAudioVolumeIndication",
                                        "onVideoSizeChanged",
                                        "onFirstRemoteVideoFrame"};
  const char* event = kEvents[Pick(random, 0, static_cast<int>(std::size(kEvents)) - 1)];
  const int64_t ints[] = {Pick(random, 1, 4), Pick(random, 16, 640), Pick(random, 16, 480), 0};
  const char* const strings[] = {"stress text"};
  static_cast<void>(korsurtc_inject_event(KORSURTC_LATEST_ENGINE, event, ints, 4, strings, 1));
  if (std::strcmp(event, "onFirstRemoteVideoDecoded") == 0) {
    // The injected user leaves again: an offline event right after a binding, and the latest
    // bound user handed back to the one bound before, under load.
    static_cast<void>(
        korsurtc_inject_event(KORSURTC_LATEST_ENGINE, "onUserOffline", ints, 2, nullptr, 0));
  }
  std::this_thread::sleep_for(std::chrono::microseconds(Pick(random, 0, 500)));
}

// Simulated users joining and leaving the channel, each sending video on its own thread.
void ChurnUsers(std::mt19937& random) {
  korsurtc_user_desc desc{};
  desc.video.width = 2 * Pick(random, 8, 40);
  desc.video.height = 2 * Pick(random, 8, 30);
  desc.video.frameIntervalUs = 5000;
  desc.leaveAfterMs = Pick(random, 5, 60);
  unsigned uid = 0;
  if (korsurtc_add_user(kChannel, &desc, &uid) == 0) {
    std::this_thread::sleep_for(milliseconds(Pick(random, 5, 40)));
    static_cast<void>(korsurtc_remove_user(uid));
  }
}

Value Request(std::mt19937& random) {
  static const char* const kCommands[] = {"GetAllDevices",
                                          "GetCurrentRecordingDevice",
                                          "GetCurrentPlaybackDevice",
                                          "GetCurrentVideoDevice",
                                          "GetRecordingDeviceVolume",
                                          "GetPlaybackDeviceVolume",
                                          "SetCurrentRecordingDevice",
                                          "SetCurrentPlaybackDevice",
                                          "SetCurrentVideoDevice",
                                          "SetRecordingDeviceVolume",
                                          "SetPlaybackDeviceVolume",
                                          "NoSuchCommand"};
  const char* command = kCommands[Pick(random, 0, static_cast<int>(std::size(kCommands)) - 1)];
  switch (Pick(random, 0, 5)) {
    case 0:
      return Value::Array({command});  // not a request at all
    case 1:
      return Value::Dict({{"type", "Request"}});
    default:
      return Value::Dict({{"type", "Request"},
                          {"command", command},
                          {"deviceId", Pick(random, 0, 1) ? "bogus" : ""},
                          {"volume", Pick(random, 0, 100) / 100.0}});
  }
}

class TeardownStressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korsurtc_reset();
#if defined(_WIN32)
    ASSERT_EQ(_putenv_s("WRENFEATHER_APP_ID", "stress-tests"), 0);
#else
    ASSERT_EQ(setenv("WRENFEATHER_APP_ID", "stress-tests", 1), 0);
#endif
    // A fast, small camera: many local frames per round, little pixel work.
    korsurtc_source_desc camera{};
    camera.width = 96;
    camera.height = 64;
    camera.frameIntervalUs = 4000;
    ASSERT_EQ(korsurtc_set_default_camera(&camera), 0) << korsurtc_last_error();
    host_ = std::make_unique<wfhost::Host>();
    const wfhost::Status loaded = host_->LoadModule(WF_MODULE_PATH);
    ASSERT_TRUE(loaded.ok) << loaded.message;
  }
  void TearDown() override {
    host_.reset();
    korsurtc_reset();
  }

  std::unique_ptr<wfhost::Host> host_;
};

TEST_F(TeardownStressTest, NothingIsLeftAfterRoundsOfCreateAndDestroyUnderLoad) {
  const int64_t rounds = EnvNumber("WRENFEATHER_STRESS_ROUNDS", 200);
  const auto deadline =
      Clock::now() + std::chrono::seconds(EnvNumber("WRENFEATHER_STRESS_SECONDS", 120));
  const unsigned seed = static_cast<unsigned>(
      EnvNumber("WRENFEATHER_STRESS_SEED", static_cast<int64_t>(std::random_device()())));
  std::printf("stress: %lld rounds asked, seed %u\n", static_cast<long long>(rounds), seed);
  std::mt19937 random(seed);

  std::vector<std::unique_ptr<Load>> loads;
  loads.push_back(std::make_unique<Load>(DeliverOne, seed + 1));
  loads.push_back(std::make_unique<Load>(DeliverOne, seed + 2));
  loads.push_back(std::make_unique<Load>(DeliverOne, seed + 3));
  loads.push_back(std::make_unique<Load>(FireOne, seed + 4));
  loads.push_back(std::make_unique<Load>(FireOne, seed + 5));
  loads.push_back(std::make_unique<Load>(ChurnUsers, seed + 6));
  loads.push_back(std::make_unique<Load>(ChurnUsers, seed + 7));

  int64_t done = 0;
  int64_t requests = 0;
  int64_t losses = 0;
  for (; done < rounds && Clock::now() < deadline; ++done) {
    const wfhost::CreateInstanceResult created = host_->CreateInstance(
        {{"channel", kChannel}, {"logging", Pick(random, 0, 1) ? "on" : "off"}});
    ASSERT_TRUE(created.created) << created.error;
    const PP_Instance instance = created.instance;
    const size_t responsesBefore = host_->MessagesFrom(instance).size();
    int64_t posted = 0;
    // A view at once, later or never: the context is made on the first.
    if (Pick(random, 0, 3) > 0) {
      host_->ChangeView(instance, 2 * Pick(random, 8, 160), 2 * Pick(random, 8, 120));
    }
    const int steps = Pick(random, 0, 12);
    for (int step = 0; step < steps; ++step) {
      switch (Pick(random, 0, 5)) {
        case 0:
          EXPECT_TRUE(host_->PostMessageToInstance(instance, Request(random)));
          ++posted;
          break;
        case 1:
          if (host_->LoseContext(instance)) {
            ++losses;
          }
          break;
        case 2:
          host_->ChangeView(instance, 2 * Pick(random, 0, 160), 2 * Pick(random, 0, 120));
          break;
        default:
          host_->RunFor(milliseconds(Pick(random, 0, 3)));
          break;
      }
    }
    // Destroyed with its posted work still queued, or after some of it ran (under this load
    // the main thread is never idle for long, so no round waits for that).
    if (Pick(random, 0, 1)) {
      host_->RunFor(milliseconds(Pick(random, 0, 10)));
    }
    EXPECT_LE(host_->MessagesFrom(instance).size() - responsesBefore, static_cast<size_t>(posted))
        << "at most one response per request";
    requests += posted;
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();
    ASSERT_EQ(korsurtc_engine_count(), 0)
        << "round " << done << ": the engine outlived its element";
    ASSERT_EQ(host_->ThreadViolationCount(), 0) << "round " << done;
  }
  for (std::unique_ptr<Load>& load : loads) {
    load->Stop();
  }
  // The load reached the elements: frames on both streams, remote renderers asked for.
  int64_t frames[2] = {0, 0};
  int64_t remoteRenderers = 0;
  for (int engine = 1; engine <= done; ++engine) {
    for (const int stream : {KORSURTC_STREAM_LOCAL, KORSURTC_STREAM_REMOTE}) {
      korsurtc_stream_stats stats{};
      if (korsurtc_stream_stats_get(engine, stream, 0, &stats) == 0) {
        frames[stream] += stats.delivered - stats.refused;
        if (stream == KORSURTC_STREAM_REMOTE) remoteRenderers += stats.renderersCreated;
      }
    }
  }
  std::printf(
      "stress: %lld rounds done, %lld requests, %lld contexts lost, %lld local and "
      "%lld remote frames taken, %lld remote renderers\n",
      static_cast<long long>(done), static_cast<long long>(requests),
      static_cast<long long>(losses), static_cast<long long>(frames[0]),
      static_cast<long long>(frames[1]), static_cast<long long>(remoteRenderers));
  EXPECT_GT(done, 0);
  EXPECT_GT(frames[0], 0);
  EXPECT_GT(frames[1], 0);
  EXPECT_GT(remoteRenderers, 0);

  // Renderers given back on engine threads end on the main thread: let it run them.
  host_->RunUntilIdle();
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
  EXPECT_EQ(host_->LiveInstanceCount(), 0);
  EXPECT_EQ(host_->LiveResourceCount(), 0);
  EXPECT_EQ(host_->LiveVarCount(), 0);
  EXPECT_EQ(host_->StrayReferenceCount(), 0);
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
  host_->UnloadModule();
  EXPECT_EQ(host_->LiveVarCount(), 0);
  EXPECT_EQ(host_->LiveResourceCount(), 0);
}

}  // namespace
}  // namespace stresstest
