// The one reader of option items (wrenfeather-host's and serve's --user, --camera, --element,
// --fail) and of a page's scenario actions: strict values in range, the same words, one message
// naming the key, unknown keys refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "scenario_actions.h"
#include "wfserve/option_values.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using wfserve::ScenarioAction;

// Command-line items that must be refused, with a part of the message.
TEST(OptionValuesTest, BadItemsAreRefusedWithOneMessageNamingTheKey) {
  // Several rows hold forms that a lenient reader would take: strtol skips the space in " 3",
  // accepts "+3", and can read "0x3" as hexadecimal. 4294967296 is 2^32, which would wrap to uid 0
  // in 32 bits. NaN compares false with both bounds, so a check that only asks "below or above?"
  // would let it through. "0x480" has the right shape but a zero width.
  const std::pair<const char*, const char*> cases[] = {
      {"pattern=9", "pattern wants an integer from 1 to 8, got '9'"},
      {"pattern=0", "pattern wants an integer from 1 to 8"},
      {"pattern=1.5", "pattern wants an integer"},
      {"pattern=+3", "pattern wants an integer"},
      {"pattern= 3", "pattern wants an integer"},
      {"pattern=0x3", "pattern wants an integer"},
      {"pattern", "pattern needs a value (pattern=...)"},
      {"uid=0", "uid wants an integer from 1 to 4294967295, got '0'"},
      {"uid=4294967296", "uid wants an integer from 1 to 4294967295"},
      {"uid=-1", "uid wants an integer"},
      {"uid=99999999999999999999", "uid wants an integer"},  // beyond int64: not wrapped
      {"join=-1", "join wants a number from 0 to 86400, got '-1'"},
      {"leave=1e9", "leave wants a number from 0 to 86400"},
      {"fps=nan", "fps wants a number from 0.1 to 1000"},
      {"fps=inf", "fps wants a number"},
      {"size=640", "size wants WIDTHxHEIGHT with each side from 1 to 8192"},
      {"size=0x480", "size wants WIDTHxHEIGHT"},
      {"size=9000x10", "size wants WIDTHxHEIGHT"},
      {"rotation=361", "rotation wants an integer from -360 to 360"},
      {"mirrored=maybe", "mirrored wants yes or no, got 'maybe'"},
      {"no-video=2", "no-video wants yes or no"},
      {"clip=", "clip wants a text that is not empty"},
      {"colour=red", "unknown key 'colour' (keys: channel, uid"},
      {"pattern=1,pattern=2", "pattern is given twice"},
      {"=3", "an item without a key"},
  };
  for (const auto& c : cases) {
    wfserve::UserValues user;
    const std::string error = wfserve::ParseUserOption(c.first, wfserve::kCommandLineVideo, &user);
    // An accepted item returns an empty string, which contains none of these fragments, so a row
    // that is wrongly accepted fails here too.
    EXPECT_THAT(error, HasSubstr(c.second)) << c.first;
  }
}

TEST(OptionValuesTest, GoodItemsAreReadWithTheSameWordsEverywhere) {
  wfserve::UserValues user;
  // One item sets every field checked below, with several values at the edge of their range: uid
  // 4294967295 is 2^32 - 1 and pattern 8 is the highest. Spaces inside a text are kept. On failure
  // the returned message is printed by the assertion.
  ASSERT_EQ("", wfserve::ParseUserOption(
                    "uid=4294967295,size=640x360,pattern=8,rotation=-90,mirrored=true,fps=0.5,"
                    "no-video=off,join=1.5,leave=10,channel=room 2,secret=,clip=a b.y4m",
                    wfserve::kCommandLineVideo, &user));
  EXPECT_EQ(4294967295u, user.uid);
  EXPECT_EQ(640, user.video.width);
  EXPECT_EQ(360, user.video.height);
  EXPECT_EQ(8, user.video.pattern);
  EXPECT_EQ(-90, user.video.rotation);
  EXPECT_TRUE(user.video.mirrored);
  // Exact comparison works because 0.5 has an exact binary form, as has 1.5 below.
  EXPECT_EQ(0.5, user.video.fps);
  EXPECT_FALSE(user.no_video);
  EXPECT_EQ(1.5, user.join_after);
  EXPECT_EQ(10, user.leave_after);
  EXPECT_EQ("room 2", user.channel);
  // A secret given as empty differs from no secret at all: the optional must hold "" and not be
  // unset. An empty clip, by contrast, is refused above.
  EXPECT_EQ(std::optional<std::string>(""), user.secret);
  EXPECT_EQ("a b.y4m", user.video.clip);

  // The bare key counts as yes, while a bare "pattern" is refused for want of a value.
  const std::pair<const char*, bool> words[] = {
      {"mirrored", true},     {"mirrored=1", true},    {"mirrored=yes", true},
      {"mirrored=on", true},  {"mirrored=true", true}, {"mirrored=0", false},
      {"mirrored=no", false}, {"mirrored=off", false}, {"mirrored=false", false},
  };
  for (const auto& w : words) {
    wfserve::UserValues each;
    // Starting from the opposite value proves that the parser wrote the field; one left untouched
    // fails the check.
    each.video.mirrored = !w.second;
    ASSERT_EQ("", wfserve::ParseUserOption(w.first, wfserve::kCommandLineVideo, &each)) << w.first;
    EXPECT_EQ(w.second, each.video.mirrored) << w.first;
  }
}

