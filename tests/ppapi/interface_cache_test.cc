// Browser-interface lookups of the wrapper: one question per interface and module, a null
// answer kept as well, and a fresh start for every new module.
#include <gtest/gtest.h>

#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/var.h"
#include "wrapper_test.h"

namespace wf_test {
namespace {

using InterfaceCacheTest = WrapperTest;

void LogThrice(pp::Instance* instance) {
  for (int i = 0; i < 3; ++i) {
    instance->LogToConsole(PP_LOGLEVEL_LOG, pp::Var(i));
  }
}

TEST_F(InterfaceCacheTest, AsksOncePerModuleAndKeepsTheAnswer) {
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(1));
  pp::Instance* instance = pp::Module::Get()->InstanceForPPInstance(1);
  const int64_t asked_before = knobs_.InterfaceRequestCount("PPB_Console;1.0");
  LogThrice(instance);
  EXPECT_EQ(knobs_.InterfaceRequestCount("PPB_Console;1.0"), asked_before + 1);
  EXPECT_EQ(host_.ConsoleEntries().size(), 3u);

  // Withdrawn later: the kept answer still serves this module.
  host_.WithholdInterface("PPB_Console;1.0");
  LogThrice(instance);
  EXPECT_EQ(host_.ConsoleEntries().size(), 6u);
  ModuleSession::Destroy(1);
}

TEST_F(InterfaceCacheTest, KeepsANullAnswerForTheModule) {
  host_.WithholdInterface("PPB_Console;1.0");
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(1));
  pp::Instance* instance = pp::Module::Get()->InstanceForPPInstance(1);
  LogThrice(instance);
  host_.RestoreInterface("PPB_Console;1.0");
  LogThrice(instance);
  EXPECT_TRUE(host_.ConsoleEntries().empty());
  EXPECT_EQ(knobs_.InterfaceRequestCount("PPB_Console;1.0"), 1);
  ModuleSession::Destroy(1);
}

TEST_F(InterfaceCacheTest, ANewModuleAsksAgain) {
  // First module: the console is withheld and that answer is cached.
  host_.WithholdInterface("PPB_Console;1.0");
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(1));
  LogThrice(pp::Module::Get()->InstanceForPPInstance(1));
  ModuleSession::Destroy(1);
  StopModule();
  EXPECT_TRUE(host_.ConsoleEntries().empty());

  // Second module in the same process, and the host now offers it.
  host_.RestoreInterface("PPB_Console;1.0");
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(2));
  LogThrice(pp::Module::Get()->InstanceForPPInstance(2));
  ModuleSession::Destroy(2);
  EXPECT_EQ(host_.ConsoleEntries().size(), 3u);
  EXPECT_EQ(host_.ConsoleEntries()[0].instance, 2);
}

TEST_F(InterfaceCacheTest, ModuleLookupsAreNotCached) {
  StartModule();
  const int64_t asked_before = knobs_.InterfaceRequestCount("PPB_View;1.2");
  pp::Module::Get()->GetBrowserInterface("PPB_View;1.2");
  pp::Module::Get()->GetBrowserInterface("PPB_View;1.2");
  EXPECT_EQ(knobs_.InterfaceRequestCount("PPB_View;1.2"), asked_before + 2);
  EXPECT_EQ(pp::Module::Get()->GetBrowserInterface("PPB_NoSuchThing;1.0"), nullptr);
}

}  // namespace
}  // namespace wf_test
