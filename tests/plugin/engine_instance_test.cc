// EngineInstance start-up as far as it goes before the engine: attributes, console target,
// refusal without a channel.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "logging/logging.h"
#include "plugin_test.h"

namespace wf_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using EngineInstanceTest = PluginTest;

// Each case lacks a non-empty "channel", so creation fails, yet the refused instance still becomes
// the logger's target and its "logging" attribute still decides about verbose lines. The repeat
// case shows that the later value wins, the last case that attribute names are case-sensitive.
TEST_F(EngineInstanceTest, WithoutAChannelInitRefusesSilentlyButTakesTheConsole) {
  struct Case {
    const char* what;
    Attributes attributes;
    bool verbose;
  };
  const Case cases[] = {
      {"no attributes", {}, false},
      {"empty channel", {{"channel", ""}}, false},
      {"secret but no channel", {{"secret", "s3cret"}, {"logging", "on"}}, true},
      {"empty channel, logging on", {{"logging", "on"}, {"channel", ""}}, true},
      {"channel emptied by a repeat", {{"channel", "room"}, {"channel", ""}}, false},
      {"channel under another case", {{"Channel", "room"}}, false},
  };
  StartModule();
  PP_Instance instance = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh number per case, from 21 up, keeps ConsoleOf from mixing instances.
    ++instance;
    host_.ClearConsoleEntries();
    EXPECT_FALSE(ModuleSession::Create(instance, c.attributes));
    EXPECT_THAT(host_.ConsoleEntries(), IsEmpty());  // refusing writes no line

    corvale::LogVerbose("verbose");
    corvale::LogError("error");
    if (c.verbose) {
      EXPECT_THAT(ConsoleOf(instance), ElementsAre("verbose", "error"));
    } else {
      EXPECT_THAT(ConsoleOf(instance), ElementsAre("error"));
    }
    // Refusal does not remove the instance, so it has to be destroyed before the next case.
    ModuleSession::Destroy(instance);
  }
}

// Calls DidCreate directly to put null pointers in the arrays. The verbose line at the end proves
// that the null name at index 0 did not stop "logging" at index 1 from being read.
TEST_F(EngineInstanceTest, NullAttributeEntriesAreTolerated) {
  StartModule();
  const char* names[] = {nullptr, "logging", "channel"};
  const char* values[] = {"ignored", "on", nullptr};  // a null value counts as empty
  EXPECT_EQ(ModuleSession::InstanceInterface()->DidCreate(30, 3, names, values), PP_FALSE);
  EXPECT_THAT(host_.ConsoleEntries(), IsEmpty());
  corvale::LogVerbose("verbose");
  EXPECT_THAT(ConsoleOf(30), ElementsAre("verbose"));
  ModuleSession::Destroy(30);
}

}  // namespace
}  // namespace wf_test
