// Browser calls a module makes outside GL: views with every field, console lines from any
// thread, and posting to the page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_view.h"
#include "scratch_module.h"
#include "wfhost/host.h"

namespace {

using ::testing::ElementsAre;

// Gives each test its own host with the scratch module loaded and one instance. The browser
// interfaces come from static calls, so var_ is ready before SetUp() runs.
class BrowserCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp() keeps the test body from running, so tests can rely on a valid
    // instance_.
    ASSERT_TRUE(host_.LoadModule(wftest::ScratchModule(), "scratch").ok);
    instance_ = host_.CreateInstance({}).instance;
    ASSERT_NE(instance_, 0);
  }
  // The var comes back with one reference that the caller must release, or the LiveVarCount()
  // checks fail. The length is passed explicitly, so zero bytes would survive.
  PP_Var Str(const std::string& s) {
    return var_->VarFromUtf8(s.data(), static_cast<uint32_t>(s.size()));
  }

  wfhost::Host host_;
  PP_Instance instance_ = 0;
  const PPB_Var_1_2* var_ = wfhost::Host::BrowserInterfaceAs<PPB_Var_1_2>("PPB_Var;1.2");
};

TEST_F(BrowserCallsTest, AViewReportsEveryFieldInEveryVersion) {
  wfhost::ViewState state;
  state.rect = {{10, 20}, {300, 200}};
  state.clip = {{0, 0}, {300, 100}};
  state.device_scale = 2.0f;
  state.css_scale = 1.25f;
  state.visible = false;
  state.page_visible = false;
  state.fullscreen = true;
  state.scroll_offset = {7, 9};

  const auto* v10 = wfhost::Host::BrowserInterfaceAs<PPB_View_1_0>("PPB_View;1.0");
  const auto* v11 = wfhost::Host::BrowserInterfaceAs<PPB_View_1_1>("PPB_View;1.1");
  const auto* v12 = wfhost::Host::BrowserInterfaceAs<PPB_View_1_2>("PPB_View;1.2");
  const auto* core = wfhost::Host::BrowserInterfaceAs<PPB_Core_1_0>("PPB_Core;1.0");
  PP_Resource kept = 0;
  int calls = 0;
  // Captures locals by reference, as `calls` and `kept` carry results out to the test body. A
  // failing ASSERT in here leaves only the callback, not the test.
  wftest::ScratchCounts().on_view = [&](PP_Instance instance, PP_Resource view) {
    ++calls;
    EXPECT_EQ(instance, instance_);
    PP_Rect rect{};
    PP_Rect clip{};
    PP_Point scroll{};
    EXPECT_EQ(v10->IsView(view), PP_TRUE);
    ASSERT_EQ(v10->GetRect(view, &rect), PP_TRUE);
    EXPECT_EQ(rect.point.x, 10);
    EXPECT_EQ(rect.size.width, 300);
    EXPECT_EQ(rect.size.height, 200);
    ASSERT_EQ(v12->GetClipRect(view, &clip), PP_TRUE);
    EXPECT_EQ(clip.size.height, 100);
    EXPECT_EQ(v10->IsVisible(view), PP_FALSE);
    EXPECT_EQ(v10->IsPageVisible(view), PP_FALSE);
    EXPECT_EQ(v10->IsFullscreen(view), PP_TRUE);
    EXPECT_EQ(v11->GetDeviceScale(view), 2.0f);
    EXPECT_EQ(v12->GetCSSScale(view), 1.25f);
    ASSERT_EQ(v12->GetScrollOffset(view, &scroll), PP_TRUE);
    EXPECT_EQ(scroll.x, 7);
    EXPECT_EQ(scroll.y, 9);
    core->AddRefResource(view);  // keep it past the call
    kept = view;
  };
  host_.ChangeView(instance_, state);
  // Checked straight after ChangeView(), so the callback has to run before that call returns.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(host_.LiveResourceCount(), 1) << "the module's own reference keeps the view";
  EXPECT_EQ(v11->GetDeviceScale(kept), 2.0f);
  core->ReleaseResource(kept);
  EXPECT_EQ(host_.LiveResourceCount(), 0);
  // The handle is deliberately stale here: the reference just released was the last one.
  EXPECT_EQ(v11->GetDeviceScale(kept), 0.0f) << "0.0 once the view is gone";

  // The short form: the whole element, scale 1.
  wftest::ScratchCounts().on_view = [&](PP_Instance, PP_Resource view) {
    PP_Rect rect{};
    v10->GetRect(view, &rect);
    EXPECT_EQ(rect.size.width, 640);
    EXPECT_EQ(rect.size.height, 480);
    EXPECT_EQ(v12->GetDeviceScale(view), 1.0f);
    EXPECT_EQ(v10->IsVisible(view), PP_TRUE);
  };
  host_.ChangeView(instance_, 640, 480);
}

