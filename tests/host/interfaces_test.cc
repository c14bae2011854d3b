// The browser interface getter: every name and version served with every slot filled, exact
// names only, withheld names answer null, unknown names are recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/c/ppb_opengles2.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_var_array.h"
#include "ppapi/c/ppb_var_dictionary.h"
#include "ppapi/c/ppb_view.h"
#include "wfhost/host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Table sizes in bytes, from the C declarations.
const std::map<std::string, size_t>& ExpectedTables() {
  // Built once on first use and then shared, so the reference handed back stays valid for the
  // whole run. The keys double as the full list of served names, so adding or dropping an
  // interface in the host means changing this map too.
  static const std::map<std::string, size_t> kTables = {
      {"PPB_Core;1.0", sizeof(PPB_Core_1_0)},
      {"PPB_Console;1.0", sizeof(PPB_Console_1_0)},
      {"PPB_Var;1.0", sizeof(PPB_Var_1_0)},
      {"PPB_Var;1.1", sizeof(PPB_Var_1_1)},
      {"PPB_Var;1.2", sizeof(PPB_Var_1_2)},
      {"PPB_VarArray;1.0", sizeof(PPB_VarArray_1_0)},
      {"PPB_VarDictionary;1.0", sizeof(PPB_VarDictionary_1_0)},
      {"PPB_Messaging;1.0", sizeof(PPB_Messaging_1_0)},
      {"PPB_Messaging;1.2", sizeof(PPB_Messaging_1_2)},
      {"PPB_View;1.0", sizeof(PPB_View_1_0)},
      {"PPB_View;1.1", sizeof(PPB_View_1_1)},
      {"PPB_View;1.2", sizeof(PPB_View_1_2)},
      {"PPB_Instance;1.0", sizeof(PPB_Instance_1_0)},
      {"PPB_Graphics3D;1.0", sizeof(PPB_Graphics3D_1_0)},
      {"PPB_OpenGLES2;1.0", sizeof(PPB_OpenGLES2_1_0)},
  };
  return kTables;
}

TEST(Interfaces, EveryNameIsServedWithEverySlotFilled) {
  wfhost::Host host;
  std::vector<std::string> names;
  for (const auto& [name, bytes] : ExpectedTables()) {
    // Collected so that the check after the loop works in the other direction too: a served name
    // that is absent from the map fails the test.
    names.push_back(name);
    const void* table = wfhost::Host::GetBrowserInterface(name.c_str());
    // Stops the test here, because the slot loop below would read through a null pointer.
    ASSERT_NE(table, nullptr) << name;
    // The tables hold nothing but function pointers, so one can be read as a plain array of
    // pointers. PPB_Console_1_0 has two functions: with 8-byte pointers, 16 / 8 gives slots 0 and
    // 1.
    const auto* slots = static_cast<void* const*>(table);
    for (size_t i = 0; i < bytes / sizeof(void*); ++i)
      EXPECT_NE(slots[i], nullptr) << name << " slot " << i;
  }
  EXPECT_THAT(wfhost::Host::ServedInterfaceNames(), UnorderedElementsAreArray(names));
  EXPECT_TRUE(host.UnknownInterfaces().empty());
}

TEST(Interfaces, NamesMatchExactlyAndUnknownOnesAreRecorded) {
  wfhost::Host host;
  // Near misses of served names: a version too high, wrong case, a trailing space and no version,
  // then a name that is not served at all.
  for (const char* name : {"PPB_Var;1.3", "ppb_core;1.0", "PPB_Core;1.0 ", "PPB_Core",
                           "PPB_OpenGLES2InstancedArrays;1.0"}) {
    EXPECT_EQ(wfhost::Host::GetBrowserInterface(name), nullptr) << name;
  }
  // A null name is answered but not recorded: the list below holds just the five strings, in the
  // order they were asked for.
  EXPECT_EQ(wfhost::Host::GetBrowserInterface(nullptr), nullptr);
  EXPECT_THAT(host.UnknownInterfaces(),
              ElementsAre("PPB_Var;1.3", "ppb_core;1.0", "PPB_Core;1.0 ", "PPB_Core",
                          "PPB_OpenGLES2InstancedArrays;1.0"));
}

TEST(Interfaces, WithholdingOneVersionLeavesTheOthers) {
  wfhost::Host host;
  for (const auto& entry : ExpectedTables()) {
    const std::string& name = entry.first;
    host.WithholdInterface(name);
    // Withholding takes effect on the next lookup, with no need for a new host.
    EXPECT_EQ(wfhost::Host::GetBrowserInterface(name.c_str()), nullptr) << name;
    for (const auto& other : ExpectedTables()) {
      if (other.first != name) {
        EXPECT_NE(wfhost::Host::GetBrowserInterface(other.first.c_str()), nullptr) << other.first;
      }
    }
    // Must come before the next round, where this name is one of the others that have to be
    // served.
    host.RestoreInterface(name);
    EXPECT_NE(wfhost::Host::GetBrowserInterface(name.c_str()), nullptr) << name;
  }
  EXPECT_TRUE(host.UnknownInterfaces().empty()) << "withheld names are known names";
}

TEST(Interfaces, ViewAndInstanceCallsOnBadHandlesAreHarmless) {
  // No module is loaded, so no instance or resource exists and every number tried below is a bad
  // handle.
  wfhost::Host host;
  const auto* view = wfhost::Host::BrowserInterfaceAs<PPB_View_1_2>("PPB_View;1.2");
  const auto* view11 = wfhost::Host::BrowserInterfaceAs<PPB_View_1_1>("PPB_View;1.1");
  const auto* instance = wfhost::Host::BrowserInterfaceAs<PPB_Instance_1_0>("PPB_Instance;1.0");
  const auto* g3d = wfhost::Host::BrowserInterfaceAs<PPB_Graphics3D_1_0>("PPB_Graphics3D;1.0");
  for (PP_Resource bad : {0, 1, 4242, -1}) {
    PP_Rect rect{{1, 2}, {3, 4}};
    EXPECT_EQ(view->IsView(bad), PP_FALSE);
    EXPECT_EQ(view->GetRect(bad, &rect), PP_FALSE);
    EXPECT_EQ(view->GetDeviceScale(bad), 0.0f);
    EXPECT_EQ(view11->GetDeviceScale(bad), 0.0f);
    EXPECT_EQ(view->GetCSSScale(bad), 0.0f);
    EXPECT_EQ(instance->BindGraphics(bad, bad), PP_FALSE);
    EXPECT_EQ(g3d->IsGraphics3D(bad), PP_FALSE);
    EXPECT_EQ(g3d->Create(bad, 0, nullptr), 0) << "no such instance";
    // The size 1x1 is a valid one, so the error can only be about the handle.
    EXPECT_EQ(g3d->ResizeBuffers(bad, 1, 1), PP_ERROR_BADRESOURCE);
  }
  // The refused Create calls must not leave a half-made resource behind.
  EXPECT_EQ(host.LiveResourceCount(), 0);
}

}  // namespace
