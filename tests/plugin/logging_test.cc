// The console logger: target, verbose flag, line limit and threads.
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "logging/logging.h"
#include "plugin_test.h"

namespace wf_test {
namespace {

using corvale::LogError;
using corvale::LogVerbose;
using corvale::LogWarning;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Starts the module for each test and remembers the instances made through Create, so that those a
// test leaves behind, even after a failed ASSERT, are destroyed at the end.
class LoggingTest : public PluginTest {
 protected:
  void SetUp() override { StartModule(); }
  void TearDown() override {
    // Calls the session directly: the fixture's own Destroy erases from created_ and would
    // invalidate this loop's iterator.
    for (PP_Instance instance : created_) {
      ModuleSession::Destroy(instance);
    }
  }
  // The result is ignored on purpose: no test here passes a channel, so the instance is refused,
  // but it still takes the console target and must be destroyed later.
  void Create(PP_Instance instance, const Attributes& attributes) {
    ModuleSession::Create(instance, attributes);
    created_.insert(instance);
  }
  void Destroy(PP_Instance instance) {
    ModuleSession::Destroy(instance);
    // Without the erase, TearDown would destroy the instance a second time.
    created_.erase(instance);
  }

  std::set<PP_Instance> created_;
};

// The module runs but no instance exists, so there is no console to write to and the lines are not
// kept for later.
TEST_F(LoggingTest, LinesBeforeAnyTargetAreDropped) {
  LogError("error %d", 1);
  LogWarning("warning %d", 2);
  LogVerbose("verbose %d", 3);
  EXPECT_THAT(host_.ConsoleEntries(), IsEmpty());
}

TEST_F(LoggingTest, EachLevelMakesOneEntry) {
  Create(1, {{"logging", "on"}});
  LogError("Error: %s failed with %d", "engine_->leaveChannel()", -7);
  // "%%" has to come out as a single percent sign, which shows that the text went through
  // printf-style formatting.
  LogWarning("%u%%", 50u);
  LogVerbose("EngineInstance::%s() called.", "DidChangeView");
  const std::vector<wfhost::ConsoleEntry> console = host_.ConsoleEntries();
  ASSERT_EQ(console.size(), 3u);
  EXPECT_EQ(console[0].level, PP_LOGLEVEL_ERROR);
  EXPECT_EQ(console[0].text, "Error: engine_->leaveChannel() failed with -7");
  EXPECT_EQ(console[1].level, PP_LOGLEVEL_WARNING);
  EXPECT_EQ(console[1].text, "50%");
  EXPECT_EQ(console[2].level, PP_LOGLEVEL_LOG);
  EXPECT_EQ(console[2].text, "EngineInstance::DidChangeView() called.");
}

TEST_F(LoggingTest, LongLinesAreCutAfter1023Characters) {
  Create(1, {{"logging", "on"}});
  std::string message;
  // The digits run 0 to 9 over and over until the text has 2000 characters, so a cut that is off
  // by one or a dropped character changes the comparison.
  for (int i = 0; message.size() < 2000; ++i) {
    message += std::to_string(i % 10);  // every position distinct from its neighbours
  }
  LogError("%s", message.c_str());
  LogVerbose("%s", message.c_str());
  const std::vector<wfhost::ConsoleEntry> console = host_.ConsoleEntries();
  ASSERT_EQ(console.size(), 2u);
  EXPECT_EQ(console[0].text, message.substr(0, 1023));
  EXPECT_EQ(console[1].text, message.substr(0, 1023));
  // 1023 characters is the longest text that passes uncut; the check guards against losing the
  // last one.
  LogError("%s", message.substr(0, 1023).c_str());
  EXPECT_EQ(host_.ConsoleEntries().back().text.size(), 1023u);  // exactly the limit is whole
}

// The browser makes null of a string var that is not UTF-8, and the line would be lost: each
// line reaches the console as valid UTF-8 within the 1023-byte limit.
TEST_F(LoggingTest, LinesAreValidUtf8WithinTheLimit) {
  Create(1, {});
  const std::string euro = "\xE2\x82\xAC";  // U+20AC, three bytes
  const std::string fffd = "\xEF\xBF\xBD";  // U+FFFD
  // The pads leave one and two bytes below the limit. After 1022 bytes the three-byte euro sign
  // does not fit and goes as a whole; after 1021 the two-byte character fits exactly, while a
  // three-byte U+FFFD does not and is left out.
  const std::string pad1022(1022, 'a');
  const std::string pad1021(1021, 'a');
  // The number of replacements follows the longest valid prefix: E2 82 could begin a character and
  // gives one U+FFFD, whereas ED A0 could not, so each byte of ED A0 80 gives its own.
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"valid multi-byte text is kept", "caf\xC3\xA9 " + euro + " \xF0\x9F\x99\x82",
       "caf\xC3\xA9 " + euro + " \xF0\x9F\x99\x82"},
      {"a stray continuation byte", "a\x80z", "a" + fffd + "z"},
      {"a lone lead byte", "a\xC3z", "a" + fffd + "z"},
      {"a cut sequence is one replacement", "a\xE2\x82z", "a" + fffd + "z"},
      {"an incomplete character at the very end of uncut text", "a\xE2\x82", "a" + fffd},
      {"overlong form", "\xC0\xAF", fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"latin-1 bytes", "\xE9t\xE9", fffd + "t" + fffd},
      {"a character cut by the limit is dropped", pad1022 + euro, pad1022},
      {"a character that ends at the limit stays", pad1021 + "\xC3\xA9" + "tail",
       pad1021 + "\xC3\xA9"},
      {"replacements never pass the limit", pad1021 + "\xFF\xFF", pad1021},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // ConsoleOf must return this case's line alone, since all cases share instance 1.
    host_.ClearConsoleEntries();
    LogError("%s", c.text.c_str());
    const std::vector<std::string> console = ConsoleOf(1);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], c.shown);
    EXPECT_LE(console[0].size(), 1023u);
  }
}

