// Internal to the wrapper: the built-in plugin-side tables ("PPP_Instance;1.1",
// "PPP_Messaging;1.0", "PPP_InputEvent;0.1") that route host calls to instances.
#ifndef WF_PPAPI_CPP_MODULE_DISPATCH_H_
#define WF_PPAPI_CPP_MODULE_DISPATCH_H_

#include "ppapi/c/pp_var.h"
#include "ppapi/cpp/module.h"

namespace pp {

class Module::Dispatch {
 public:
  // The built-in table for an exact name, or null.
  static const void* BuiltInInterface(const char* interface_name);

 private:
  static PP_Bool DidCreate(PP_Instance instance, uint32_t argc, const char* argn[],
                           const char* argv[]) noexcept;
  static void DidDestroy(PP_Instance instance) noexcept;
  static void DidChangeView(PP_Instance instance, PP_Resource view) noexcept;
  static void DidChangeFocus(PP_Instance instance, PP_Bool has_focus) noexcept;
  static PP_Bool HandleDocumentLoad(PP_Instance instance, PP_Resource url_loader) noexcept;
  static void HandleMessage(PP_Instance instance, PP_Var message) noexcept;
  static PP_Bool HandleInputEvent(PP_Instance instance, PP_Resource event) noexcept;

  static Instance* Find(PP_Instance instance);
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_MODULE_DISPATCH_H_