TEST(OptionValuesTest, FailOptionsAreStrictlyInRange) {
  // 4294967295 cut to 32 signed bits would become -1, a valid status and also a valid times, so
  // the range has to be checked before narrowing. -2147483649 is one below the lowest int. A
  // leading "status=-1" does not count as an operation name.
  const std::pair<const char*, const char*> bad[] = {
      {"joinChannel,status=4294967295", "status wants an integer from -2147483648 to -1"},
      {"joinChannel,status=-1e16", "status wants an integer"},
      {"joinChannel,status=-2147483649", "status wants an integer"},
      {"joinChannel,status=0", "status wants an integer from -2147483648 to -1"},
      {"joinChannel,times=4294967296", "times wants an integer from -1 to 2147483647"},
      {"joinChannel,times=4294967295", "times wants an integer"},
      {"joinChannel,times=1.5", "times wants an integer"},
      {"joinChannel,times=-2", "times wants an integer"},
      {"joinChannel,tries=2", "unknown key 'tries' (keys: status, times)"},
      {"", "wants OPERATION"},
      {",status=-1", "wants OPERATION"},
      {"status=-1", "wants OPERATION"},
  };
  for (const auto& c : bad) {
    wfserve::FailValues fail;
    EXPECT_THAT(wfserve::ParseFailOption(c.first, &fail), HasSubstr(c.second)) << c.first;
  }
  wfserve::FailValues fail;
  ASSERT_EQ("", wfserve::ParseFailOption("joinChannel,status=-2147483648,times=-1", &fail));
  EXPECT_EQ("joinChannel", fail.operation);
  // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
  // have a wider type.
  EXPECT_EQ(-2147483647 - 1, fail.status);
  EXPECT_EQ(-1, fail.times);
  wfserve::FailValues defaults;
  ASSERT_EQ("", wfserve::ParseFailOption("initialize", &defaults));
  // With the operation alone, status is -1 and times is 1.
  EXPECT_EQ(-1, defaults.status);
  EXPECT_EQ(1, defaults.times);
}