// The value must be exactly "on": another case or a trailing blank leaves verbose off. Errors and
// warnings are written whatever the setting, and with a repeated attribute the last one counts.
TEST_F(LoggingTest, VerboseOnlyForExactlyOn) {
  struct Case {
    const char* what;
    Attributes attributes;
    bool verbose;
  };
  const Case cases[] = {
      {"on", {{"logging", "on"}}, true},
      {"ON", {{"logging", "ON"}}, false},
      {"On", {{"logging", "On"}}, false},
      {"on with a trailing blank", {{"logging", "on "}}, false},
      {"off", {{"logging", "off"}}, false},
      {"empty", {{"logging", ""}}, false},
      {"absent", {{"channel", ""}}, false},
      {"name in another case", {{"Logging", "on"}}, false},
      {"later value wins (on)", {{"logging", "ON"}, {"logging", "on"}}, true},
      {"later value wins (ON)", {{"logging", "on"}, {"logging", "ON"}}, false},
  };
  PP_Instance instance = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++instance;
    Create(instance, c.attributes);
    LogVerbose("verbose");
    LogError("error");
    LogWarning("warning");
    if (c.verbose) {
      EXPECT_THAT(ConsoleOf(instance), ElementsAre("verbose", "error", "warning"));
    } else {
      EXPECT_THAT(ConsoleOf(instance), ElementsAre("error", "warning"));
    }
    // Destroyed within the round, so that no target or verbose setting carries over to the next
    // case.
    Destroy(instance);
  }
}

