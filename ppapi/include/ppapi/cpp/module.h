// pp::Module: the one module object of the plugin, its browser connection and its table of
// live instances. Everything here runs on the host's main plugin thread, except Get(),
// core() and GetBrowserInterface(), which any thread may call while the module lives.
#ifndef WF_PPAPI_CPP_MODULE_H_
#define WF_PPAPI_CPP_MODULE_H_

#include <map>
#include <memory>
#include <string>

#include "ppapi/c/pp_types.h"
#include "ppapi/c/ppb.h"
#include "ppapi/cpp/core.h"

namespace pp {

class Instance;

class Module {
 public:
  // Instances by handle, from DidCreate to DidDestroy. Not owning in the C++ sense: the
  // dispatch of DidCreate and DidDestroy creates and deletes them, and instances still
  // present at module shutdown are left alone (the host may skip DidDestroy on fast
  // shutdown, and then nothing may be torn down behind its back).
  typedef std::map<PP_Instance, Instance*> InstanceMap;

  Module();
  virtual ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The module singleton, or null before PPP_InitializeModule succeeded, after
  // PPP_ShutdownModule, and while the module's own Init() runs.
  static Module* Get();

  // Stores the handle and the getter, asks for "PPB_Core;1.0" (false without it), wraps it
  // and runs Init(). Called by PPP_InitializeModule.
  bool InternalInit(PP_Module mod, PPB_GetInterface get_browser_interface);

  PP_Module pp_module() const { return pp_module_; }
  PPB_GetInterface get_browser_interface() const { return get_browser_interface_; }
  // The core interface; valid from a successful InternalInit on.
  Core* core() { return core_.get(); }

  // Asks the browser directly (not cached); null when it lacks the interface.
  const void* GetBrowserInterface(const char* interface_name);

  // The plugin-side table for an exact name: the built-in "PPP_InputEvent;0.1",
  // "PPP_Instance;1.1" and "PPP_Messaging;1.0", then those added at run time; else null.
  const void* GetPluginInterface(const char* interface_name);
  // Adds a plugin-side table under a name. A name already answered is ignored.
  void AddPluginInterface(const std::string& interface_name, const void* vtable);

  // The instance for a handle, or null when it is not (or no longer) in the table.
  Instance* InstanceForPPInstance(PP_Instance instance) const;
  const InstanceMap& current_instances() const { return current_instances_; }

  // Runs at the end of InternalInit, before the module is the singleton.
  virtual bool Init();
  // A new instance for the handle, owned by the instance table, or null.
  virtual Instance* CreateInstance(PP_Instance instance) = 0;

 private:
  class Dispatch;  // the built-in plugin-side tables (module_dispatch.cc)

  PP_Module pp_module_ = 0;
  PPB_GetInterface get_browser_interface_ = nullptr;
  std::unique_ptr<Core> core_;
  InstanceMap current_instances_;
  std::map<std::string, const void*> additional_interfaces_;
};

namespace internal {

// Used by the entry points only: installs the module as the singleton (taking ownership),
// and deletes the singleton (if any) leaving none.
void InstallModule(std::unique_ptr<Module> module);
void DeleteModule();

}  // namespace internal
}  // namespace pp

#endif  // WF_PPAPI_CPP_MODULE_H_
