/*
 * Answers whether the caller runs on the main thread, with false when there is no module.
 */
#include "ppapi/cpp/completion_callback_factory_thread_traits.h"

#include "ppapi/cpp/module.h"

namespace pp {
namespace internal {

bool IsMainThreadForChecks() {
  Module* module = Module::Get();
  return module && module->core()->IsMainThread();
}

}  // namespace internal
}  // namespace pp
