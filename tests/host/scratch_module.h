// A module linked into the test program: it accepts every element and does nothing else, so
// tests can drive the browser interfaces themselves with a live instance.
#ifndef WF_TESTS_HOST_SCRATCH_MODULE_H_
#define WF_TESTS_HOST_SCRATCH_MODULE_H_

#include <functional>

#include "wfhost/host.h"

namespace wftest {

struct ScratchModuleCounts {
  int initialized = 0;
  int shutdowns = 0;
  int created = 0;
  int destroyed = 0;
  int contexts_lost = 0;
  int32_t init_result = 0;  // what PPP_InitializeModule answers next
  // Called from DidChangeView while the view resource is valid.
  std::function<void(PP_Instance, PP_Resource)> on_view;
};

// Reset by every call to ScratchModule().
ScratchModuleCounts& ScratchCounts();
wfhost::ModuleEntryPoints ScratchModule();

}  // namespace wftest

#endif  // WF_TESTS_HOST_SCRATCH_MODULE_H_
