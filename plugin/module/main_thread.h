// The host's main plugin thread, checked at run time and seen by the thread-safety analysis.
//
// WF_DCHECK_MAIN_THREAD(): the first statement of every main-thread entry point of the module
// (the host's calls into an instance or the module, posted and completion callbacks, the
// renderer's main-thread operations). In builds without NDEBUG it aborts when the host says
// the caller is not on its main thread; with NDEBUG the check vanishes. In every build it
// tells clang's analysis that the caller holds kMainThread for the rest of the function.
//
// State only the main thread touches is declared WF_GUARDED_BY_MAIN_THREAD, and a helper that
// only main-thread functions call is WF_RUN_ON_MAIN_THREAD: a function that reads such state
// without the check, such as an engine-thread call, then fails to compile with clang.
#ifndef WF_PLUGIN_MODULE_MAIN_THREAD_H_
#define WF_PLUGIN_MODULE_MAIN_THREAD_H_

#include "ppapi/cpp/core.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/thread_annotations.h"

namespace corvale {

// The capability "runs on the main thread". It has no state: only the analysis reads it.
class WF_CAPABILITY("main thread") MainThread {};
inline MainThread kMainThread;

// Whether the host's main thread runs the caller. Without a module (or its core) there is no
// host to ask, and the answer is yes.
inline bool OnMainThread() {
  pp::Module* module = pp::Module::Get();
  return !module || !module->core() || module->core()->IsMainThread();
}

inline void AssertOnMainThread() WF_ASSERT_CAPABILITY(kMainThread) { PP_DCHECK(OnMainThread()); }

}  // namespace corvale

#define WF_DCHECK_MAIN_THREAD() ::corvale::AssertOnMainThread()
// A member only the main thread reads and writes.
#define WF_GUARDED_BY_MAIN_THREAD WF_GUARDED_BY(::corvale::kMainThread)
// A function only main-thread functions call.
#define WF_RUN_ON_MAIN_THREAD WF_REQUIRES(::corvale::kMainThread)

#endif  // WF_PLUGIN_MODULE_MAIN_THREAD_H_
