// Out of memory inside the engine's calls into the module: each call goes on without its
// line, event or record, the page is told how many events were dropped, and the instance
// keeps working. Allocation fails on the test's thread only (failing_new.h), which makes the
// engine's calls itself, as an engine thread would.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_new.h"
#include "instance/engine_instance.h"
#include "logging/logging.h"
#include "module_session.h"
#include "ppapi/cpp/module.h"
#include "test_frame.h"

namespace wf_test {
namespace {

using corvale::EngineInstance;
using std::chrono::seconds;

struct EngineCall {
  const char* name;
  std::function<void(EngineInstance&)> call;
};

// The engine's calls; each writes a line (logging="on") and most post a page event.
const std::vector<EngineCall>& EngineCalls() {
  static const std::vector<EngineCall> calls = {
      {"onChannelJoined", [](EngineInstance& e) { e.onChannelJoined("oom", 5, 0); }},
      {"onChannelRejoined", [](EngineInstance& e) { e.onChannelRejoined("oom", 5, 0); }},
      {"onWarning", [](EngineInstance& e) { e.onWarning(8, "a warning text of some length"); }},
      {"onError", [](EngineInstance& e) { e.onError(17, "an error text of some length"); }},
      {"onLeaveChannel", [](EngineInstance& e) { e.onLeaveChannel(nullptr); }},
      {"onAudioDeviceStateChanged",
       [](EngineInstance& e) { e.onAudioDeviceStateChanged("{0.0.1.00000000}.{device}", 0, 1); }},
      {"onFirstLocalVideoFrame", [](EngineInstance& e) { e.onFirstLocalVideoFrame(640, 480, 0); }},
      {"onFirstRemoteVideoDecoded",
       [](EngineInstance& e) { e.onFirstRemoteVideoDecoded(1234, 640, 480, 0); }},
      {"onUserJoined", [](EngineInstance& e) { e.onUserJoined(1234, 0); }},
      {"onUserOffline", [](EngineInstance& e) { e.onUserOffline(1234, 0); }},
      {"onUserMuteVideo", [](EngineInstance& e) { e.onUserMuteVideo(1234, true); }},
      {"onConnectionLost", [](EngineInstance& e) { e.onConnectionLost(); }},
      {"onDataChannelError", [](EngineInstance& e) { e.onDataChannelError(1234, 1, 2, 0, 0); }},
      {"onRequestChannelKey", [](EngineInstance& e) { e.onRequestChannelKey(); }},
  };
  return calls;
}

class EngineCallbacksOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.status()) << session_.status().message;
    const wfhost::CreateInstanceResult created =
        host_.CreateInstance({{"channel", "oom"}, {"logging", "on"}, {"events", "on"}});
    ASSERT_TRUE(created.created) << created.error;
    instance_ = created.instance;
    engineInstance_ =
        dynamic_cast<EngineInstance*>(pp::Module::Get()->InstanceForPPInstance(instance_));
    ASSERT_NE(engineInstance_, nullptr);
  }

  // The instance ends as a page ends it, and what its end posted runs before the module is
  // unloaded.
  void TearDown() override {
    if (instance_ != 0 && host_.IsLiveInstance(instance_)) {
      host_.DestroyInstance(instance_);
    }
    host_.RunUntilIdle();
  }

  // The page events named `name` so far.
  std::vector<wfhost::Value> EventsNamed(const std::string& name) const {
    std::vector<wfhost::Value> found;
    for (const wfhost::Value& message : host_.MessagesFrom(instance_)) {
      if (message.is_dict() && message.Has("event") && message.Get("event").is_string() &&
          message.Get("event").AsString() == name) {
        found.push_back(message);
      }
    }
    return found;
  }

  int DroppedCount() const {
    int dropped = 0;
    for (const wfhost::Value& message : EventsNamed("eventsDropped")) {
      dropped += message.Get("count").AsInt();
    }
    return dropped;
  }

  // A user joins with memory to spare: its page event arrives, with the count of those
  // dropped before it.
  bool NextEventArrives(uint32_t uid) {
    engineInstance_->onUserJoined(uid, 0);
    return host_.RunUntil(
        [&] {
          for (const wfhost::Value& event : EventsNamed("userJoined")) {
            if (event.Get("uid").AsInt() == static_cast<int32_t>(uid)) return true;
          }
          return false;
        },
        seconds(10));
  }

  wfhost::Host host_{wfhost::GraphicsBackend::kRecorder};
  ModuleSession session_{host_};
  PP_Instance instance_ = 0;
  EngineInstance* engineInstance_ = nullptr;
};

TEST_F(EngineCallbacksOutOfMemory, EveryCallGoesOnAndItsEventIsCountedAsDropped) {
  host_.RunUntilIdle();
  const int droppedBefore = DroppedCount();
  for (const EngineCall& engineCall : EngineCalls()) {
    SCOPED_TRACE(engineCall.name);
    NoMemoryScope noMemory;
    engineCall.call(*engineInstance_);  // returns: the process goes on
  }
  ASSERT_TRUE(NextEventArrives(4242));
  ASSERT_TRUE(host_.RunUntil([&] { return DroppedCount() > droppedBefore; }, seconds(10)));
  EXPECT_EQ(DroppedCount() - droppedBefore, static_cast<int>(EngineCalls().size()));
}

