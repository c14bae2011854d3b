// "PPB_Core;1.0". Resource counting and CallOnMainThread work from any thread.
#include <chrono>

#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/ppb_core.h"

namespace wfhost {
namespace {

void AddRefResource(PP_Resource resource) {
  if (HostImpl* host = CurrentHostImpl()) host->resources().AddRef(resource);
}

void ReleaseResource(PP_Resource resource) {
  if (HostImpl* host = CurrentHostImpl()) host->resources().Release(resource);
}

// Wall-clock time in seconds as a double, fractions kept. It can jump either way when the system
// clock is set, so intervals belong to GetTimeTicks.
PP_Time GetTime() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The steady clock never runs backwards, but its zero point is unspecified: only the difference of
// two readings has a meaning.
PP_TimeTicks GetTimeTicks() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CallOnMainThread(int32_t delay_in_milliseconds, PP_CompletionCallback callback,
                      int32_t result) {
  HostImpl* host = CurrentHostImpl();
  // A callback without a function is dropped here, since the queued lambda calls func unchecked.
  // The lambda holds its own copies of callback and result, so nothing on this stack has to
  // outlive the call.
  if (!host || !callback.func) return;
  // Always queued, even from the main thread with no delay.
  host->loop().Post([callback, result] { callback.func(callback.user_data, result); },
                    std::chrono::milliseconds(delay_in_milliseconds));
}

PP_Bool IsMainThread() {
  HostImpl* host = CurrentHostImpl();
  return host && host->loop().IsMainThread() ? PP_TRUE : PP_FALSE;
}

const PPB_Core_1_0 kCore = {&AddRefResource, &ReleaseResource,  &GetTime,
                            &GetTimeTicks,   &CallOnMainThread, &IsMainThread};

}  // namespace

const void* CoreInterface() { return &kCore; }

}  // namespace wfhost
