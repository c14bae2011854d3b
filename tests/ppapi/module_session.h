// Test helpers around the real entry points: a module initialized against the current
// FakeBrowser for the length of a scope, and short-hands for the host's instance calls.
#ifndef WF_TESTS_PPAPI_MODULE_SESSION_H_
#define WF_TESTS_PPAPI_MODULE_SESSION_H_

#include <string>
#include <utility>
#include <vector>

#include "ppapi/c/ppp.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"
#include "tests/ppapi/fake_browser.h"

namespace wf_test {

using Attributes = std::vector<std::pair<std::string, std::string>>;

class ModuleSession {
 public:
  static constexpr PP_Module kModuleId = 4711;

  ModuleSession() : status_(PPP_InitializeModule(kModuleId, &FakeBrowser::GetInterface)) {}
  ~ModuleSession() {
    if (status_ == 0) {
      PPP_ShutdownModule();
    }
  }
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  int32_t status() const { return status_; }

  static const PPP_Instance_1_1* InstanceInterface() {
    return static_cast<const PPP_Instance_1_1*>(PPP_GetInterface("PPP_Instance;1.1"));
  }
  static const PPP_Messaging_1_0* MessagingInterface() {
    return static_cast<const PPP_Messaging_1_0*>(PPP_GetInterface("PPP_Messaging;1.0"));
  }

  // DidCreate with the attributes, in order.
  static bool Create(PP_Instance instance, const Attributes& attributes = {}) {
    std::vector<const char*> names;
    std::vector<const char*> values;
    for (const auto& attribute : attributes) {
      names.push_back(attribute.first.c_str());
      values.push_back(attribute.second.c_str());
    }
    return InstanceInterface()->DidCreate(instance, static_cast<uint32_t>(names.size()),
                                          names.data(), values.data()) != PP_FALSE;
  }
  static void Destroy(PP_Instance instance) { InstanceInterface()->DidDestroy(instance); }

 private:
  int32_t status_;
};

}  // namespace wf_test

#endif  // WF_TESTS_PPAPI_MODULE_SESSION_H_
