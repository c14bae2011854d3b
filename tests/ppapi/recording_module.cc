/*
 * Supplies the pp::CreateModule of the wrapper tests, whose module and instances take their
 * results from one shared TestModuleState and append what they see to it. A test sets the knobs
 * before the host call that reads them and checks the records afterwards. Nothing locks the state.
 */
#include "recording_module.h"

#include <new>

#include "ppapi/cpp/module_embedder.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"

namespace wf_test {
namespace {

class TestModule : public pp::Module {
 public:
  bool Init() override {
    TestModuleState::Get().module_get_seen_in_init = pp::Module::Get() != nullptr;
    return TestModuleState::Get().module_init_result;
  }
  pp::Instance* CreateInstance(PP_Instance instance) override {
    if (TestModuleState::Get().create_instance_returns_null) {
      return nullptr;
    }
    return new TestInstance(instance);
  }
};

std::string Tag(const char* what, PP_Instance instance) {
  return std::string(what) + " " + std::to_string(instance);
}

}  // namespace

TestModuleState& TestModuleState::Get() {
  static TestModuleState state;
  return state;
}

// Assigns over the same object, so references from Get() stay valid while knobs return to their
// defaults and during_init is dropped.
void TestModuleState::Reset() { Get() = TestModuleState(); }

TestInstance::~TestInstance() {
  TestModuleState& state = TestModuleState::Get();
  state.events.push_back(Tag("destroy", pp_instance()));
  // The event appears only if the module still maps the handle to this very object.
  if (pp::Module::Get()->InstanceForPPInstance(pp_instance()) == this) {
    state.events.push_back(Tag("in-table-during-destroy", pp_instance()));
  }
}

bool TestInstance::Init(uint32_t argc, const char* argn[], const char* argv[]) {
  TestModuleState& state = TestModuleState::Get();
  state.events.push_back(Tag("init", pp_instance()) + " argc=" + std::to_string(argc));
  for (uint32_t i = 0; i < argc; ++i) {
    state.events.push_back(std::string("attr ") + argn[i] + "=" + argv[i]);
  }
  if (pp::Module::Get()->InstanceForPPInstance(pp_instance()) == this) {
    state.events.push_back(Tag("in-table-during-init", pp_instance()));
  }
  // The hook runs after the events above are recorded and before the result is read, so it can
  // still change instance_init_result.
  if (state.during_init) {
    state.during_init(this);
  }
  return state.instance_init_result;
}

void TestInstance::DidChangeView(const pp::View& view) {
  TestModuleState::Get().view_rects.push_back(view.GetRect());
  TestModuleState::Get().view_scales.push_back(view.GetDeviceScale());
}

void TestInstance::DidChangeFocus(bool has_focus) {
  TestModuleState::Get().focus.push_back(has_focus);
}

void TestInstance::HandleMessage(const pp::Var& message) {
  TestModuleState::Get().messages.push_back(message.AsString());
}

}  // namespace wf_test

namespace pp {

Module* CreateModule() {
  if (wf_test::TestModuleState::Get().create_module_returns_null) {
    return nullptr;
  }
  // When memory runs out this gives null, the same answer as the knob above, instead of throwing.
  return new (std::nothrow) wf_test::TestModule();
}

}  // namespace pp
