// WF_DCHECK_MAIN_THREAD(): the first statement of every main-thread entry point of the module
// (the host's calls into an instance or the module, posted and completion callbacks, the
// renderer's main-thread operations). In builds without NDEBUG it aborts when the host says
// the caller is not on its main thread; with NDEBUG it vanishes, its argument unevaluated.
#ifndef WF_PLUGIN_MODULE_MAIN_THREAD_H_
#define WF_PLUGIN_MODULE_MAIN_THREAD_H_

#include "ppapi/cpp/core.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/module.h"

namespace corvale {

// Whether the host's main thread runs the caller. Without a module (or its core) there is no
// host to ask, and the answer is yes.
inline bool OnMainThread() {
  pp::Module* module = pp::Module::Get();
  return !module || !module->core() || module->core()->IsMainThread();
}

}  // namespace corvale

#define WF_DCHECK_MAIN_THREAD() PP_DCHECK(::corvale::OnMainThread())

#endif  // WF_PLUGIN_MODULE_MAIN_THREAD_H_