TEST_F(BrowserCallsTest, ConsoleTakesLinesFromAnyThreadInEachThreadsOrder) {
  const auto* console = wfhost::Host::BrowserInterfaceAs<PPB_Console_1_0>("PPB_Console;1.0");
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while the thread runs. The other
    // captures may be references since the threads are joined before those variables go away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        const PP_Var text = Str(std::to_string(t) + " " + std::to_string(i));
        console->Log(instance_, PP_LOGLEVEL_LOG, text);
        // Released right after Log(), so the host must have taken the text by then.
        var_->Release(text);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const std::vector<wfhost::ConsoleEntry> entries = host_.ConsoleEntries();
  ASSERT_EQ(entries.size(), size_t{kThreads * kLines});
  // next[t] is the line number expected next from thread t. Threads may interleave freely: "2 0",
  // "0 0", "2 1" passes, but "2 1" ahead of "2 0" fails.
  std::vector<int> next(kThreads, 0);
  for (const wfhost::ConsoleEntry& e : entries) {
    const int t = std::stoi(e.text.substr(0, e.text.find(' ')));
    EXPECT_EQ(e.text, std::to_string(t) + " " + std::to_string(next[t]++));
  }
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(BrowserCallsTest, LogWithSourceKeepsTheSourceAndBytes) {
  const auto* console = wfhost::Host::BrowserInterfaceAs<PPB_Console_1_0>("PPB_Console;1.0");
  const PP_Var source = Str("Wrenfeather");
  // The 14 counts bytes, not characters: 6 for "bytes " with its space, 3 for the one UTF-8
  // character and 5 for " kept".
  const PP_Var text = Str(std::string("bytes \xE2\x9C\x93 kept", 14));
  console->LogWithSource(instance_, PP_LOGLEVEL_ERROR, source, text);
  // A double var is not reference counted, so there is nothing to release; the host is expected to
  // turn it into the text "0.5".
  console->Log(instance_, PP_LOGLEVEL_TIP, PP_MakeDouble(0.5));
  var_->Release(source);
  var_->Release(text);
  const std::vector<wfhost::ConsoleEntry> entries = host_.ConsoleEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].source, "Wrenfeather");
  EXPECT_EQ(entries[0].text, "bytes \xE2\x9C\x93 kept");
  EXPECT_EQ(entries[0].level, PP_LOGLEVEL_ERROR);
  EXPECT_EQ(entries[1].text, "0.5");
  EXPECT_STREQ(wfhost::LevelTag(entries[0].level), "[error]");
}

TEST_F(BrowserCallsTest, PostMessageCopiesAtOnceAndIgnoresUnknownInstances) {
  const auto* messaging = wfhost::Host::BrowserInterfaceAs<PPB_Messaging_1_2>("PPB_Messaging;1.2");
  const PP_Var message = host_.ValueToVar(wfhost::Value::Dict({{"type", "Response"}, {"n", 1}}));
  messaging->PostMessage(instance_, message);
  // No instance has this id, so the message must vanish: the size check below counts posts from
  // all instances and still expects one.
  messaging->PostMessage(instance_ + 99, message);
  var_->Release(message);  // the host copied it; the posted value stays
  EXPECT_THAT(host_.MessagesFrom(instance_),
              ElementsAre(wfhost::Value::Dict({{"type", "Response"}, {"n", 1}})));
  EXPECT_EQ(host_.PostedMessages().size(), 1u);
  EXPECT_EQ(host_.LiveVarCount(), 0);
  // A null handler must be refused, which PPAPI reports as a negative error code.
  EXPECT_LT(messaging->RegisterMessageHandler(instance_, nullptr, nullptr, 0), 0);
}

}  // namespace
