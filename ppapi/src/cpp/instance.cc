/*
 * Supplies default event handlers for a plugin instance, forwards its outgoing calls to the
 * browser, and keeps a registry of objects keyed by interface name. Host calls arrive through
 * Module::Dispatch, which finds the instance in the module's table and calls the handlers here; a
 * subclass overrides the ones it needs. Outgoing calls look up the browser's table on each use and
 * come to false or nothing when it is absent.
 */
#include "ppapi/cpp/instance.h"

#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/interface_cache.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/pp_bool.h"
#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"

namespace pp {

Instance::Instance(PP_Instance instance) : pp_instance_(instance) {}

Instance::~Instance() = default;

// DidCreate passes this result on to the host, so an override that returns false refuses the
// instance.
bool Instance::Init(uint32_t /*argc*/, const char* /*argn*/[], const char* /*argv*/[]) {
  return true;
}

// Splits the view into its two rectangles, so a subclass that overrides just the rectangle
// overload still hears of changes. An override of this one cuts that overload off unless it calls
// it.
void Instance::DidChangeView(const View& view) {
  DidChangeView(view.GetRect(), view.GetClipRect());
}

void Instance::DidChangeView(const Rect& /*position*/, const Rect& /*clip*/) {}

void Instance::DidChangeFocus(bool /*has_focus*/) {}

bool Instance::HandleDocumentLoad(const Resource& /*url_loader*/) { return false; }

bool Instance::HandleInputEvent(const Resource& /*event*/) { return false; }

void Instance::HandleMessage(const Var& /*message*/) {}

bool Instance::BindGraphics(const Graphics3D& graphics) {
  const auto* instances = get_interface<PPB_Instance_1_0>();
  return instances && PPBoolToBool(instances->BindGraphics(pp_instance(), graphics.pp_resource()));
}

bool Instance::IsFullFrame() {
  const auto* instances = get_interface<PPB_Instance_1_0>();
  return instances && PPBoolToBool(instances->IsFullFrame(pp_instance()));
}

void Instance::LogToConsole(PP_LogLevel level, const Var& value) {
  if (const auto* console = get_interface<PPB_Console_1_0>()) {
    console->Log(pp_instance(), level, value.pp_var());
  }
}

void Instance::LogToConsoleWithSource(PP_LogLevel level, const Var& source, const Var& value) {
  if (const auto* console = get_interface<PPB_Console_1_0>()) {
    console->LogWithSource(pp_instance(), level, source.pp_var(), value.pp_var());
  }
}

void Instance::PostMessage(const Var& message) {
  // Without 1.2 the message goes out through 1.0; with neither it is dropped and the caller is not
  // told.
  if (const auto* messaging12 = get_interface<PPB_Messaging_1_2>()) {
    messaging12->PostMessage(pp_instance(), message.pp_var());
  } else if (const auto* messaging10 = get_interface<PPB_Messaging_1_0>()) {
    messaging10->PostMessage(pp_instance(), message.pp_var());
  }
}

// Stores the bare pointer and takes no ownership: removal erases the entry and deletes nothing.
void Instance::AddPerInstanceObject(const std::string& interface_name, void* object) {
  PP_DCHECK(interface_name_to_objects_.find(interface_name) == interface_name_to_objects_.end());
  interface_name_to_objects_[interface_name] = object;
}

void Instance::RemovePerInstanceObject(const std::string& interface_name, void* object) {
  auto found = interface_name_to_objects_.find(interface_name);
  if (found == interface_name_to_objects_.end()) {
    PP_NOTREACHED();
    return;
  }
  PP_DCHECK(found->second == object);
  interface_name_to_objects_.erase(found);
}

// DidDestroy takes an instance out of the table before deleting it, so a call made during that
// destruction finds no target and does nothing.
void Instance::RemovePerInstanceObject(const InstanceHandle& instance,
                                       const std::string& interface_name, void* object) {
  Module* module = Module::Get();
  if (!module) {
    return;
  }
  if (Instance* target = module->InstanceForPPInstance(instance.pp_instance())) {
    target->RemovePerInstanceObject(interface_name, object);
  }
}

// Null stands for three cases alike: no module, a handle not in the table, or no object under the
// name.
void* Instance::GetPerInstanceObject(PP_Instance instance, const std::string& interface_name) {
  Module* module = Module::Get();
  if (!module) {
    return nullptr;
  }
  Instance* target = module->InstanceForPPInstance(instance);
  if (!target) {
    return nullptr;
  }
  auto found = target->interface_name_to_objects_.find(interface_name);
  return found == target->interface_name_to_objects_.end() ? nullptr : found->second;
}

}  // namespace pp
