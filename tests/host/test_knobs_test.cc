// wfhost::TestKnobs: offered tables stand in for the host's until withdrawn and withholding
// still wins; requests, references, resources made by the test and loop tasks are counted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_view.h"
#include "wfhost/host.h"
#include "wfhost/test_knobs.h"

namespace {

using ::testing::ElementsAre;

// Each call is one request in the counts checked at the end of the first test, so adding or
// removing an Ask changes those numbers.
const void* Ask(const char* name) { return wfhost::Host::GetBrowserInterface(name); }

TEST(TestKnobs, OfferedTablesStandInUntilWithdrawnAndWithholdingWins) {
  wfhost::Host host;
  wfhost::TestKnobs knobs(host);
  const void* own_console = Ask("PPB_Console;1.0");
  // Plain ints will do as tables, because only their addresses are compared and nothing is called
  // through them.
  const int console_stand_in = 0;
  const int query_table = 0;
  knobs.OfferInterface("PPB_Console;1.0", &console_stand_in);    // a name the host serves
  knobs.OfferInterface("PPB_OpenGLES2Query;1.0", &query_table);  // one it does not
  EXPECT_EQ(Ask("PPB_Console;1.0"), &console_stand_in);
  EXPECT_EQ(Ask("PPB_OpenGLES2Query;1.0"), &query_table);

  host.WithholdInterface("PPB_Console;1.0");
  host.WithholdInterface("PPB_OpenGLES2Query;1.0");
  EXPECT_EQ(Ask("PPB_Console;1.0"), nullptr);
  EXPECT_EQ(Ask("PPB_OpenGLES2Query;1.0"), nullptr);
  host.RestoreInterface("PPB_Console;1.0");
  host.RestoreInterface("PPB_OpenGLES2Query;1.0");
  EXPECT_EQ(Ask("PPB_Console;1.0"), &console_stand_in);
  // A name that is offered, or offered and withheld, does not count as unknown, even if the host
  // has no table of its own for it.
  EXPECT_TRUE(host.UnknownInterfaces().empty());

  knobs.OfferInterface("PPB_Console;1.0", nullptr);
  knobs.OfferInterface("PPB_OpenGLES2Query;1.0", nullptr);
  EXPECT_EQ(Ask("PPB_Console;1.0"), own_console);
  EXPECT_EQ(Ask("PPB_OpenGLES2Query;1.0"), nullptr);
  EXPECT_THAT(host.UnknownInterfaces(), ElementsAre("PPB_OpenGLES2Query;1.0"));

  // Every request counts: served, offered, withheld and unknown alike.
  EXPECT_EQ(knobs.InterfaceRequestCount("PPB_Console;1.0"), 5);
  EXPECT_EQ(knobs.InterfaceRequestCount("PPB_OpenGLES2Query;1.0"), 3);
  EXPECT_EQ(knobs.InterfaceRequestCount("PPB_Never;1.0"), 0);
}

TEST(TestKnobs, ReferencesResourcesAndTasksAreCounted) {
  wfhost::Host host;
  wfhost::TestKnobs knobs(host);
  const auto* core = wfhost::Host::BrowserInterfaceAs<PPB_Core_1_0>("PPB_Core;1.0");
  const auto* view = wfhost::Host::BrowserInterfaceAs<PPB_View_1_2>("PPB_View;1.2");
  const auto* var10 = wfhost::Host::BrowserInterfaceAs<PPB_Var_1_0>("PPB_Var;1.0");
  const auto* var12 = wfhost::Host::BrowserInterfaceAs<PPB_Var_1_2>("PPB_Var;1.2");

  wfhost::ViewState state;
  state.rect = {{1, 2}, {30, 40}};
  const PP_Resource made_view = knobs.CreateView(state);
  const PP_Resource plain = knobs.CreateResource();
  PP_Rect rect{};
  EXPECT_EQ(view->GetRect(made_view, &rect), PP_TRUE);
  EXPECT_EQ(rect.point.x, 1);
  EXPECT_EQ(rect.size.height, 40);
  EXPECT_EQ(view->IsView(plain), PP_FALSE);
  core->AddRefResource(plain);
  EXPECT_EQ(knobs.ResourceRefCount(plain), 2);
  // The count goes from 1 at creation to 2 with AddRef, so two releases are needed to bring it to
  // 0 and free the resource.
  core->ReleaseResource(plain);
  core->ReleaseResource(plain);
  core->ReleaseResource(made_view);
  EXPECT_EQ(knobs.ResourceRefCount(plain), 0);
  EXPECT_EQ(host.LiveResourceCount(), 0);

  // Only version 1.0 of VarFromUtf8 takes a module; the odd 77 is easy to recognise when the
  // recorded arguments are read back.
  const PP_Var text = var10->VarFromUtf8(77, "abc", 3);
  var12->AddRef(text);
  EXPECT_EQ(knobs.VarRefCount(text), 2);
  EXPECT_EQ(knobs.VarRefCount(PP_MakeInt32(5)), 0);  // not counted
  var12->Release(text);
  var12->Release(text);
  EXPECT_EQ(knobs.VarRefCount(text), 0);
  EXPECT_THAT(knobs.Var10ModuleArguments(), ElementsAre(77));

  // The host may have run tasks already, so the test measures the increase.
  const int64_t ran = knobs.MainLoopTasksRun();
  int runs = 0;
  host.PostTask([&] {
    ++runs;
    host.PostTask([&] { ++runs; });
  });
  // The inner task is posted while the outer one runs, and the same RunUntilIdle must still pick
  // it up.
  host.RunUntilIdle();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(knobs.MainLoopTasksRun(), ran + 2);
  EXPECT_EQ(host.StrayReferenceCount(), 0);
}

}  // namespace
