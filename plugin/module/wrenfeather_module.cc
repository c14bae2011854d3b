#include "module/wrenfeather_module.h"

#include <new>

#include "instance/engine_instance.h"
#include "module/app_id.h"
#include "module/main_thread.h"

namespace corvale {

WrenfeatherModule::WrenfeatherModule() { LoadAppIdSetting(); }

WrenfeatherModule::~WrenfeatherModule() = default;

pp::Instance* WrenfeatherModule::CreateInstance(PP_Instance instance) {
  WF_DCHECK_MAIN_THREAD();
  // Owned by the wrapper's instance table from here on.
  return new (std::nothrow) EngineInstance(instance);
}

}  // namespace corvale
