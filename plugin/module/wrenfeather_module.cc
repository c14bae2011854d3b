#include "module/wrenfeather_module.h"

#include <new>

#include "instance/engine_instance.h"
#include "module/app_id.h"

namespace corvale {

WrenfeatherModule::WrenfeatherModule() { LoadAppIdSetting(); }

WrenfeatherModule::~WrenfeatherModule() = default;

pp::Instance* WrenfeatherModule::CreateInstance(PP_Instance instance) {
  // Owned by the wrapper's instance table from here on.
  return new (std::nothrow) EngineInstance(instance);
}

}  // namespace corvale
