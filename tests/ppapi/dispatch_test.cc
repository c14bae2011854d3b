// The entry points and the module's dispatch of host calls to instances.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppp.h"
#include "ppapi/c/ppp_input_event.h"
#include "ppapi/cpp/module.h"
#include "wrapper_test.h"

namespace wf_test {
namespace {

using ::testing::ElementsAre;

using DispatchTest = WrapperTest;

// Each case switches on a single cause of failure. Whatever the cause, the host gets
// PP_ERROR_FAILED, no module singleton is left and no interface is offered.
TEST_F(DispatchTest, RefusedModuleLeavesNothingBehind) {
  struct Case {
    const char* what;
    bool create_returns_null;
    bool withhold_core;
    bool init_result;
  };
  const Case cases[] = {
      {"factory gives no module", true, false, true},
      {"host lacks PPB_Core;1.0", false, true, true},
      {"module Init answers false", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the settings of the previous case before new ones are made.
    TestModuleState::Reset();
    TestModuleState::Get().create_module_returns_null = c.create_returns_null;
    TestModuleState::Get().module_init_result = c.init_result;
    if (c.withhold_core) {
      host_.WithholdInterface("PPB_Core;1.0");
    } else {
      // The host lives through all cases, so the interface withheld in the second must be given
      // back, or the third would fail for the wrong reason.
      host_.RestoreInterface("PPB_Core;1.0");
    }
    EXPECT_EQ(PPP_InitializeModule(ModuleSession::kModuleId, Getter()), PP_ERROR_FAILED);
    EXPECT_EQ(pp::Module::Get(), nullptr);
    EXPECT_EQ(PPP_GetInterface("PPP_Instance;1.1"), nullptr);
  }
}

// The singleton is set after Init has succeeded, so code inside a module's Init cannot rely on
// pp::Module::Get(). That order also keeps a refused module from ever being visible.
TEST_F(DispatchTest, ModuleIsNotTheSingletonDuringItsInit) {
  StartModule();
  EXPECT_FALSE(TestModuleState::Get().module_get_seen_in_init);
  EXPECT_NE(pp::Module::Get(), nullptr);
  EXPECT_EQ(pp::Module::Get()->pp_module(), ModuleSession::kModuleId);
  EXPECT_EQ(pp::Module::Get()->get_browser_interface(), Getter());
}

TEST_F(DispatchTest, InstanceIsInTheTableDuringInitAndOutOfItDuringDestruction) {
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(5, {{"a", "1"}, {"b", "2"}}));
  ModuleSession::Destroy(5);
  // The exact list fixes the order: Init sees both attributes in the order given and already finds
  // its instance in the table, so host calls made from Init can be routed back to it.
  EXPECT_THAT(TestModuleState::Get().events, ElementsAre("init 5 argc=2", "attr a=1", "attr b=2",
                                                         "in-table-during-init 5", "destroy 5"));
  EXPECT_EQ(pp::Module::Get()->InstanceForPPInstance(5), nullptr);
}

// A false result from Init does not delete the object. The entry goes away in DidDestroy, so the
// host has to send that for refused instances too.
TEST_F(DispatchTest, RefusedInstanceStaysUntilDidDestroy) {
  StartModule();
  TestModuleState::Get().instance_init_result = false;
  EXPECT_FALSE(ModuleSession::Create(6));
  EXPECT_NE(pp::Module::Get()->InstanceForPPInstance(6), nullptr);
  ModuleSession::Destroy(6);
  EXPECT_EQ(pp::Module::Get()->InstanceForPPInstance(6), nullptr);
}

// Unlike a refused instance, a missing object leaves no table entry, so there is nothing to
// destroy afterwards.
TEST_F(DispatchTest, NoInstanceObjectAnswersFalse) {
  StartModule();
  TestModuleState::Get().create_instance_returns_null = true;
  EXPECT_FALSE(ModuleSession::Create(7));
  EXPECT_EQ(pp::Module::Get()->InstanceForPPInstance(7), nullptr);
}

// Handle 99 was never created. Calls for it must answer false or do nothing, and destroying it
// must leave instance 8 in place.
TEST_F(DispatchTest, UnknownHandlesAreIgnored) {
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(8));
  const auto* instance = ModuleSession::InstanceInterface();
  const auto* input =
      static_cast<const PPP_InputEvent_0_1*>(PPP_GetInterface("PPP_InputEvent;0.1"));
  // Position and size, clip, the two scales and the scroll offset; the view is valid, so the
  // handle alone is the reason the call is ignored.
  const PP_Resource view = NewView({{1, 2}, {30, 40}}, {{0, 0}, {30, 40}}, 2.0f, 1.0f, {0, 0});
  instance->DidChangeView(99, view);
  instance->DidChangeFocus(99, PP_TRUE);
  EXPECT_EQ(instance->HandleDocumentLoad(99, 0), PP_FALSE);
  EXPECT_EQ(input->HandleInputEvent(99, 0), PP_FALSE);
  instance->DidDestroy(99);
  EXPECT_TRUE(TestModuleState::Get().view_rects.empty());
  EXPECT_TRUE(TestModuleState::Get().focus.empty());
  EXPECT_NE(pp::Module::Get()->InstanceForPPInstance(8), nullptr);
  // The known instance gets the defaults: no document load, no input event consumed.
  EXPECT_EQ(instance->HandleDocumentLoad(8, 0), PP_FALSE);
  EXPECT_EQ(input->HandleInputEvent(8, 0), PP_FALSE);
  ModuleSession::Destroy(8);
}

TEST_F(DispatchTest, HostCallsAfterShutdownDoNothing) {
  StartModule();
  // Fetched while the module runs, because the lookup gives null after shutdown. A host may still
  // hold these tables, so their functions have to cope without a module.
  const auto* instance = ModuleSession::InstanceInterface();
  const auto* messaging = ModuleSession::MessagingInterface();
  StopModule();
  const char* names[] = {"channel"};
  const char* values[] = {"x"};
  EXPECT_EQ(instance->DidCreate(3, 1, names, values), PP_FALSE);
  EXPECT_EQ(instance->HandleDocumentLoad(3, 0), PP_FALSE);
  instance->DidChangeFocus(3, PP_TRUE);
  instance->DidDestroy(3);
  // An integer var carries no reference count, so this call needs no release.
  messaging->HandleMessage(3, PP_MakeInt32(1));
  EXPECT_TRUE(TestModuleState::Get().events.empty());
  EXPECT_TRUE(TestModuleState::Get().focus.empty());
}

// The view resource belongs to the caller. The wrapper takes a reference of its own for the length
// of the call and has to drop it, or the count would be 2 afterwards.
TEST_F(DispatchTest, DidChangeViewWrapsTheViewForTheCallOnly) {
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(9));
  const PP_Resource view =
      NewView({{10, 20}, {300, 200}}, {{0, 0}, {300, 200}}, 2.0f, 1.0f, {0, 0});
  ModuleSession::InstanceInterface()->DidChangeView(9, view);
  ASSERT_EQ(TestModuleState::Get().view_rects.size(), 1u);
  EXPECT_EQ(TestModuleState::Get().view_rects[0], pp::Rect(10, 20, 300, 200));
  EXPECT_EQ(TestModuleState::Get().view_scales[0], 2.0f);
  EXPECT_EQ(knobs_.ResourceRefCount(view), 1);  // the wrapper's reference is gone again
  // PP_Bool comes from C and can hold other values than 0 and 1; 7 must arrive as true.
  ModuleSession::InstanceInterface()->DidChangeFocus(9, static_cast<PP_Bool>(7));
  EXPECT_THAT(TestModuleState::Get().focus, ElementsAre(true));  // any non-zero is true
  ModuleSession::Destroy(9);
}

