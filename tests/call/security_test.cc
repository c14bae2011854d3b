// What a page and its console can learn and do: the secret never reaches a console line at any
// level, format directives in page and engine strings are printed as text, and text cut at
// the line limit still reaches the console.
#include <string>
#include <utility>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

// Every console entry of the run, the host's own included.
std::vector<std::string> EntriesHolding(const wfhost::Host& host, const std::string& text) {
  std::vector<std::string> found;
  for (const wfhost::ConsoleEntry& entry : host.ConsoleEntries()) {
    if (entry.text.find(text) != std::string::npos) {
      found.push_back(entry.text);
    }
  }
  return found;
}

Value PageRequest(const char* command, Value::Entries extra = {}) {
  Value request = Value::Dict({{"type", "Request"}, {"command", command}});
  for (Value::Entry& entry : extra) {
    request.Set(std::move(entry.first), std::move(entry.second));
  }
  return request;
}

std::vector<Value> EveryCommand() {
  std::vector<Value> requests;
  for (const char* command :
       {"GetAllDevices", "GetCurrentRecordingDevice", "GetCurrentPlaybackDevice",
        "GetCurrentVideoDevice", "GetRecordingDeviceVolume", "GetPlaybackDeviceVolume"}) {
    requests.push_back(PageRequest(command));
  }
  for (const char* command :
       {"SetCurrentRecordingDevice", "SetCurrentPlaybackDevice", "SetCurrentVideoDevice"}) {
    requests.push_back(PageRequest(command, {{"deviceId", "nope"}}));
  }
  for (const char* command : {"SetRecordingDeviceVolume", "SetPlaybackDeviceVolume"}) {
    requests.push_back(PageRequest(command, {{"volume", 0.5}}));
  }
  return requests;
}

// A whole call with every path that writes: start-up (its encryption steps failing or not),
// a remote user with the same secret and its video, events, every page request, a lost
// context and the shutdown. No console line at any level holds the secret.
TEST_F(CallTest, TheSecretNeverReachesAnyConsoleLine) {
  const struct {
    const char* what;
    const char* logging;
    bool failEncryption;
    std::string secret;
  } cases[] = {
      {"verbose, steps succeed", "on", false, "correct-horse-battery-staple"},
      {"verbose, encryption steps fail", "on", true, "correct-horse-battery-staple"},
      {"quiet, encryption steps fail", "off", true, "correct-horse-battery-staple"},
      {"verbose, a secret of format directives", "on", true, "%s%n%x-secret-%p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.failEncryption) {
      ASSERT_EQ(korsurtc_set_status("setEncryptionMode", KORSURTC_ERR_FAILED, 1), 0);
      ASSERT_EQ(korsurtc_set_status("setEncryptionSecret", KORSURTC_ERR_FAILED, 1), 0);
    }
    const PP_Instance instance =
        Start({{"channel", "vault"}, {"secret", c.secret}, {"logging", c.logging}});
    host_->ChangeView(instance, 320, 480);
    korsurtc_user_desc user{};
    user.encryptionMode = "aes-256-xts";
    user.encryptionSecret = c.secret.c_str();
    unsigned uid = 0;
    ASSERT_EQ(korsurtc_add_user("vault", &user, &uid), 0) << korsurtc_last_error();
    if (!c.failEncryption) {
      ASSERT_EQ(korsurtc_wait_calls("setupRemoteVideo({view=REMOTE_VIEW", 1, 5000), 0)
          << "the user is seen only with the same secret";
    }
    Inject("onError", {17}, {"engine error text"});
    Inject("onWarning", {8}, {"engine warning text"});
    for (const Value& request : EveryCommand()) {
      EXPECT_TRUE(Post(instance, request)) << request;
    }
    EXPECT_TRUE(host_->LoseContext(instance));
    Settle();
    host_->DestroyInstance(instance);
    host_->RunUntilIdle();

    EXPECT_TRUE(HasCall(EngineCalls(), "setEncryptionSecret(")) << "the secret reached the engine";
    EXPECT_FALSE(host_->ConsoleEntries().empty());
    EXPECT_EQ(EntriesHolding(*host_, c.secret), std::vector<std::string>());
    EXPECT_EQ(EntriesHolding(*host_, c.secret.substr(0, 8)), std::vector<std::string>());
    for (const Value& message : host_->MessagesFrom(instance)) {
      EXPECT_EQ(message.ToString().find(c.secret), std::string::npos) << message;
    }
    ASSERT_EQ(korsurtc_remove_user(uid), 0);
    host_->ClearConsoleEntries();
    korsurtc_reset();
  }
}

// Text from the page or the engine is an argument of the formatter, never its format: the
// directives show as they were written, and nothing reads or writes through them.
TEST_F(CallTest, FormatDirectivesInOutsideStringsArePrintedAsText) {
  const std::vector<std::string> directives = {"%s%n",     "%n%n%n%n",   "%x%x%x%x%x%x",
                                               "%1$s%2$n", "%99999999d", "%ls%hhn%"};
  const std::string channel = "%s%n%p";
  const PP_Instance instance = Start({{"channel", channel}, {"logging", "on"}});
  Settle();
  EXPECT_TRUE(ConsoleContains("Channel (" + channel + ") joined."));
  for (const std::string& text : directives) {
    SCOPED_TRACE(text);
    host_->ClearConsoleEntries();
    EXPECT_FALSE(Post(instance, Request(text)));
    EXPECT_EQ(ConsoleAt(PP_LOGLEVEL_ERROR),
              std::vector<Line>{Error("Invalid message: unknown command (" + text + ").")});
    ExpectResponse(Post(instance, Request("SetCurrentVideoDevice", {{"deviceId", text}})),
                   "SetCurrentVideoDevice", "result", false);
    host_->ClearConsoleEntries();
    Inject("onError", {5}, {text.c_str()});
    Inject("onAudioDeviceStateChanged", {1, 2}, {text.c_str()});
    host_->RunUntilIdle();
    EXPECT_TRUE(ConsoleContains("Error occured: 5, " + text));
    EXPECT_TRUE(ConsoleContains("deviceId: (" + text + ")."));
  }
}

// Page text that the line limit cuts inside a character: the host takes only UTF-8, so the
// line must still be UTF-8 to arrive at all; it ends at the last whole character.
TEST_F(CallTest, PageTextCutInsideACharacterStillReachesTheConsole) {
  const PP_Instance instance = StartQuiet("off");
  const std::string prefix = "Invalid message: unknown command (";  // 34 bytes
  std::string command;
  while (command.size() < 1200) {
    command += "\xE2\x82\xAC";  // U+20AC: 34 + 3k never ends at 1023
  }
  EXPECT_FALSE(Post(instance, Request(command)));
  const std::string whole = prefix + command.substr(0, (1023 - prefix.size()) / 3 * 3);
  EXPECT_EQ(Console(), std::vector<Line>{Error(whole)});
  // Bytes from the page that are not UTF-8 arrive as replacement characters.
  host_->ClearConsoleEntries();
  EXPECT_FALSE(Post(instance, Request("\xff\xfeGetAllDevices")));
  EXPECT_EQ(Console(),
            std::vector<Line>{Error(prefix + "\xEF\xBF\xBD\xEF\xBF\xBD" + "GetAllDevices).")});
}

}  // namespace
}  // namespace calltest