// Allocation fails at each point of a call in turn (only that one): every point is survived,
// and the user list stays sound for the calls after it.
TEST_F(EngineCallbacksOutOfMemory, EachAllocationPointOfACallIsSurvived) {
  for (const EngineCall& engineCall : EngineCalls()) {
    SCOPED_TRACE(engineCall.name);
    const int64_t start = AllocationsOnThisThread();
    engineCall.call(*engineInstance_);
    const int64_t points = AllocationsOnThisThread() - start;
    for (int64_t point = 1; point <= points; ++point) {
      SCOPED_TRACE(point);
      NoMemoryScope noMemory(point, /*only=*/true);
      engineCall.call(*engineInstance_);
    }
  }
  EXPECT_TRUE(NextEventArrives(4343));
  engineInstance_->onUserOffline(4343, 0);
  EXPECT_TRUE(host_.RunUntil([&] { return !EventsNamed("userOffline").empty(); }, seconds(10)));
}

TEST_F(EngineCallbacksOutOfMemory, RenderFactoryAnswersNoRendererAndLaterOnesWork) {
  korsu::media::VideoRenderContext context = {};
  context.view = REMOTE_VIEW;
  {
    NoMemoryScope noMemory;
    EXPECT_EQ(engineInstance_->createRenderInstance(context), nullptr);
  }
  for (int point = 1; point <= 4; ++point) {
    korsu::media::IExternalVideoRender* proxy = nullptr;
    {
      NoMemoryScope noMemory(point, /*only=*/true);
      proxy = engineInstance_->createRenderInstance(context);
    }
    if (proxy) proxy->release();
  }
  korsu::media::IExternalVideoRender* proxy = engineInstance_->createRenderInstance(context);
  ASSERT_NE(proxy, nullptr);
  proxy->release();
}

// Frames delivered while allocation fails at each point of the delivery in turn: each call
// answers, and every frame copy made on the way is given back in the end.
TEST_F(EngineCallbacksOutOfMemory, FrameDeliveryAnswersAndLeavesNoCopyBehind) {
  korsu::media::VideoRenderContext context = {};
  context.view = LOCAL_VIEW;
  korsu::media::IExternalVideoRender* proxy = engineInstance_->createRenderInstance(context);
  ASSERT_NE(proxy, nullptr);
  proxy->attach();
  auto counters = std::make_shared<FrameCounters>();
  TestFrame::Ptr frame = TestFrame::Make(64, 48, counters);
  const int64_t start = AllocationsOnThisThread();
  EXPECT_EQ(proxy->deliverFrame(frame.get(), 0, false), 0);
  const int64_t points = AllocationsOnThisThread() - start;
  ASSERT_GT(points, 0);
  for (int64_t point = 1; point <= points; ++point) {
    SCOPED_TRACE(point);
    int answer = 0;
    {
      NoMemoryScope noMemory(point, /*only=*/true);
      answer = proxy->deliverFrame(frame.get(), 0, false);
    }
    EXPECT_TRUE(answer == 0 || answer == -1) << answer;
    host_.RunUntilIdle();
  }
  {
    NoMemoryScope noMemory;
    EXPECT_EQ(proxy->deliverFrame(frame.get(), 90, true), -1);
  }
  host_.RunUntilIdle();
  EXPECT_GT(counters->copies.load(), 1);
  proxy->release();
  host_.DestroyInstance(instance_);
  EXPECT_TRUE(host_.RunUntil([&] { return counters->live() == 0; }, seconds(10)))
      << counters->live() << " copies still live";
}

// The host's calls on the main thread, with allocation failing at each point of the call in
// turn: each returns (the host's own part may give up with bad_alloc before the module is
// reached), and the instance answers the next request as ever.
TEST_F(EngineCallbacksOutOfMemory, HostCallsGoOnAndTheNextRequestIsAnswered) {
  const wfhost::Value request =
      wfhost::Value::Dict({{"type", "Request"}, {"command", "GetAllDevices"}});
  const std::vector<EngineCall> hostCalls = {
      {"HandleMessage", [&](EngineInstance&) { host_.PostMessageToInstance(instance_, request); }},
      {"DidChangeView", [&](EngineInstance&) { host_.ChangeView(instance_, 320, 240); }},
      {"posted callbacks",
       [&](EngineInstance& e) {
         e.onUserJoined(77, 0);
         host_.RunUntilIdle();
       }},
  };
  for (const EngineCall& hostCall : hostCalls) {
    SCOPED_TRACE(hostCall.name);
    const int64_t start = AllocationsOnThisThread();
    hostCall.call(*engineInstance_);
    const int64_t points = AllocationsOnThisThread() - start;
    for (int64_t point = 1; point <= points; ++point) {
      SCOPED_TRACE(point);
      NoMemoryScope noMemory(point, /*only=*/true);
      try {
        hostCall.call(*engineInstance_);
      } catch (const std::bad_alloc&) {
        // the host's part, outside the module
      }
    }
  }
  host_.ClearPostedMessages();
  ASSERT_TRUE(host_.PostMessageToInstance(instance_, request));
  EXPECT_TRUE(host_.RunUntil(
      [&] {
        for (const wfhost::Value& message : host_.MessagesFrom(instance_)) {
          if (message.is_dict() && message.Has("type") &&
              message.Get("type").AsString() == "Response") {
            return true;
          }
        }
        return false;
      },
      seconds(10)));
}

// The console line is formatted and made valid UTF-8 on the stack: with no console to write
// to, a long line with foreign bytes makes no allocation at all.
TEST(ConsoleLineWithoutHeap, ALongLineAllocatesNothing) {
  corvale::SetLogTarget(nullptr, true);
  const std::string text = std::string(1500, 'a') + "\xFF" + std::string(600, 'b');
  const int64_t start = AllocationsOnThisThread();
  corvale::LogError("%s", text.c_str());
  corvale::LogVerbose("%s %d", text.c_str(), 7);
  EXPECT_EQ(AllocationsOnThisThread() - start, 0);
}

}  // namespace
}  // namespace wf_test
