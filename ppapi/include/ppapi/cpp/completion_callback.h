// pp::CompletionCallback: one PP_CompletionCallback by value. The default one is blocking
// (no function).
#ifndef WF_PPAPI_CPP_COMPLETION_CALLBACK_H_
#define WF_PPAPI_CPP_COMPLETION_CALLBACK_H_

#include <cstdint>

#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/cpp/logging.h"

namespace pp {

class CompletionCallback {
 public:
  CompletionCallback() : cc_(PP_BlockUntilComplete()) {}
  CompletionCallback(PP_CompletionCallback_Func func, void* user_data)
      : cc_(PP_MakeCompletionCallback(func, user_data)) {}
  CompletionCallback(PP_CompletionCallback_Func func, void* user_data, int32_t flags)
      : cc_(PP_MakeCompletionCallback(func, user_data)) {
    cc_.flags = flags;
  }

  void set_flags(int32_t flags) { cc_.flags = flags; }
  int32_t flags() const { return cc_.flags; }

  void Run(int32_t result) {
    PP_DCHECK(cc_.func);
    PP_RunCompletionCallback(&cc_, result);
  }
  // Empties this callback first, then runs the copy.
  void RunAndClear(int32_t result) {
    PP_DCHECK(cc_.func);
    PP_CompletionCallback copy = cc_;
    cc_ = PP_BlockUntilComplete();
    PP_RunCompletionCallback(&copy, result);
  }

  // True for a blocking callback or one with the optional flag.
  bool IsOptional() const {
    return cc_.func == nullptr || (cc_.flags & PP_COMPLETIONCALLBACK_FLAG_OPTIONAL) != 0;
  }

  const PP_CompletionCallback& pp_completion_callback() const { return cc_; }

  // For a synchronous result of a required callback: posts the callback with that result to
  // the main thread and answers PP_OK_COMPLETIONPENDING. PP_OK_COMPLETIONPENDING itself, and
  // any result of an optional callback, are answered unchanged; so is any result when no
  // module exists (nothing could be posted).
  int32_t MayForce(int32_t result) const;

 protected:
  PP_CompletionCallback cc_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_COMPLETION_CALLBACK_H_
