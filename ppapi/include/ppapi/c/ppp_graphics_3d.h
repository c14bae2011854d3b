/* "PPP_Graphics_3D;1.0" (with an underscore, unlike the browser-side name). */
#ifndef WF_PPAPI_C_PPP_GRAPHICS_3D_H_
#define WF_PPAPI_C_PPP_GRAPHICS_3D_H_

#include "ppapi/c/pp_types.h"

/* Function table implemented by the module, through which the host reports that an instance has
   lost its 3D context. The single callback returns nothing. */
PP_EXTERN_C_BEGIN

#define PPP_GRAPHICS_3D_INTERFACE_1_0 "PPP_Graphics_3D;1.0"
#define PPP_GRAPHICS_3D_INTERFACE PPP_GRAPHICS_3D_INTERFACE_1_0

struct PPP_Graphics3D_1_0 {
  void (*Graphics3DContextLost)(PP_Instance instance);
};
typedef struct PPP_Graphics3D_1_0 PPP_Graphics3D;
PP_ASSERT_TABLE_SLOTS(struct PPP_Graphics3D_1_0, 1);

PP_EXTERN_C_END

#endif
