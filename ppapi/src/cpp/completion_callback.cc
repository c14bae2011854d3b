/*
 * Turns an immediate result of a required callback into a pending one, delivered later on the main
 * thread.
 */
#include "ppapi/cpp/completion_callback.h"

#include "ppapi/cpp/module.h"

namespace pp {

int32_t CompletionCallback::MayForce(int32_t result) const {
  if (result == PP_OK_COMPLETIONPENDING || IsOptional()) {
    return result;
  }
  Module* module = Module::Get();
  // Without a module nothing can be posted, so the caller gets the result directly.
  if (!module) {
    return result;
  }
  module->core()->CallOnMainThread(0, *this, result);
  return PP_OK_COMPLETIONPENDING;
}

}  // namespace pp
