// WrenfeatherModule: the plugin's module object. It holds no data; it makes one
// EngineInstance per embedded element. Main thread.
#ifndef WF_PLUGIN_MODULE_WRENFEATHER_MODULE_H_
#define WF_PLUGIN_MODULE_WRENFEATHER_MODULE_H_

#include "ppapi/cpp/module.h"

namespace corvale {

class WrenfeatherModule : public pp::Module {
 public:
  // Reads the appId setting: the module is being initialized.
  WrenfeatherModule();
  ~WrenfeatherModule() override;

  // A new EngineInstance for the handle, or null if allocation fails.
  pp::Instance* CreateInstance(PP_Instance instance) override;
};

}  // namespace corvale

#endif  // WF_PLUGIN_MODULE_WRENFEATHER_MODULE_H_
