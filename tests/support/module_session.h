// Test helpers around the real entry points, on the host library: the module linked into the
// test program loaded into a wfhost::Host for the length of a scope, the host's instance calls
// made directly with a handle the test picks, and a fixture holding a fresh host per test.
#ifndef WF_TESTS_PPAPI_MODULE_SESSION_H_
#define WF_TESTS_PPAPI_MODULE_SESSION_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ppapi/c/ppp.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"
#include "wfhost/host.h"
#include "wfhost/test_knobs.h"

namespace wf_test {

using Attributes = wfhost::Attributes;

// This program's module (its PPP_InitializeModule, PPP_GetInterface and PPP_ShutdownModule)
// loaded into the live host, unloaded again at the end of the scope.
class ModuleSession {
 public:
  static constexpr PP_Module kModuleId = wfhost::Host::kModuleId;

  explicit ModuleSession(wfhost::Host& host)
      : host_(host),
        status_(host.LoadModule({&PPP_InitializeModule, &PPP_GetInterface, &PPP_ShutdownModule},
                                "the test program's module")) {}
  ~ModuleSession() { host_.UnloadModule(); }  // nothing to do when loading failed
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  const wfhost::Status& status() const { return status_; }

  static const PPP_Instance_1_1* InstanceInterface() {
    return static_cast<const PPP_Instance_1_1*>(PPP_GetInterface("PPP_Instance;1.1"));
  }
  static const PPP_Messaging_1_0* MessagingInterface() {
    return static_cast<const PPP_Messaging_1_0*>(PPP_GetInterface("PPP_Messaging;1.0"));
  }

  // DidCreate with the attributes, in order, and DidDestroy, called as the host calls them but
  // with a handle the test picks. The host does not know such an instance: these serve tests of
  // the dispatch itself (a refused instance stays until DidDestroy; unknown and reused handles)
  // and of module code that calls the browser without a live instance (the console). An
  // instance that makes 3D contexts, binds them or posts messages comes from
  // Host::CreateInstance.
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
  wfhost::Host& host_;
  wfhost::Status status_;
};

// A fresh host per test (its default graphics backend), its test knobs, and a module session
// that a test starts once it has set the host up.
class HostedModuleTest : public ::testing::Test {
 protected:
  // Loads the module into host_ and expects success.
  void StartModule() {
    session_ = std::make_unique<ModuleSession>(host_);
    ASSERT_TRUE(session_->status().ok) << session_->status().message;
  }
  void StopModule() { session_.reset(); }

  // Runs the main thread's queued callbacks, including ones queued meanwhile, until none is
  // due; answers how many ran.
  std::size_t RunPendingCallbacks() {
    const int64_t before = knobs_.MainLoopTasksRun();
    host_.RunUntilIdle();
    return static_cast<std::size_t>(knobs_.MainLoopTasksRun() - before);
  }

  // The host's interface getter, as the module receives it.
  static PPB_GetInterface Getter() { return wfhost::Host::browser_interface_getter(); }
  // A string var with one reference for the test.
  PP_Var NewString(const std::string& text) { return host_.ValueToVar(wfhost::Value(text)); }

  // A view resource with one reference for the test. It reports itself visible, full-screen
  // and on a hidden page: the opposite of what the wrappers answer without a View interface.
  PP_Resource NewView(const PP_Rect& rect, const PP_Rect& clip, float device_scale, float css_scale,
                      const PP_Point& scroll) {
    wfhost::ViewState view;
    view.rect = rect;
    view.clip = clip;
    view.device_scale = device_scale;
    view.css_scale = css_scale;
    view.fullscreen = true;
    view.visible = true;
    view.page_visible = false;
    view.scroll_offset = scroll;
    return knobs_.CreateView(view);
  }

  wfhost::Host host_;  // this thread is the main thread
  wfhost::TestKnobs knobs_{host_};
  std::unique_ptr<ModuleSession> session_;  // destroyed before host_
};

}  // namespace wf_test

#endif  // WF_TESTS_PPAPI_MODULE_SESSION_H_
