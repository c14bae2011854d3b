// What the test knobs (wfhost/test_knobs.h) keep for the live host: tables offered under a name
// in place of the host's own, how often each name was asked for, and the module arguments that
// PPB_Var;1.0 VarFromUtf8 received.
//
// Threads: any thread; mu_ guards all of it.
#ifndef WFHOST_SRC_TEST_KNOB_STATE_H_
#define WFHOST_SRC_TEST_KNOB_STATE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ppapi/c/pp_types.h"

namespace wfhost {

class TestKnobState {
 public:
  void NoteRequest(const char* name);
  int64_t RequestCount(const std::string& name) const;
  // A null table ends the offer.
  void Offer(const std::string& name, const void* table);
  const void* Offered(const char* name) const;  // null when nothing is offered under the name

  void NoteVar10Module(PP_Module module);
  std::vector<PP_Module> Var10Modules() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, int64_t> requests_;     // guarded by mu_
  std::map<std::string, const void*> offered_;  // guarded by mu_
  std::vector<PP_Module> var10_modules_;        // guarded by mu_
};

}  // namespace wfhost

#endif  // WFHOST_SRC_TEST_KNOB_STATE_H_
