/* The three module entry points, exported with C linkage under undecorated names. */
#ifndef WF_PPAPI_C_PPP_H_
#define WF_PPAPI_C_PPP_H_

#include "ppapi/c/pp_types.h"
#include "ppapi/c/ppb.h"

/* Entry points the host calls to load and unload a module. PPP_InitializeModule receives the
   getter for browser interfaces, and PPP_GetInterface works the other way, returning the module's
   own tables by name. */
PP_EXTERN_C_BEGIN

typedef int32_t (*PP_InitializeModule_Func)(PP_Module module,
                                            PPB_GetInterface get_browser_interface);
typedef void (*PP_ShutdownModule_Func)(void);
typedef const void* (*PP_GetInterface_Func)(const char* interface_name);

PP_EXPORT int32_t PPP_InitializeModule(PP_Module module, PPB_GetInterface get_browser_interface);
PP_EXPORT void PPP_ShutdownModule(void);
PP_EXPORT const void* PPP_GetInterface(const char* interface_name);

PP_EXTERN_C_END

#endif