// A page's action: JSON types instead of words, a page's smaller video limits, and no value
// is ever wrapped, cut or thrown as a library exception.
TEST(ScenarioActionsTest, BadPageValuesAreRefusedBeforeAnythingIsDone) {
  // Pairs of std::string, since the last row is joined at run time. 18446744073709551615 is 2^64 -
  // 1 and would turn into -1 as a signed 64-bit number. A size of 8192x8192 and an fps of 1000
  // pass on the command line but not here. In the last row "x" and 38 letters fill 39 bytes and
  // the next character takes bytes 40 and 41, so a cut at 40 would split it; the expected text
  // stops at 39.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"do":"fail","operation":"joinChannel","status":4294967295})", "status wants an integer"},
      {R"({"do":"fail","operation":"joinChannel","status":-1e16})", "status wants an integer"},
      {R"({"do":"fail","operation":"joinChannel","times":4294967296})", "times wants an integer"},
      {R"({"do":"fail","operation":"joinChannel","times":4294967295})", "times wants an integer"},
      {R"({"do":"fail","operation":"joinChannel","times":1.5})", "times wants an integer"},
      {R"({"do":"fail","operation":"joinChannel","times":"1"})", "times wants an integer"},
      {R"({"do":"fail","status":-1})", "\"fail\" needs an \"operation\""},
      {R"({"do":"addUser","no-video":0})", "no-video wants true or false, got '0'"},
      {R"({"do":"addUser","noVideo":"yes"})", "noVideo wants true or false"},
      {R"({"do":"addUser","mirrored":"true"})", "mirrored wants true or false"},
      {R"({"do":"addUser","uid":18446744073709551615})", "uid wants an integer from 1"},
      {R"({"do":"addUser","uid":-5})", "uid wants an integer from 1"},
      {R"({"do":"addUser","size":"8192x8192"})",
       "size wants WIDTHxHEIGHT with each side from 1 to 4096"},
      {R"({"do":"addUser","fps":1000})", "fps wants a number from 1 to 120"},
      {R"({"do":"addUser","pattern":7.5})", "pattern wants an integer"},
      {R"({"do":"addUser","secret":7})", "secret wants a text"},
      {R"({"do":"addUser","patern":7})", "unknown key 'patern'"},
      {R"({"do":"removeUser"})", "\"removeUser\" needs a \"uid\""},
      {R"({"do":"userVideo","uid":1,"enabled":0})", "enabled wants true or false"},
      {R"({"do":"event","name":"onError","ints":[1.5]})", "ints wants a list of integers"},
      {R"({"do":"event","name":"onError","ints":[18446744073709551615]})", "ints wants a list"},
      {R"({"do":"event","name":"onError","strings":"x"})", "strings wants a list of texts"},
      {R"({"do":"event"})", "\"event\" needs a \"name\""},
      {R"({"do":"dance"})", "unknown action \"dance\" (addUser, removeUser"},
      {R"({"do":7})", "an action needs a \"do\""},
      {R"([1])", "an action needs a \"do\""},
      {R"({"do":)", "an action needs a \"do\""},
      // A long value is shown cut, never inside a character.
      {"{\"do\":\"camera\",\"x" + std::string(38, 'a') + "\xc3\xa9\":1}",
       "unknown key 'x" + std::string(38, 'a') + "...'"},
  };
  for (const auto& c : cases) {
    ScenarioAction action;
    const std::string error = wfserve::ParseScenarioAction(c.first, &action);
    EXPECT_THAT(error, HasSubstr(c.second)) << c.first;
    // The JSON library's own exception texts carry this marker, so finding it would mean that one
    // had leaked into the answer.
    EXPECT_THAT(error, Not(HasSubstr("json.exception"))) << c.first;
  }
}

TEST(ScenarioActionsTest, GoodActionsAreRead) {
  // The same object is parsed into again and again, so what an earlier action left behind must not
  // show in a later one.
  ScenarioAction action;
  ASSERT_EQ("", wfserve::ParseScenarioAction(
                    R"({"do":"addUser","uid":4294967295,"size":"4096x2","pattern":7,)"
                    R"("noVideo":true,"join":0.25,"secret":"s","channel":"c"})",
                    &action));
  EXPECT_EQ(ScenarioAction::Kind::kAddUser, action.kind);
  EXPECT_EQ(4294967295u, action.user.uid);
  EXPECT_EQ(4096, action.user.video.width);
  EXPECT_EQ(7, action.user.video.pattern);
  // The table above has this key as "no-video" as well; both spellings are known and reach the
  // same true or false check.
  EXPECT_TRUE(action.user.no_video);
  EXPECT_EQ(0.25, action.user.join_after);
  EXPECT_EQ(std::optional<std::string>("s"), action.user.secret);

  ASSERT_EQ("", wfserve::ParseScenarioAction(
                    R"({"do":"fail","operation":"joinChannel","status":-2147483648,"times":-1})",
                    &action));
  EXPECT_EQ(ScenarioAction::Kind::kFail, action.kind);
  EXPECT_EQ(-2147483647 - 1, action.fail.status);
  EXPECT_EQ(-1, action.fail.times);

  ASSERT_EQ("",
            wfserve::ParseScenarioAction(R"({"do":"userVideo","uid":3,"enabled":false})", &action));
  // No picture setting came with this action, only "enabled", so the flag stays false; the
  // rotation in the next action sets it.
  EXPECT_FALSE(action.video_given);
  EXPECT_FALSE(action.enabled);
  ASSERT_EQ("",
            wfserve::ParseScenarioAction(R"({"do":"userVideo","uid":3,"rotation":90})", &action));
  EXPECT_TRUE(action.video_given);
  // "enabled" is left out here and must read as true, although the parse just before stored false
  // in this very object.
  EXPECT_TRUE(action.enabled);

  ASSERT_EQ("", wfserve::ParseScenarioAction(
                    R"({"do":"event","name":"onError","ints":[-9007199254740993,4294967295],)"
                    R"("strings":["a"]})",
                    &action));
  // -9007199254740993 is -(2^53 + 1), which a double cannot hold: read through one, it would come
  // out ending in 992. 4294967295 likewise needs more than a signed 32-bit integer.
  EXPECT_EQ((std::vector<int64_t>{-9007199254740993, 4294967295}), action.ints);
  EXPECT_EQ(std::vector<std::string>{"a"}, action.strings);
}

}  // namespace
