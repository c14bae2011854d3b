// pp::Core: the browser's "PPB_Core;1.0", owned by the module. Resource counting and
// CallOnMainThread may be used from any thread.
#ifndef WF_PPAPI_CPP_CORE_H_
#define WF_PPAPI_CPP_CORE_H_

#include "ppapi/c/ppb_core.h"

namespace pp {

class CompletionCallback;

class Core {
 public:
  explicit Core(const PPB_Core_1_0* core_interface) : interface_(core_interface) {}
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void AddRefResource(PP_Resource resource);
  void ReleaseResource(PP_Resource resource);
  PP_Time GetTime();
  PP_TimeTicks GetTimeTicks();
  // Queues the callback for the main thread; the host never runs it directly.
  void CallOnMainThread(int32_t delay_in_milliseconds, const CompletionCallback& callback,
                        int32_t result = 0);
  bool IsMainThread();

 private:
  const PPB_Core_1_0* interface_;  // the browser's table; not owned
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_CORE_H_
