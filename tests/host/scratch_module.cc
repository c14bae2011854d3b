/*
 * Gives host tests a module that lives in the test program. The host receives three entry points
 * from ScratchModule(), fetches the two PPP tables by name through GetInterface, and their
 * callbacks count into one global that ScratchCounts() exposes. ScratchModule() resets that
 * global, so init_result and on_view must be set after calling it.
 */
#include "scratch_module.h"

#include <cstring>

#include "ppapi/c/ppp_graphics_3d.h"
#include "ppapi/c/ppp_instance.h"

namespace wftest {
namespace {

ScratchModuleCounts g_counts;

PP_Bool DidCreate(PP_Instance, uint32_t, const char*[], const char*[]) {
  ++g_counts.created;
  return PP_TRUE;
}
void DidDestroy(PP_Instance) { ++g_counts.destroyed; }
void DidChangeView(PP_Instance instance, PP_Resource view) {
  // Calling an empty std::function throws, so the hook is optional.
  if (g_counts.on_view) g_counts.on_view(instance, view);
}
void DidChangeFocus(PP_Instance, PP_Bool) {}
PP_Bool HandleDocumentLoad(PP_Instance, PP_Resource) { return PP_FALSE; }
void ContextLost(PP_Instance) { ++g_counts.contexts_lost; }

const PPP_Instance_1_1 kInstance = {&DidCreate, &DidDestroy, &DidChangeView, &DidChangeFocus,
                                    &HandleDocumentLoad};
const PPP_Graphics3D_1_0 kGraphics3D = {&ContextLost};

int32_t Initialize(PP_Module, PPB_GetInterface) {
  ++g_counts.initialized;
  return g_counts.init_result;
}
void Shutdown() { ++g_counts.shutdowns; }
const void* GetInterface(const char* name) {
  if (std::strcmp(name, PPP_INSTANCE_INTERFACE_1_1) == 0) return &kInstance;
  if (std::strcmp(name, PPP_GRAPHICS_3D_INTERFACE_1_0) == 0) return &kGraphics3D;
  return nullptr;
}

}  // namespace

ScratchModuleCounts& ScratchCounts() { return g_counts; }

wfhost::ModuleEntryPoints ScratchModule() {
  // This also drops an on_view hook left by an earlier test.
  g_counts = ScratchModuleCounts();
  return {&Initialize, &GetInterface, &Shutdown};
}

}  // namespace wftest
