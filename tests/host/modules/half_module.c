/* A module that exports PPP_InitializeModule but not PPP_GetInterface. */
#include "ppapi/c/ppp.h"

PP_EXPORT int32_t PPP_InitializeModule(PP_Module module, PPB_GetInterface get) { return 0; }
