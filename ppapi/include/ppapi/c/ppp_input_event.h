/* "PPP_InputEvent;0.1". */
#ifndef WF_PPAPI_C_PPP_INPUT_EVENT_H_
#define WF_PPAPI_C_PPP_INPUT_EVENT_H_

#include "ppapi/c/pp_types.h"

/* Function table implemented by the module to receive input events as resources. The returned
   PP_Bool tells the host whether the module handled the event. */
PP_EXTERN_C_BEGIN

#define PPP_INPUT_EVENT_INTERFACE_0_1 "PPP_InputEvent;0.1"
#define PPP_INPUT_EVENT_INTERFACE PPP_INPUT_EVENT_INTERFACE_0_1

struct PPP_InputEvent_0_1 {
  PP_Bool (*HandleInputEvent)(PP_Instance instance, PP_Resource input_event);
};
typedef struct PPP_InputEvent_0_1 PPP_InputEvent;
PP_ASSERT_TABLE_SLOTS(struct PPP_InputEvent_0_1, 1);

PP_EXTERN_C_END

#endif
