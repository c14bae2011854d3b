/* PPP_MessageHandler 0.2: passed by pointer to RegisterMessageHandler, never looked up by name. */
#ifndef WF_PPAPI_C_PPP_MESSAGE_HANDLER_H_
#define WF_PPAPI_C_PPP_MESSAGE_HANDLER_H_

#include "ppapi/c/pp_var.h"

/* Callback table for a handler registered by the module. The user_data pointer given at
   registration comes back in each callback, and a blocking message is answered by writing to
   response; Destroy is the place to release user_data. */
PP_EXTERN_C_BEGIN

struct PPP_MessageHandler_0_2 {
  void (*HandleMessage)(PP_Instance instance, void* user_data, const struct PP_Var* message);
  void (*HandleBlockingMessage)(PP_Instance instance, void* user_data, const struct PP_Var* message,
                                struct PP_Var* response);
  void (*Destroy)(PP_Instance instance, void* user_data);
};
typedef struct PPP_MessageHandler_0_2 PPP_MessageHandler;
PP_ASSERT_TABLE_SLOTS(struct PPP_MessageHandler_0_2, 3);

PP_EXTERN_C_END

#endif