TEST_F(DispatchTest, HandleMessageAdoptsTheHostsReference) {
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(10));
  // The host hands over one reference with each message; after the call none is left,
  // whether or not an instance took the message.
  ModuleSession::MessagingInterface()->HandleMessage(10, NewString("hello"));
  // No instance 77 exists, so nobody reads the message, but its reference must be released all the
  // same.
  ModuleSession::MessagingInterface()->HandleMessage(77, NewString("nobody"));
  EXPECT_THAT(TestModuleState::Get().messages, ElementsAre("hello"));
  EXPECT_EQ(host_.LiveVarCount(), 0);
  EXPECT_EQ(host_.StrayReferenceCount(), 0);
  ModuleSession::Destroy(10);
}

TEST_F(DispatchTest, InstancesLeftAtShutdownAreNotDestroyed) {
  StartModule();
  pp::Instance* left = nullptr;
  // Catches the instance's address while Init runs; the hook refers to the local variable, which
  // must still exist when Create is called.
  TestModuleState::Get().during_init = [&left](pp::Instance* instance) { left = instance; };
  ASSERT_TRUE(ModuleSession::Create(11));
  // Removes the events of creation, so that anything found after StopModule comes from the
  // shutdown.
  TestModuleState::Get().events.clear();
  StopModule();
  // The host may skip DidDestroy on a fast shutdown; the wrapper tears nothing down then.
  EXPECT_TRUE(TestModuleState::Get().events.empty());
  // The instance is left to the end of the process, as a browser leaves it.
#if defined(__SANITIZE_ADDRESS__)
  __lsan_ignore_object(left);
#endif
  static_cast<void>(left);
}

}  // namespace
}  // namespace wf_test
