/* A module whose initialization answers PP_ERROR_NOACCESS (-7). */
#include <stddef.h>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppp.h"

/* PPP_GetInterface is exported below too, so loading fails on this answer and not on a missing
   entry point. */
PP_EXPORT int32_t PPP_InitializeModule(PP_Module module, PPB_GetInterface get) {
  return PP_ERROR_NOACCESS;
}
PP_EXPORT void PPP_ShutdownModule(void) {}
PP_EXPORT const void* PPP_GetInterface(const char* name) { return NULL; }
