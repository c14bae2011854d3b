/* "PPP_Instance;1.1": the host's calls into the module for each element. */
#ifndef WF_PPAPI_C_PPP_INSTANCE_H_
#define WF_PPAPI_C_PPP_INSTANCE_H_

#include "ppapi/c/pp_types.h"

/* Function table implemented by the module to follow an element from DidCreate to DidDestroy, with
   view and focus changes in between. The element's attributes arrive as two parallel arrays of
   argc entries, so argn[i] names the value in argv[i]. */
PP_EXTERN_C_BEGIN

#define PPP_INSTANCE_INTERFACE_1_0 "PPP_Instance;1.0"
#define PPP_INSTANCE_INTERFACE_1_1 "PPP_Instance;1.1"
#define PPP_INSTANCE_INTERFACE PPP_INSTANCE_INTERFACE_1_1

struct PPP_Instance_1_1 {
  PP_Bool (*DidCreate)(PP_Instance instance, uint32_t argc, const char* argn[], const char* argv[]);
  void (*DidDestroy)(PP_Instance instance);
  void (*DidChangeView)(PP_Instance instance, PP_Resource view);
  void (*DidChangeFocus)(PP_Instance instance, PP_Bool has_focus);
  PP_Bool (*HandleDocumentLoad)(PP_Instance instance, PP_Resource url_loader);
};
typedef struct PPP_Instance_1_1 PPP_Instance;
PP_ASSERT_TABLE_SLOTS(struct PPP_Instance_1_1, 5);

PP_EXTERN_C_END

#endif
