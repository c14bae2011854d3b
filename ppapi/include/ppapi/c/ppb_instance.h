/* "PPB_Instance;1.0": binding a graphics device to the element. */
#ifndef WF_PPAPI_C_PPB_INSTANCE_H_
#define WF_PPAPI_C_PPB_INSTANCE_H_

#include "ppapi/c/pp_types.h"

/* Function table that attaches a graphics device, such as a context from PPB_Graphics3D, to a page
   element. Both slots take the instance first and answer with a PP_Bool. */
PP_EXTERN_C_BEGIN

#define PPB_INSTANCE_INTERFACE_1_0 "PPB_Instance;1.0"
#define PPB_INSTANCE_INTERFACE PPB_INSTANCE_INTERFACE_1_0

struct PPB_Instance_1_0 {
  PP_Bool (*BindGraphics)(PP_Instance instance, PP_Resource device); /* 0 unbinds */
  PP_Bool (*IsFullFrame)(PP_Instance instance);
};
typedef struct PPB_Instance_1_0 PPB_Instance;
PP_ASSERT_TABLE_SLOTS(struct PPB_Instance_1_0, 2);

PP_EXTERN_C_END

#endif
