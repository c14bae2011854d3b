// The module of the wrapper tests: its instances record what the host's calls gave them, so
// the tests can check the dispatch of the wrapper layer.
#ifndef WF_TESTS_PPAPI_RECORDING_MODULE_H_
#define WF_TESTS_PPAPI_RECORDING_MODULE_H_

#include <functional>
#include <string>
#include <vector>

#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/rect.h"

namespace wf_test {

// Knobs and records shared by the test module and its instances; reset by each fixture.
struct TestModuleState {
  bool create_module_returns_null = false;
  bool module_init_result = true;
  bool create_instance_returns_null = false;
  bool instance_init_result = true;

  bool module_get_seen_in_init = false;  // Module::Get() was non-null inside Module::Init
  std::vector<std::string> events;       // "init 5", "in-table-during-init 5", ...
  std::vector<std::string> messages;     // message text per HandleMessage
  std::vector<pp::Rect> view_rects;      // DidChangeView(position) as seen
  std::vector<float> view_scales;        // View::GetDeviceScale as seen
  std::vector<bool> focus;               // DidChangeFocus arguments
  // Runs inside Init, with the instance, for tests that need to act during Init.
  std::function<void(pp::Instance*)> during_init;

  static TestModuleState& Get();
  static void Reset();
};

class TestInstance : public pp::Instance {
 public:
  explicit TestInstance(PP_Instance instance) : pp::Instance(instance) {}
  ~TestInstance() override;

  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override;
  void DidChangeView(const pp::View& view) override;
  void DidChangeFocus(bool has_focus) override;
  void HandleMessage(const pp::Var& message) override;
};

}  // namespace wf_test

#endif  // WF_TESTS_PPAPI_RECORDING_MODULE_H_
