// End to end with a module built as its own shared object in plain C: instance lifetime,
// attributes, view changes, page messages both ways, console lines and a 3D context, all
// through dlopen and the C tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "wfhost/host.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using wfhost::Value;

// Each test gets a new host with the probe module already loaded, so its counts and console lines
// start from nothing.
class ProbeModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const wfhost::Status status = host_.LoadModule(WF_PROBE_MODULE);
    // A fatal failure in SetUp skips the test body, which would be pointless without the module.
    ASSERT_TRUE(status.ok) << status.message;
  }

  std::vector<std::string> ConsoleTexts() const {
    std::vector<std::string> texts;
    for (const wfhost::ConsoleEntry& e : host_.ConsoleEntries()) texts.push_back(e.text);
    return texts;
  }

  PP_Instance Create() {
    const wfhost::CreateInstanceResult r = host_.CreateInstance({{"channel", "demo"}});
    // Not an ASSERT, because those can only be used in functions that return void.
    EXPECT_TRUE(r.created) << r.error;
    // Drops the "DidCreate" and "attr" lines, so a test sees only what its own steps log.
    host_.ClearConsoleEntries();
    return r.instance;
  }

  wfhost::Host host_;
};

TEST_F(ProbeModuleTest, CreateAndDestroyAnInstance) {
  const wfhost::CreateInstanceResult r =
      host_.CreateInstance({{"channel", "room 1"}, {"logging", "true"}, {"channel", "room 2"}});
  ASSERT_TRUE(r.created) << r.error;
  EXPECT_NE(r.instance, 0);
  EXPECT_TRUE(host_.IsLiveInstance(r.instance));
  EXPECT_EQ(host_.LiveInstanceCount(), 1);
  host_.DestroyInstance(r.instance);
  EXPECT_FALSE(host_.IsLiveInstance(r.instance));
  EXPECT_THAT(ConsoleTexts(), ElementsAre("DidCreate 3", "attr channel=room 1", "attr logging=true",
                                          "attr channel=room 2", "DidDestroy"))
      << "attributes arrive in element order, repeats included";
  for (const wfhost::ConsoleEntry& e : host_.ConsoleEntries()) {
    EXPECT_EQ(e.instance, r.instance);
    EXPECT_EQ(e.level, PP_LOGLEVEL_LOG);
  }
  // The module makes one string var per console line; zero shows that it released them and that
  // the host kept none.
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(ProbeModuleTest, ARefusedInstanceIsDestroyedAtOnce) {
  const wfhost::CreateInstanceResult r = host_.CreateInstance({{"refuse", "yes"}});
  // The instance had a real id while DidCreate ran, so an id other than 0 does not mean success;
  // created does.
  EXPECT_NE(r.instance, 0);
  EXPECT_FALSE(r.created);
  EXPECT_FALSE(host_.IsLiveInstance(r.instance));
  EXPECT_EQ(ConsoleTexts().back(), "DidDestroy");
  EXPECT_EQ(host_.LiveInstanceCount(), 0);
}

TEST_F(ProbeModuleTest, ViewChangesReachTheModule) {
  const PP_Instance instance = Create();
  host_.ChangeView(instance, 640, 480, 2.0f, 1.5f);
  // The CSS scale shows up only in this line. The message posted by the module leaves it out.
  EXPECT_THAT(ConsoleTexts(), ElementsAre("DidChangeView 640x480 scale=2.00 css=1.50"));
  EXPECT_THAT(host_.MessagesFrom(instance),
              ElementsAre(Value::Dict(
                  {{"type", "view"}, {"width", 640}, {"height", 480}, {"deviceScale", 2.0}})));
  EXPECT_EQ(host_.LiveResourceCount(), 0) << "the view died after the call";
}

TEST_F(ProbeModuleTest, PageMessagesRoundTrip) {
  const PP_Instance instance = Create();
  std::vector<wfhost::PostedMessage> heard;
  host_.SetMessageListener([&heard](const wfhost::PostedMessage& m) { heard.push_back(m); });
  // Mixes nested dictionaries, an array, an int, a double, a string and a bool, so that converting
  // in both directions is tested on one message.
  const Value request =
      Value::Dict({{"type", "echo"},
                   {"value", Value::Dict({{"command", "GetAllDevices"},
                                          {"list", Value::Array({1, 2.5, "three", true})}})}});
  ASSERT_TRUE(host_.PostMessageToInstance(instance, request));
  // Not a dictionary, so it has no type and takes the module's last branch, which wraps the whole
  // message as the value.
  ASSERT_TRUE(host_.PostMessageToInstance(instance, "plain string"));
  const std::vector<Value> messages = host_.MessagesFrom(instance);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], Value::Dict({{"type", "echo"}, {"value", request.Get("value")}}));
  EXPECT_EQ(messages[1], Value::Dict({{"type", "echo"}, {"value", "plain string"}}));
  ASSERT_EQ(heard.size(), 2u) << "the listener hears each message as it is sent";
  EXPECT_EQ(heard[0].instance, instance);
  EXPECT_EQ(heard[0].value, messages[0]);
  EXPECT_EQ(heard[1].value, messages[1]);
  // The listener holds a reference to heard, a local that dies before host_ does, so it is removed
  // first.
  host_.SetMessageListener(nullptr);
  EXPECT_EQ(host_.LiveVarCount(), 0) << "the module released the message it was handed";
  // No instance has this id, so the host answers false and delivers nothing.
  EXPECT_FALSE(host_.PostMessageToInstance(instance + 1000, "nobody"));
}

