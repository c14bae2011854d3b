/* "PPB_Messaging;1.0" and "PPB_Messaging;1.2" (there is no 1.1); 1.2 extends 1.0. */
#ifndef WF_PPAPI_C_PPB_MESSAGING_H_
#define WF_PPAPI_C_PPB_MESSAGING_H_

#include "ppapi/c/pp_var.h"
#include "ppapi/c/ppp_message_handler.h"

/* <windows.h> renames PostMessage; the slot keeps its own name. */
#ifdef PostMessage
#undef PostMessage
#endif

/* Function tables for sending vars from the module to the page and for routing incoming messages
   to a handler. A handler registered through 1.2 gets its messages through the
   PPP_MessageHandler_0_2 callbacks. */
PP_EXTERN_C_BEGIN

#define PPB_MESSAGING_INTERFACE_1_0 "PPB_Messaging;1.0"
#define PPB_MESSAGING_INTERFACE_1_2 "PPB_Messaging;1.2"
#define PPB_MESSAGING_INTERFACE PPB_MESSAGING_INTERFACE_1_2

struct PPB_Messaging_1_0 {
  void (*PostMessage)(PP_Instance instance, struct PP_Var message);
};

/* PostMessage stays in slot 0 as in 1.0, so code that knows just the 1.0 layout can read this
   table too. */
struct PPB_Messaging_1_2 {
  void (*PostMessage)(PP_Instance instance, struct PP_Var message);
  int32_t (*RegisterMessageHandler)(PP_Instance instance, void* user_data,
                                    const struct PPP_MessageHandler_0_2* handler,
                                    PP_Resource message_loop);
  void (*UnregisterMessageHandler)(PP_Instance instance);
};
typedef struct PPB_Messaging_1_2 PPB_Messaging;

PP_ASSERT_TABLE_SLOTS(struct PPB_Messaging_1_0, 1);
PP_ASSERT_TABLE_SLOTS(struct PPB_Messaging_1_2, 3);

PP_EXTERN_C_END

#endif
