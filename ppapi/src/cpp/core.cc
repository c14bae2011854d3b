/*
 * Forwards each call to the browser's function table in interface_, converting only the callback
 * and the boolean. No method checks the pointer, so it must be non-null.
 */
#include "ppapi/cpp/core.h"

#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/pp_bool.h"

namespace pp {

void Core::AddRefResource(PP_Resource resource) { interface_->AddRefResource(resource); }

void Core::ReleaseResource(PP_Resource resource) { interface_->ReleaseResource(resource); }

PP_Time Core::GetTime() { return interface_->GetTime(); }

PP_TimeTicks Core::GetTimeTicks() { return interface_->GetTimeTicks(); }

// Passes on the raw form of the callback; result is the value it will be run with.
void Core::CallOnMainThread(int32_t delay_in_milliseconds, const CompletionCallback& callback,
                            int32_t result) {
  interface_->CallOnMainThread(delay_in_milliseconds, callback.pp_completion_callback(), result);
}

bool Core::IsMainThread() { return PPBoolToBool(interface_->IsMainThread()); }

}  // namespace pp
