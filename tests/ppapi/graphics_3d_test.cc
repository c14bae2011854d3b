// pp::Resource counting, pp::Graphics3D, binding, and the context-loss dispatch of
// pp::Graphics3DClient.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppp.h"
#include "ppapi/c/ppp_graphics_3d.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/graphics_3d_client.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/resource.h"
#include "wrapper_test.h"

namespace wf_test {
namespace {

using Graphics3DTest = WrapperTest;

// The list is key/value pairs closed by PP_GRAPHICS3DATTRIB_NONE. No length is passed along with
// it, so the terminator is what stops a reader at the end of the array.
const int32_t kAttributes[] = {PP_GRAPHICS3DATTRIB_WIDTH, 64, PP_GRAPHICS3DATTRIB_HEIGHT, 32,
                               PP_GRAPHICS3DATTRIB_NONE};

// user_data must point to a std::vector<int32_t> that is still alive when the callback runs.
// Storing each result lets a test check both how often the callback ran and with which code.
void CountRun(void* user_data, int32_t result) {
  static_cast<std::vector<int32_t>*>(user_data)->push_back(result);
}

// Must be called between StartModule and the module's end, since it goes through
// pp::Module::Get(). Tests assert on the result first where a null would spoil the later steps.
pp::Instance* InstanceFor(PP_Instance handle) {
  return pp::Module::Get()->InstanceForPPInstance(handle);
}

TEST_F(Graphics3DTest, ResourceCountsCopiesAssignmentsAndDetach) {
  StartModule();
  const PP_Resource first = knobs_.CreateResource();
  const PP_Resource second = knobs_.CreateResource();
  {
    pp::Resource a(pp::PASS_REF, first);  // adopts the host's reference
    EXPECT_EQ(knobs_.ResourceRefCount(first), 1);
    pp::Resource b(a);
    EXPECT_EQ(knobs_.ResourceRefCount(first), 2);
    pp::Resource& alias = b;  // a self-assignment the compiler cannot see as one
    b = alias;
    EXPECT_EQ(knobs_.ResourceRefCount(first), 2);
    b = pp::Resource(second);
    EXPECT_EQ(knobs_.ResourceRefCount(first), 1);
    EXPECT_EQ(knobs_.ResourceRefCount(second), 2);
    const PP_Resource handed_out = b.detach();
    EXPECT_TRUE(b.is_null());
    EXPECT_EQ(knobs_.ResourceRefCount(handed_out), 2);
    pp::Resource give_back(pp::PASS_REF, handed_out);
  }
  EXPECT_EQ(knobs_.ResourceRefCount(first), 0);
  EXPECT_EQ(knobs_.ResourceRefCount(second), 1);
}

TEST_F(Graphics3DTest, ContextCallsAndSwapCompletion) {
  // An element that fills the frame: the host's instance table, answering so.
  static PPB_Instance_1_0 full_frame =
      *wfhost::Host::BrowserInterfaceAs<PPB_Instance_1_0>("PPB_Instance;1.0");
  // Only this entry of the copied table is replaced; the others still lead to the host's own
  // functions, which BindGraphics needs further down.
  full_frame.IsFullFrame = [](PP_Instance) { return PP_TRUE; };
  knobs_.OfferInterface("PPB_Instance;1.0", &full_frame);
  StartModule();
  const PP_Instance one = host_.CreateInstance({}).instance;
  ASSERT_NE(InstanceFor(one), nullptr);
  std::vector<int32_t> runs;
  {
    pp::Graphics3D context(InstanceFor(one), kAttributes);
    ASSERT_FALSE(context.is_null());
    EXPECT_EQ(knobs_.ResourceRefCount(context.pp_resource()), 1);  // adopted, not added
    pp::Graphics3D shared(InstanceFor(one), context, nullptr);
    EXPECT_FALSE(shared.is_null());
    EXPECT_EQ(context.ResizeBuffers(64, 32), PP_OK);
    EXPECT_EQ(context.ResizeBuffers(-1, 32), PP_ERROR_BADARGUMENT);
    // The call only queues the completion: runs stays empty until RunPendingCallbacks delivers
    // PP_OK, exactly once.
    EXPECT_EQ(context.SwapBuffers(pp::CompletionCallback(&CountRun, &runs)),
              PP_OK_COMPLETIONPENDING);
    EXPECT_TRUE(runs.empty());
    RunPendingCallbacks();
    EXPECT_EQ(runs, std::vector<int32_t>{PP_OK});

    EXPECT_TRUE(InstanceFor(one)->BindGraphics(context));
    EXPECT_EQ(host_.BoundContext(one), context.pp_resource());
    EXPECT_TRUE(InstanceFor(one)->IsFullFrame());
  }
  // The host holds the bound context until the element goes; then nothing is left.
  host_.DestroyInstance(one);
  EXPECT_EQ(host_.LiveResourceCount(), 0);
}

TEST_F(Graphics3DTest, WithoutTheInterfacesEveryCallFails) {
  // Withheld before StartModule, because the wrapper keeps its first answer for an interface as
  // long as the module lives.
  host_.WithholdInterface("PPB_Graphics3D;1.0");
  host_.WithholdInterface("PPB_Instance;1.0");
  StartModule();
  const PP_Instance one = host_.CreateInstance({}).instance;
  ASSERT_NE(InstanceFor(one), nullptr);
  std::vector<int32_t> runs;
  pp::Graphics3D context(InstanceFor(one), kAttributes);
  EXPECT_TRUE(context.is_null());
  // Not const, unlike kAttributes, because GetAttribs takes a list that it can write values into.
  int32_t attributes[] = {PP_GRAPHICS3DATTRIB_WIDTH, 0, PP_GRAPHICS3DATTRIB_NONE};
  EXPECT_EQ(context.GetAttribs(attributes), PP_ERROR_NOINTERFACE);
  EXPECT_EQ(context.SetAttribs(attributes), PP_ERROR_NOINTERFACE);
  EXPECT_EQ(context.ResizeBuffers(10, 10), PP_ERROR_NOINTERFACE);
  EXPECT_EQ(context.SwapBuffers(pp::CompletionCallback(&CountRun, &runs)), PP_ERROR_NOINTERFACE);
  EXPECT_EQ(host_.PendingTaskCount(), 0u);  // the callback never runs
  EXPECT_FALSE(InstanceFor(one)->BindGraphics(context));
  EXPECT_FALSE(InstanceFor(one)->IsFullFrame());
  host_.DestroyInstance(one);
}

// The client base sits after another base with data, as in a renderer, so the stored
// pointer must be the client subobject, not the object's start.
struct OtherBase {
  virtual ~OtherBase() = default;
  // Data here keeps the pp::Graphics3DClient base away from offset zero. If the object's start
  // were stored as a void* and read back as a client, the call would go through the wrong address.
  int payload[4] = {};
};

class RecordingClient : public OtherBase, public pp::Graphics3DClient {
 public:
  explicit RecordingClient(pp::Instance* instance) : pp::Graphics3DClient(instance) {}
  // Counts instead of setting a flag, so that a repeated or misdirected notification shows up in
  // the number.
  void Graphics3DContextLost() override { ++lost; }
  int lost = 0;
};

// Asks through the module's exported entry point, as a host would, and so sees just what has been
// registered by then.
const PPP_Graphics3D_1_0* Graphics3DInterface() {
  return static_cast<const PPP_Graphics3D_1_0*>(PPP_GetInterface("PPP_Graphics_3D;1.0"));
}

TEST_F(Graphics3DTest, ContextLossReachesTheClientOfThatInstance) {
  StartModule();
  // Calls DidCreate directly, so the test picks the handles itself, and each must be paired with a
  // Destroy before the module stops.
  ASSERT_TRUE(ModuleSession::Create(1));
  ASSERT_TRUE(ModuleSession::Create(2));
  EXPECT_EQ(Graphics3DInterface(), nullptr);  // until the first client exists

  auto first = std::make_unique<RecordingClient>(InstanceFor(1));
  const PPP_Graphics3D_1_0* table = Graphics3DInterface();
  ASSERT_NE(table, nullptr);
  auto second = std::make_unique<RecordingClient>(InstanceFor(2));
  EXPECT_EQ(Graphics3DInterface(), table);  // registered once

  // Two calls for handle 2 must give second exactly 2 and leave first at 0; handle 42 has no
  // instance and must change neither count.
  table->Graphics3DContextLost(2);
  table->Graphics3DContextLost(2);
  table->Graphics3DContextLost(42);  // unknown instance
  EXPECT_EQ(first->lost, 0);
  EXPECT_EQ(second->lost, 2);

  // Destroying a client ends its registration, so the next loss for handle 2 finds no target,
  // while handle 1 still reaches first.
  second.reset();
  table->Graphics3DContextLost(2);  // no client any more
  table->Graphics3DContextLost(1);
  EXPECT_EQ(first->lost, 1);

  first.reset();
  EXPECT_EQ(Graphics3DInterface(), table);  // the table stays registered
  ModuleSession::Destroy(1);
  ModuleSession::Destroy(2);
}

// Reverses the usual order of destruction: the instance goes first, so both the dispatch and the
// client's destructor have to cope with a handle that no longer resolves.
TEST_F(Graphics3DTest, ClientOutlivingItsInstanceIsHarmless) {
  StartModule();
  ASSERT_TRUE(ModuleSession::Create(1));
  auto client = std::make_unique<RecordingClient>(InstanceFor(1));
  ModuleSession::Destroy(1);
  Graphics3DInterface()->Graphics3DContextLost(1);
  EXPECT_EQ(client->lost, 0);
  client.reset();  // finds no instance to unregister from, and does nothing

  // A new instance under the same handle starts without a client.
  ASSERT_TRUE(ModuleSession::Create(1));
  // The client is looked up per instance under the interface name, so a null here shows that
  // nothing registered for the earlier instance was carried over to the reused handle.
  EXPECT_EQ(pp::Instance::GetPerInstanceObject(1, "PPP_Graphics_3D;1.0"), nullptr);
  ModuleSession::Destroy(1);
}

}  // namespace
}  // namespace wf_test
