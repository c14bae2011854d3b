/* The host's interface getter, handed to PPP_InitializeModule. */
#ifndef WF_PPAPI_C_PPB_H_
#define WF_PPAPI_C_PPB_H_

#include "ppapi/c/pp_macros.h"

PP_EXTERN_C_BEGIN
typedef const void* (*PPB_GetInterface)(const char* interface_name);
PP_EXTERN_C_END

#endif
