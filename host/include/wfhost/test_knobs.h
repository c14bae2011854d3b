// wfhost::TestKnobs: what tests of the PPAPI layer and of module code linked into the test
// program need beyond Host's own knobs and records: a table offered under a name in place of the
// host's, how often a name was asked for, the reference count of one var or resource, resources
// made by the test, what PPB_Var;1.0 received, and how many main-loop tasks ran.
//
// A TestKnobs works on the Host it is made with, which must be the live one (a test fixture
// makes both), and must not outlive it. Every operation may be called from any thread.
#ifndef WFHOST_TEST_KNOBS_H_
#define WFHOST_TEST_KNOBS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ppapi/c/pp_types.h"
#include "ppapi/c/pp_var.h"
#include "wfhost/host.h"

namespace wfhost {

class HostImpl;

class TestKnobs {
 public:
  // Throws std::logic_error if `host` is not the live Host.
  explicit TestKnobs(Host& host);

  // ---- Interfaces ----
  // Serves `table` under `name` in place of the host's own table, or under a name the host does
  // not serve ("PPB_OpenGLES2Query;1.0"); a null table ends the offer. A withheld name still
  // answers null. The table must stay valid while a module may use it.
  void OfferInterface(const std::string& name, const void* table);
  // Requests for the name through the browser getter so far, answered or not.
  int64_t InterfaceRequestCount(const std::string& name) const;

  // ---- Vars and resources ----
  // The references held on a var or a resource; 0 once it is gone, and for a var of a type that
  // is not counted (undefined, null, bool, int32, double).
  int64_t VarRefCount(PP_Var var) const;
  int64_t ResourceRefCount(PP_Resource resource) const;
  // A view resource that reports `view` as it is given and belongs to no instance, holding one
  // reference for the caller.
  PP_Resource CreateView(const ViewState& view);
  // A counted resource that no interface accepts (not a view, not a 3D context), holding one
  // reference for the caller.
  PP_Resource CreateResource();
  // The module arguments PPB_Var;1.0 VarFromUtf8 received, in order.
  std::vector<PP_Module> Var10ModuleArguments() const;

  // ---- Main loop ----
  // Tasks the main loop has run so far: CallOnMainThread callbacks, swap completions, PostTask.
  int64_t MainLoopTasksRun() const;

 private:
  HostImpl* impl_;
};

}  // namespace wfhost

#endif  // WFHOST_TEST_KNOBS_H_
