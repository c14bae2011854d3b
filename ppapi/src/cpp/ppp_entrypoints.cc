// The module's three exports. The host calls them on its main plugin thread. No exception
// leaves them (it could not unwind through the host's frames): one ends the call as a failure.
#include <memory>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/module_embedder.h"

extern "C" {

PP_EXPORT int32_t PPP_InitializeModule(PP_Module module_id,
                                       PPB_GetInterface get_browser_interface) {
  try {
    std::unique_ptr<pp::Module> module(pp::CreateModule());
    if (!module) {
      return PP_ERROR_FAILED;
    }
    if (!module->InternalInit(module_id, get_browser_interface)) {
      return PP_ERROR_FAILED;  // the module is deleted here
    }
    pp::internal::InstallModule(std::move(module));
    return PP_OK;
  } catch (...) {
    return PP_ERROR_FAILED;
  }
}

PP_EXPORT void PPP_ShutdownModule(void) {
  try {
    pp::internal::DeleteModule();
  } catch (...) {
  }
}

PP_EXPORT const void* PPP_GetInterface(const char* interface_name) {
  try {
    pp::Module* module = pp::Module::Get();
    return module ? module->GetPluginInterface(interface_name) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
