// Host calls on the built-in plugin-side tables, on the main thread. With no module, or for
// a handle not in the instance table, every call does nothing and answers false. No exception
// leaves them: it could not unwind through the host's frames. One that reaches here is
// dropped and the call answers false (a failed DidCreate refuses the instance).
#include "ppapi/cpp/module_dispatch.h"

#include <cstring>
#include <memory>

#include "ppapi/c/ppp_input_event.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/pp_bool.h"
#include "ppapi/cpp/resource.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"

namespace pp {

Instance* Module::Dispatch::Find(PP_Instance instance) {
  Module* module = Module::Get();
  return module ? module->InstanceForPPInstance(instance) : nullptr;
}

PP_Bool Module::Dispatch::DidCreate(PP_Instance instance, uint32_t argc, const char* argn[],
                                    const char* argv[]) noexcept {
  try {
    Module* module = Module::Get();
    if (!module) {
      return PP_FALSE;
    }
    Instance* created = module->CreateInstance(instance);
    if (!created) {
      return PP_FALSE;
    }
    // In the table before Init runs, so a refused instance stays until DidDestroy.
    module->current_instances_[instance] = created;
    return BoolToPPBool(created->Init(argc, argn, argv));
  } catch (...) {
    return PP_FALSE;
  }
}

void Module::Dispatch::DidDestroy(PP_Instance instance) noexcept {
  try {
    Module* module = Module::Get();
    if (!module) {
      return;
    }
    auto found = module->current_instances_.find(instance);
    if (found == module->current_instances_.end()) {
      return;
    }
    // Out of the table first: the destructor must not find its own instance any more.
    std::unique_ptr<Instance> doomed(found->second);
    module->current_instances_.erase(found);
  } catch (...) {
  }
}

void Module::Dispatch::DidChangeView(PP_Instance instance, PP_Resource view) noexcept {
  try {
    if (Instance* target = Find(instance)) {
      target->DidChangeView(View(view));  // holds a reference for the call
    }
  } catch (...) {
  }
}

void Module::Dispatch::DidChangeFocus(PP_Instance instance, PP_Bool has_focus) noexcept {
  try {
    if (Instance* target = Find(instance)) {
      target->DidChangeFocus(PPBoolToBool(has_focus));
    }
  } catch (...) {
  }
}

PP_Bool Module::Dispatch::HandleDocumentLoad(PP_Instance instance,
                                             PP_Resource url_loader) noexcept {
  try {
    Instance* target = Find(instance);
    return BoolToPPBool(target && target->HandleDocumentLoad(Resource(url_loader)));
  } catch (...) {
    return PP_FALSE;
  }
}

void Module::Dispatch::HandleMessage(PP_Instance instance, PP_Var message) noexcept {
  try {
    if (!Module::Get()) {
      return;
    }
    // The host handed over one reference: adopt it before the lookup, so it is released even
    // when no instance takes the message.
    Var adopted(PASS_REF, message);
    if (Instance* target = Find(instance)) {
      target->HandleMessage(adopted);
    }
  } catch (...) {
  }
}

PP_Bool Module::Dispatch::HandleInputEvent(PP_Instance instance, PP_Resource event) noexcept {
  try {
    Instance* target = Find(instance);
    return BoolToPPBool(target && target->HandleInputEvent(Resource(event)));
  } catch (...) {
    return PP_FALSE;
  }
}

const void* Module::Dispatch::BuiltInInterface(const char* interface_name) {
  static const PPP_Instance_1_1 instance_interface = {&DidCreate, &DidDestroy, &DidChangeView,
                                                      &DidChangeFocus, &HandleDocumentLoad};
  static const PPP_Messaging_1_0 messaging_interface = {&HandleMessage};
  static const PPP_InputEvent_0_1 input_event_interface = {&HandleInputEvent};

  if (std::strcmp(interface_name, PPP_INPUT_EVENT_INTERFACE_0_1) == 0) {
    return &input_event_interface;
  }
  if (std::strcmp(interface_name, PPP_INSTANCE_INTERFACE_1_1) == 0) {
    return &instance_interface;
  }
  if (std::strcmp(interface_name, PPP_MESSAGING_INTERFACE_1_0) == 0) {
    return &messaging_interface;
  }
  return nullptr;
}

}  // namespace pp
