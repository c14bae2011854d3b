#include "ppapi/cpp/module.h"

#include <atomic>

#include "ppapi/c/ppb_core.h"
#include "ppapi/cpp/interface_cache.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/module_dispatch.h"

namespace pp {
namespace {

// Owned: installed by PPP_InitializeModule, deleted by PPP_ShutdownModule. Atomic because
// engine threads read it (logging, callbacks) while the main thread owns its lifetime.
std::atomic<Module*> g_module_singleton{nullptr};

}  // namespace

Module::Module() = default;

// Deletes the core wrapper; instances still in the table are left alone (see InstanceMap).
Module::~Module() = default;

Module* Module::Get() { return g_module_singleton.load(std::memory_order_acquire); }

bool Module::InternalInit(PP_Module mod, PPB_GetInterface get_browser_interface) {
  pp_module_ = mod;
  get_browser_interface_ = get_browser_interface;
  // A new module: every cached browser interface is asked again.
  internal::StartModuleGeneration();
  const auto* core_interface =
      static_cast<const PPB_Core_1_0*>(GetBrowserInterface(PPB_CORE_INTERFACE_1_0));
  if (!core_interface) {
    return false;
  }
  core_ = std::make_unique<Core>(core_interface);
  return Init();
}

const void* Module::GetBrowserInterface(const char* interface_name) {
  if (!get_browser_interface_ || !interface_name) {
    return nullptr;
  }
  return get_browser_interface_(interface_name);
}

const void* Module::GetPluginInterface(const char* interface_name) {
  if (!interface_name) {
    return nullptr;
  }
  if (const void* built_in = Dispatch::BuiltInInterface(interface_name)) {
    return built_in;
  }
  auto found = additional_interfaces_.find(interface_name);
  return found == additional_interfaces_.end() ? nullptr : found->second;
}

void Module::AddPluginInterface(const std::string& interface_name, const void* vtable) {
  if (const void* existing = GetPluginInterface(interface_name.c_str())) {
    PP_DCHECK(existing == vtable);
    return;
  }
  additional_interfaces_[interface_name] = vtable;
}

Instance* Module::InstanceForPPInstance(PP_Instance instance) const {
  auto found = current_instances_.find(instance);
  return found == current_instances_.end() ? nullptr : found->second;
}

bool Module::Init() { return true; }

namespace internal {

void InstallModule(std::unique_ptr<Module> module) {
  // A host that initializes twice without shutting down leaks the first module, as before.
  g_module_singleton.store(module.release(), std::memory_order_release);
}

void DeleteModule() {
  // Cleared first, so nothing reaches the module while it is half destroyed.
  std::unique_ptr<Module> doomed(g_module_singleton.exchange(nullptr, std::memory_order_acq_rel));
}

}  // namespace internal
}  // namespace pp
