/* "PPP_Messaging;1.0": page messages into the module. The module owns one reference to the
   message it receives. */
#ifndef WF_PPAPI_C_PPP_MESSAGING_H_
#define WF_PPAPI_C_PPP_MESSAGING_H_

#include "ppapi/c/pp_var.h"

PP_EXTERN_C_BEGIN

#define PPP_MESSAGING_INTERFACE_1_0 "PPP_Messaging;1.0"
#define PPP_MESSAGING_INTERFACE PPP_MESSAGING_INTERFACE_1_0

struct PPP_Messaging_1_0 {
  void (*HandleMessage)(PP_Instance instance, struct PP_Var message);
};
typedef struct PPP_Messaging_1_0 PPP_Messaging;
PP_ASSERT_TABLE_SLOTS(struct PPP_Messaging_1_0, 1);

PP_EXTERN_C_END

#endif
