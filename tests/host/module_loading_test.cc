// Loading and unloading modules: every failure is a clear message and leaves the host usable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "scratch_module.h"
#include "wfhost/host.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One way for a load to fail. The message must contain every string in message_has and none of
// those in message_lacks.
struct LoadFailure {
  const char* label;
  std::string path;
  std::vector<std::string> message_has;
  std::vector<std::string> message_lacks;
};

// GoogleTest finds this by argument lookup and prints the label where it would otherwise dump the
// bytes of the struct.
void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.label; }

// What the system's loader says about a file that is not there.
#if defined(_WIN32)
constexpr char kNoSuchFile[] = "error 126";  // ERROR_MOD_NOT_FOUND
#else
// Only the start of the usual "No such file or directory", which is enough for a substring match.
constexpr char kNoSuchFile[] = "No such file";
#endif

class LoadFailureTest : public ::testing::TestWithParam<LoadFailure> {};

// Runs once per entry in the list below, each time with a new host, so one failure cannot
// influence the next.
TEST_P(LoadFailureTest, AnswersAClearMessageAndStaysUsable) {
  const LoadFailure& c = GetParam();
  wfhost::Host host;
  const wfhost::Status status = host.LoadModule(c.path);
  EXPECT_FALSE(status.ok);
  for (const std::string& part : c.message_has) EXPECT_THAT(status.message, HasSubstr(part));
  for (const std::string& part : c.message_lacks) EXPECT_THAT(status.message, Not(HasSubstr(part)));
  EXPECT_FALSE(host.module_loaded());
  // With no module loaded, asking for an instance answers 0 and does not crash.
  EXPECT_EQ(host.CreateInstance({}).instance, 0);

  // The failure leaves nothing behind: a good module loads next.
  const wfhost::Status good = host.LoadModule(WF_PROBE_MODULE);
  EXPECT_TRUE(good.ok) << good.message;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, LoadFailureTest,
    ::testing::Values(
        LoadFailure{"Missing",
                    "/nonexistent/folder/wrenfeather.node",
                    {"cannot load module", "/nonexistent/folder/wrenfeather.node", kNoSuchFile},
                    {}},
        LoadFailure{"NotAModule",
                    WF_NO_EXPORTS_MODULE,
                    {"does not export", "PPP_InitializeModule", "PPP_GetInterface"},
                    {}},
        LoadFailure{"HalfAModule",
                    WF_HALF_MODULE,
                    {"does not export PPP_GetInterface"},
                    {"PPP_InitializeModule"}},
        LoadFailure{
            "InitFails", WF_INIT_FAILS_MODULE, {"PPP_InitializeModule", "answered -7"}, {}}),
    [](const ::testing::TestParamInfo<LoadFailure>& param) {
      // The label becomes the end of the test's name, as in
      // LoadFailureTest.AnswersAClearMessageAndStaysUsable/HalfAModule, so it must be unique and
      // made of letters, digits or underscores.
      return std::string(param.param.label);
    });

TEST(ModuleLoading, InitializeFailureSkipsShutdownAndSuccessfulUnloadCallsIt) {
  wfhost::Host host;
  wfhost::ModuleEntryPoints entry = wftest::ScratchModule();
  // Set before loading, since LoadModule calls the initializer at once. The value comes back in
  // the message as "answered -2".
  wftest::ScratchCounts().init_result = -2;
  const wfhost::Status failed = host.LoadModule(entry, "scratch");
  EXPECT_FALSE(failed.ok);
  EXPECT_THAT(failed.message, HasSubstr("answered -2 (PP_ERROR_FAILED)"));
  // A module that never initialised must not be shut down.
  EXPECT_EQ(wftest::ScratchCounts().shutdowns, 0);

  wftest::ScratchCounts().init_result = 0;
  ASSERT_TRUE(host.LoadModule(entry, "scratch").ok);
  // The refusal leaves the first module in place: the instance created next comes from it.
  EXPECT_FALSE(host.LoadModule(entry, "scratch").ok) << "a second module while one is loaded";
  // Left alive on purpose, so that UnloadModule has to destroy it before it calls shutdown.
  const PP_Instance instance = host.CreateInstance({}).instance;
  ASSERT_NE(instance, 0);
  host.UnloadModule();
  EXPECT_EQ(wftest::ScratchCounts().destroyed, 1) << "live instances are destroyed before shutdown";
  EXPECT_EQ(wftest::ScratchCounts().shutdowns, 1);
  EXPECT_FALSE(host.module_loaded());
  EXPECT_FALSE(host.IsLiveInstance(instance));
}

TEST(ModuleLoading, PluginInterfacesAnswerNullForUnknownNames) {
  wfhost::Host host;
  EXPECT_EQ(host.GetPluginInterface("PPP_Instance;1.1"), nullptr) << "no module yet";
  ASSERT_TRUE(host.LoadModule(WF_PROBE_MODULE).ok);
  EXPECT_NE(host.GetPluginInterface("PPP_Instance;1.1"), nullptr);
  EXPECT_NE(host.GetPluginInterfaceAs<void>("PPP_Messaging;1.0"), nullptr);
  // The probe module compares whole names including the version, so serving 1.1 does not make it
  // answer for 1.0.
  EXPECT_EQ(host.GetPluginInterface("PPP_Instance;1.0"), nullptr);
  EXPECT_EQ(host.GetPluginInterface("PPP_NoSuchThing;9.9"), nullptr);
}

TEST(ModuleLoading, ModuleWithoutInstanceInterfaceGivesNoInstance) {
  wfhost::Host host;
  wfhost::ModuleEntryPoints entry = wftest::ScratchModule();
  // Initialization is untouched, so the module still loads. The missing PPP_Instance only shows
  // when an instance is asked for, and the error then names the interface.
  entry.get_interface = [](const char*) -> const void* { return nullptr; };
  ASSERT_TRUE(host.LoadModule(entry, "empty").ok);
  const wfhost::CreateInstanceResult result = host.CreateInstance({{"channel", "x"}});
  EXPECT_EQ(result.instance, 0);
  EXPECT_FALSE(result.created);
  EXPECT_THAT(result.error, HasSubstr("PPP_Instance;1.1"));
}

TEST(HostLifetime, OnlyOneHostAtATime) {
  {
    wfhost::Host first;
    EXPECT_EQ(wfhost::Host::Current(), &first);
    // The constructor throws, so no destructor runs for the second host, and the first must still
    // be the current one afterwards.
    EXPECT_THROW(wfhost::Host second, std::logic_error);
    EXPECT_EQ(wfhost::Host::Current(), &first);
  }
  // The inner block has ended, so the first host is destroyed and its place is free for another.
  EXPECT_EQ(wfhost::Host::Current(), nullptr);
  EXPECT_EQ(wfhost::Host::GetBrowserInterface("PPB_Core;1.0"), nullptr) << "no host, no interfaces";
  wfhost::Host again;
  EXPECT_NE(wfhost::Host::GetBrowserInterface("PPB_Core;1.0"), nullptr);
}

}  // namespace
