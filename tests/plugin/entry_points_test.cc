// The exports of wrenfeather.node as the host sees them, linked in-process.
#include <string>

#include <gtest/gtest.h>

#include "instance/engine_instance.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/module.h"
#include "plugin_test.h"

namespace wf_test {
namespace {

using EntryPointsTest = PluginTest;

// The lookup is by exact string, version included. The first two entries are also compared with
// each other below.
const char* const kServed[] = {"PPP_Instance;1.1", "PPP_Messaging;1.0", "PPP_InputEvent;0.1"};

// Asks for the same names before start, while running and after shutdown, so an interface handed
// out without a module behind it shows up in either phase.
TEST_F(EntryPointsTest, InterfacesExistOnlyWhileTheModuleDoes) {
  for (const char* name : kServed) {
    EXPECT_EQ(PPP_GetInterface(name), nullptr) << name << " before initialization";
  }
  StartModule();
  for (const char* name : kServed) {
    EXPECT_NE(PPP_GetInterface(name), nullptr) << name;
  }
  // Two names must give two tables; a lookup that returned one pointer for everything would pass
  // the loop above.
  EXPECT_NE(PPP_GetInterface(kServed[0]), PPP_GetInterface(kServed[1]));
  StopModule();
  for (const char* name : kServed) {
    EXPECT_EQ(PPP_GetInterface(name), nullptr) << name << " after shutdown";
  }
  PPP_ShutdownModule();  // a second shutdown is harmless
}

// Runs with the module started, because without one every name gives null and the test would prove
// nothing. The names vary version, case, surrounding blanks and a missing version.
TEST_F(EntryPointsTest, NamesMatchExactly) {
  StartModule();
  const char* const near_misses[] = {
      "PPP_Instance;1.0",   "PPP_Instance;1.2",
      "ppp_instance;1.1",   "PPP_INSTANCE;1.1",
      "PPP_Instance;1.1 ",  " PPP_Instance;1.1",
      "PPP_Instance",       "PPP_Instance;1",
      "PPP_Messaging;1.1",  "PPP_messaging;1.0",
      "PPP_InputEvent;0.2", "PPP_InputEvent;1.0",
      "PPP_Graphics3D;1.0", "PPP_Graphics_3D;1.0",  // no renderer has registered it
      "PPB_Instance;1.0",   "",
  };
  for (const char* name : near_misses) {
    EXPECT_EQ(PPP_GetInterface(name), nullptr) << '"' << name << '"';
  }
  EXPECT_EQ(PPP_GetInterface(nullptr), nullptr);
}

TEST_F(EntryPointsTest, HostWithoutCoreGetsFailedAndNoModule) {
  // Has to come before initialization, which is when the missing interface makes the module fail.
  host_.WithholdInterface("PPB_Core;1.0");
  EXPECT_EQ(PPP_InitializeModule(ModuleSession::kModuleId, Getter()), PP_ERROR_FAILED);
  EXPECT_EQ(pp::Module::Get(), nullptr);
  EXPECT_EQ(PPP_GetInterface("PPP_Instance;1.1"), nullptr);
}

TEST_F(EntryPointsTest, EachElementGetsItsOwnEngineInstance) {
  StartModule();
  // Created without a channel, so these are refused, but a refused instance stays in the module's
  // table until it is destroyed; the lookups below rely on that.
  ModuleSession::Create(1);
  ModuleSession::Create(2);
  pp::Instance* first = pp::Module::Get()->InstanceForPPInstance(1);
  pp::Instance* second = pp::Module::Get()->InstanceForPPInstance(2);
  EXPECT_NE(dynamic_cast<corvale::EngineInstance*>(first), nullptr);
  EXPECT_NE(dynamic_cast<corvale::EngineInstance*>(second), nullptr);
  EXPECT_NE(first, second);
  ModuleSession::Destroy(1);
  ModuleSession::Destroy(2);
  // Destroying both must empty the table, or a stale entry would outlast its element.
  EXPECT_TRUE(pp::Module::Get()->current_instances().empty());
}

}  // namespace
}  // namespace wf_test
