/* "PPB_Core;1.0": resource counting, clocks and posting to the main thread. */
#ifndef WF_PPAPI_C_PPB_CORE_H_
#define WF_PPAPI_C_PPB_CORE_H_

#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/c/pp_types.h"

PP_EXTERN_C_BEGIN

#define PPB_CORE_INTERFACE_1_0 "PPB_Core;1.0"
#define PPB_CORE_INTERFACE PPB_CORE_INTERFACE_1_0

struct PPB_Core_1_0 {
  void (*AddRefResource)(PP_Resource resource);
  void (*ReleaseResource)(PP_Resource resource);
  PP_Time (*GetTime)(void);
  PP_TimeTicks (*GetTimeTicks)(void);
  /* Never runs the callback directly, even on the main thread with no delay. */
  void (*CallOnMainThread)(int32_t delay_in_milliseconds, struct PP_CompletionCallback callback,
                           int32_t result);
  PP_Bool (*IsMainThread)(void);
};
typedef struct PPB_Core_1_0 PPB_Core;
PP_ASSERT_TABLE_SLOTS(struct PPB_Core_1_0, 6);

PP_EXTERN_C_END

#endif
