/* Completion callbacks, passed by value to CallOnMainThread and SwapBuffers. */
#ifndef WF_PPAPI_C_PP_COMPLETION_CALLBACK_H_
#define WF_PPAPI_C_PP_COMPLETION_CALLBACK_H_

#include "ppapi/c/pp_types.h"

/* Bundles a function pointer, its user_data and flags into one struct that is copied by value;
   running it hands user_data back to the function with the result. The asserts pin the layout both
   sides of the interface must share. */
PP_EXTERN_C_BEGIN

typedef void (*PP_CompletionCallback_Func)(void* user_data, int32_t result);

typedef enum {
  PP_COMPLETIONCALLBACK_FLAG_NONE = 0,    /* required: always runs later */
  PP_COMPLETIONCALLBACK_FLAG_OPTIONAL = 1 /* may complete synchronously instead */
} PP_CompletionCallback_Flag;
PP_ASSERT_ENUM_SIZE(PP_CompletionCallback_Flag);

struct PP_CompletionCallback {
  PP_CompletionCallback_Func func; /* null means a blocking call */
  void* user_data;
  int32_t flags;
};

PP_STATIC_ASSERT(offsetof(struct PP_CompletionCallback, user_data) == sizeof(void*),
                 "PP_CompletionCallback.user_data");
PP_STATIC_ASSERT(offsetof(struct PP_CompletionCallback, flags) == 2 * sizeof(void*),
                 "PP_CompletionCallback.flags");
/* With 8-byte pointers the members end at 8 + 8 + 4 = 20, and alignment pads that to 24; with
   4-byte pointers 4 + 4 + 4 = 12 needs no padding. */
PP_STATIC_ASSERT(sizeof(struct PP_CompletionCallback) == (sizeof(void*) == 4 ? 12 : 24),
                 "PP_CompletionCallback size");

static inline struct PP_CompletionCallback PP_MakeCompletionCallback(
    PP_CompletionCallback_Func func, void* user_data) {
  struct PP_CompletionCallback cc = {func, user_data, PP_COMPLETIONCALLBACK_FLAG_NONE};
  return cc;
}

static inline struct PP_CompletionCallback PP_BlockUntilComplete(void) {
  struct PP_CompletionCallback cc = {0, 0, PP_COMPLETIONCALLBACK_FLAG_NONE};
  return cc;
}

/* Needs a non-null func, so never pass it the result of PP_BlockUntilComplete. It leaves cc
   unchanged and does not guard against a second run. */
static inline void PP_RunCompletionCallback(struct PP_CompletionCallback* cc, int32_t result) {
  cc->func(cc->user_data, result);
}

PP_EXTERN_C_END

#endif