TEST_F(ProbeModuleTest, ACyclicMessageIsNotSent) {
  const PP_Instance instance = Create();
  int heard = 0;
  host_.SetMessageListener([&heard](const wfhost::PostedMessage&) { ++heard; });
  // True only says that the module received the request. The array it posts in answer is what the
  // host refuses.
  ASSERT_TRUE(host_.PostMessageToInstance(instance, Value::Dict({{"type", "cycle"}})));
  host_.SetMessageListener(nullptr);
  EXPECT_TRUE(host_.MessagesFrom(instance).empty());
  EXPECT_EQ(heard, 0) << "nor heard by the listener";
  const std::vector<wfhost::ConsoleEntry> console = host_.ConsoleEntries();
  // The module logs nothing for "cycle", so this one line is the host's own error.
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0].level, PP_LOGLEVEL_ERROR);
  EXPECT_THAT(console[0].text, HasSubstr("cycle"));
  // Also shows that the module broke the cycle; a self-holding array would still be counted.
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(ProbeModuleTest, ANonStringConsoleValueIsRecordedByItsText) {
  const PP_Instance instance = Create();
  ASSERT_TRUE(host_.PostMessageToInstance(instance, Value::Dict({{"type", "log-int"}})));
  const std::vector<wfhost::ConsoleEntry> console = host_.ConsoleEntries();
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0].level, PP_LOGLEVEL_WARNING);
  EXPECT_EQ(console[0].text, "42");
}

TEST_F(ProbeModuleTest, DrawsSwapsAndSurvivesContextLoss) {
  const PP_Instance instance = Create();
  // Gives the module the size for its context, and must come before "draw".
  host_.ChangeView(instance, 32, 16);
  // Removes the "view" message just posted, so that the wait below can only be ended by "swapped".
  host_.ClearPostedMessages();
  ASSERT_TRUE(host_.PostMessageToInstance(
      instance, Value::Dict({{"type", "draw"}, {"r", 0}, {"g", 1}, {"b", 0}})));
  ASSERT_TRUE(host_.RunUntil(
      [&] {
        // Waits for both halves: the host counting the swap, and the module's callback having
        // posted its message.
        return host_.CompletedSwapCount(instance) == 1 && !host_.MessagesFrom(instance).empty();
      },
      5s));
  EXPECT_THAT(host_.MessagesFrom(instance),
              ElementsAre(Value::Dict({{"type", "swapped"}, {"result", 0}})));
  const std::optional<wfhost::Picture> picture = host_.ReadPresentedPicture(instance);
  ASSERT_TRUE(picture.has_value());
  if (wfhost::PixelsAvailable()) {  // the GL recorder draws none
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 16);
    // The last pixel of a 32x16 picture, counting from 0, so the clear must have covered the full
    // size. Green 1 and the module's fixed alpha of 1.0 both become 255.
    EXPECT_EQ(picture->At(31, 15), (wfhost::Rgba{0, 255, 0, 255}));
  }
  EXPECT_EQ(host_.ThreadViolationCount(), 0);

  host_.ClearPostedMessages();
  EXPECT_TRUE(host_.LoseContext(instance));
  // Checked without running the loop, so the module must have been told inside LoseContext.
  EXPECT_THAT(host_.MessagesFrom(instance), ElementsAre(Value::Dict({{"type", "lost"}})));
  EXPECT_EQ(ConsoleTexts().back(), "context lost");

  // The context is already gone, so DidDestroy finds a handle of 0 and releases nothing; a second
  // release would show up in the stray reference count below.
  host_.DestroyInstance(instance);
  host_.UnloadModule();
  EXPECT_EQ(host_.LiveResourceCount(), 0);
  EXPECT_TRUE(host_.LiveContexts().empty());
  EXPECT_EQ(host_.LiveVarCount(), 0);
  EXPECT_EQ(host_.StrayReferenceCount(), 0);
}

}  // namespace