// The logger has a single target for the whole module. Destroying an instance clears it even when
// the target is the other one: with 1 destroyed, lines no longer reach 2 although 2 still exists.
TEST_F(LoggingTest, TheLastInitTakesTheTargetAndDestroyingEitherClearsIt) {
  for (const PP_Instance destroyed : {1, 2}) {
    SCOPED_TRACE(destroyed == 1 ? "first destroyed" : "second destroyed");
    host_.ClearConsoleEntries();
    Create(1, {{"logging", "on"}});
    Create(2, {});  // takes over the target, and its verbose setting holds for both
    LogVerbose("dropped: verbose is off now");
    LogError("to the second");
    EXPECT_THAT(ConsoleOf(1), IsEmpty());
    EXPECT_THAT(ConsoleOf(2), ElementsAre("to the second"));

    Destroy(destroyed);
    // Compares counts, because "to the second" is still among the entries.
    const std::size_t entries = host_.ConsoleEntries().size();
    LogError("nowhere");
    LogWarning("nowhere");
    EXPECT_EQ(host_.ConsoleEntries().size(), entries);

    const PP_Instance survivor = destroyed == 1 ? 2 : 1;
    // Both instances must be gone before the next round creates 1 and 2 again.
    Destroy(survivor);
    Create(3, {{"logging", "on"}});  // a new Init points the logger at its instance
    LogVerbose("back");
    EXPECT_THAT(ConsoleOf(3), ElementsAre("back"));
    Destroy(3);
  }
}

// 4 threads with 100 lines each give 400 distinct texts. The count finds lost or doubled lines,
// the set finds lines mixed into one another; the order between threads is left open.
TEST_F(LoggingTest, LinesFromManyThreadsAreWholeEntries) {
  Create(1, {});
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        LogWarning("thread %d line %d", t, i);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) {
      expected.insert("thread " + std::to_string(t) + " line " + std::to_string(i));
    }
  }
  const std::vector<std::string> texts = ConsoleOf(1);
  EXPECT_EQ(texts.size(), expected.size());
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), expected);
}

// Threads keep logging while the instance is destroyed. Once Destroy has returned no further entry
// may appear, because the host may then treat the instance as gone.
TEST_F(LoggingTest, NothingIsWrittenOnceDestructionReturned) {
  Create(1, {});
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::vector<std::thread> engine_threads;
  for (int t = 0; t < 3; ++t) {
    engine_threads.emplace_back([&] {
      while (!stop) {
        LogError("engine event");
        ++written;
      }
    });
  }
  // Waits for 50 finished calls, so that destruction meets threads that are really logging.
  while (written < 50) {
    std::this_thread::yield();
  }
  Destroy(1);
  const std::size_t entries_at_destruction = host_.ConsoleEntries().size();
  const int written_at_destruction = written;
  // The counter counts calls, not entries, so it keeps rising without a target. At most three of
  // these 50 calls can have been under way when Destroy returned, one per thread; the others began
  // afterwards.
  while (written < written_at_destruction + 50) {
    std::this_thread::yield();
  }
  stop = true;
  for (std::thread& thread : engine_threads) {
    thread.join();
  }
  // Without this check the test would also pass if nothing had ever been logged.
  EXPECT_GT(entries_at_destruction, 0u);
  EXPECT_EQ(host_.ConsoleEntries().size(), entries_at_destruction);
}

// Creates vars in both directions, console lines going out and a page message coming in, and looks
// at the host's counts after the instance is gone, when nothing may hold a reference any more.
TEST_F(LoggingTest, VarReferencesAreBackToZeroAfterTheInstanceIsGone) {
  Create(1, {{"logging", "on"}});
  LogVerbose("a line");
  LogError("another line");
  ModuleSession::MessagingInterface()->HandleMessage(1, NewString("page message"));
  Destroy(1);
  // The two lines, then the page message's trace line (the refused instance, which has no
  // channel, answers nothing).
  EXPECT_EQ(host_.ConsoleEntries().size(), 3u);
  EXPECT_EQ(host_.LiveVarCount(), 0);
  EXPECT_EQ(host_.StrayReferenceCount(), 0);
  EXPECT_EQ(host_.LiveResourceCount(), 0);
}

}  // namespace
}  // namespace wf_test
