/*
 * Runs one plugin module and stands between it and the rest of the program. Calls towards the
 * module fetch its PPP tables through GetPluginInterface; calls from it find this object through
 * CurrentHostImpl. The instance table is the shared state: its lock covers lookups and binding
 * changes, and is not held while module code runs, so the module may call back in. Teardown has a
 * fixed order: instances are destroyed while the module is still loaded, queued tasks are dropped,
 * and the module is released last.
 */
#include "host_impl.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "interfaces.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppp_graphics_3d.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"

namespace wfhost {
namespace {

// Does not own the host. The release store pairs with the acquire load, so a thread that sees the
// pointer also sees everything written to the host before it was set.
std::atomic<HostImpl*> g_current_host{nullptr};

// Null for a code not listed, so that Load adds a name in brackets only when there is one.
const char* ErrorName(int32_t code) {
  switch (code) {
    case PP_ERROR_FAILED:
      return "PP_ERROR_FAILED";
    case PP_ERROR_ABORTED:
      return "PP_ERROR_ABORTED";
    case PP_ERROR_BADARGUMENT:
      return "PP_ERROR_BADARGUMENT";
    case PP_ERROR_NOINTERFACE:
      return "PP_ERROR_NOINTERFACE";
    case PP_ERROR_NOMEMORY:
      return "PP_ERROR_NOMEMORY";
    case PP_ERROR_NOTSUPPORTED:
      return "PP_ERROR_NOTSUPPORTED";
    default:
      return nullptr;
  }
}

}  // namespace

HostImpl* CurrentHostImpl() { return g_current_host.load(std::memory_order_acquire); }
void SetCurrentHostImpl(HostImpl* host) { g_current_host.store(host, std::memory_order_release); }

HostImpl::HostImpl(GraphicsBackend backend)
    : graphics_(MakeGlBackend(backend), &loop_, &resources_, &recorder_,
                [this](PP_Instance i) { return IsLiveInstance(i); }) {
  // Only 3D contexts have state in graphics_ to tidy up, so other kinds are passed over.
  resources_.SetFreedCallback([this](PP_Resource resource, ResourceKind kind) {
    if (kind == ResourceKind::kGraphics3D) graphics_.OnContextFreed(resource);
  });
  vars_.SetResourceReleaser([this](PP_Resource resource) { resources_.Release(resource); });
}

HostImpl::~HostImpl() = default;

// The module goes first, because DidDestroy and PPP_ShutdownModule may still use contexts that
// DestroyAll ends.
void HostImpl::Shutdown() {
  UnloadModule();
  // Instances made without a module cannot exist, but a context may outlive everything.
  loop_.DropAll();
  graphics_.DestroyAll();
}

// ---- Browser interfaces ----

const void* HostImpl::GetInterface(const char* name) {
  if (!name) return nullptr;
  // Noted before any lookup, so withheld and unknown names are counted as well.
  knobs_.NoteRequest(name);
  if (const void* offered = knobs_.Offered(name)) {  // a test's table in place of the host's
    std::lock_guard<std::mutex> lock(withheld_mu_);
    // Withholding wins even over a table that a test has offered.
    return withheld_.count(name) ? nullptr : offered;
  }
  for (const ServedInterface& served : ServedInterfaces()) {
    if (std::strcmp(served.name, name) != 0) continue;
    {
      std::lock_guard<std::mutex> lock(withheld_mu_);
      // A withheld name leaves here and is not recorded as unknown; only names neither offered nor
      // served reach AddUnknownInterface.
      if (withheld_.count(name)) return nullptr;
    }
    // A null table marks the one entry whose functions depend on the graphics backend this host
    // was made with.
    return served.table ? served.table : graphics_.OpenGLES2Table();
  }
  recorder_.AddUnknownInterface(name);
  return nullptr;
}

void HostImpl::Withhold(const std::string& name) {
  std::lock_guard<std::mutex> lock(withheld_mu_);
  withheld_.insert(name);
}

void HostImpl::Restore(const std::string& name) {
  std::lock_guard<std::mutex> lock(withheld_mu_);
  withheld_.erase(name);
}

bool HostImpl::CheckMainThread(const char* call) {
  if (loop_.IsMainThread()) return true;
  recorder_.AddThreadViolation(call);
  return false;
}

// ---- Module ----

Status HostImpl::Load(std::unique_ptr<LoadedModule> module) {
  // The name and function pointer are copied first, because `module` is null after the move and a
  // failed start also clears module_. Expects that no module is loaded: the assignment would
  // destroy an earlier one without its PPP_ShutdownModule.
  const std::string name = module->name();
  const PP_InitializeModule_Func initialize = module->entry_points().initialize;
  module_ = std::move(module);
  // module_ is already set here, so calls that come back during initialization can reach the
  // plugin's interfaces.
  const int32_t code = initialize(Host::kModuleId, &BrowserGetInterface);
  if (code != PP_OK) {
    // A module whose initialization failed is unloaded without PPP_ShutdownModule.
    loop_.DropAll();
    // Comes after DropAll, since tasks queued during initialization may point into the library
    // that this can close.
    module_.reset();
    // For a module 'm' that answers -2 the text is "PPP_InitializeModule of 'm' answered -2
    // (PP_ERROR_FAILED)"; a code without a name ends after the number.
    std::string text = "PPP_InitializeModule of '" + name + "' answered " + std::to_string(code);
    if (const char* error = ErrorName(code)) text += std::string(" (") + error + ")";
    return Status::Error(text);
  }
  return Status::Ok();
}

void HostImpl::UnloadModule() {
  if (!module_) return;
  // The ids are copied out because DestroyInstance takes instances_mu_ itself and erases from the
  // map, which would deadlock or break the iteration if done inside the loop above.
  std::vector<PP_Instance> live;
  {
    std::lock_guard<std::mutex> lock(instances_mu_);
    for (const auto& kv : instances_) live.push_back(kv.first);
  }
  for (PP_Instance instance : live) DestroyInstance(instance);
  // Queued callbacks point into the module's code, which is about to go.
  loop_.DropAll();
  // The shutdown entry point is optional. It may queue new tasks, hence the second DropAll before
  // the code can go away.
  if (module_->entry_points().shutdown) module_->entry_points().shutdown();
  loop_.DropAll();
  module_.reset();
}

// The table comes from the module, so do not keep the pointer past UnloadModule.
const void* HostImpl::GetPluginInterface(const char* name) const {
  if (!module_ || !name) return nullptr;
  return module_->entry_points().get_interface(name);
}

// ---- Instances ----

CreateInstanceResult HostImpl::CreateInstance(const Attributes& attributes) {
  // `error` is set only when DidCreate was not called. A module that refuses the instance gives
  // created == false with an id and no error text.
  CreateInstanceResult result;
  if (!module_) {
    result.error = "no module is loaded";
    return result;
  }
  const auto* ppp =
      static_cast<const PPP_Instance_1_1*>(GetPluginInterface(PPP_INSTANCE_INTERFACE_1_1));
  if (!ppp) {
    result.error = "module '" + module_->name() + "' does not answer " PPP_INSTANCE_INTERFACE_1_1;
    return result;
  }
  PP_Instance id;
  {
    std::lock_guard<std::mutex> lock(instances_mu_);
    // The entry exists before DidCreate runs, so calls the module makes from inside it, such as
    // BindGraphics, find a live instance. The counter only goes up, so an id is not handed out
    // again after its instance is gone.
    id = next_instance_++;
    instances_.emplace(id, Instance{});
  }
  // Parallel arrays that borrow the strings in `attributes`, so they hold only for the call:
  // {"src", "a"} becomes names[0] = "src", values[0] = "a" and a count of 1.
  std::vector<const char*> names;
  std::vector<const char*> values;
  for (const auto& attribute : attributes) {
    names.push_back(attribute.first.c_str());
    values.push_back(attribute.second.c_str());
  }
  result.instance = id;
  result.created = ppp->DidCreate(id, static_cast<uint32_t>(attributes.size()), names.data(),
                                  values.data()) != PP_FALSE;
  if (!result.created) {
    ppp->DidDestroy(id);  // a browser calls it even after a refused DidCreate
    ForgetInstance(id);
  }
  return result;
}

// An unknown or already destroyed id is ignored. The entry stays in the table until DidDestroy has
// returned, so the module can still use the instance during that call.
void HostImpl::DestroyInstance(PP_Instance instance) {
  if (!IsLiveInstance(instance)) return;
  if (const auto* ppp =
          static_cast<const PPP_Instance_1_1*>(GetPluginInterface(PPP_INSTANCE_INTERFACE_1_1))) {
    ppp->DidDestroy(instance);
  }
  ForgetInstance(instance);
}

void HostImpl::ForgetInstance(PP_Instance instance) {
  PP_Resource bound = 0;
  {
    std::lock_guard<std::mutex> lock(instances_mu_);
    auto it = instances_.find(instance);
    if (it == instances_.end()) return;
    bound = it->second.bound_context;
    instances_.erase(it);
  }
  // Released outside the lock: freeing the context calls into graphics_, which holds a callback to
  // IsLiveInstance, and that would lock instances_mu_ a second time.
  if (bound) resources_.Release(bound);
}

void HostImpl::ChangeView(PP_Instance instance, const ViewState& view) {
  if (!IsLiveInstance(instance)) return;
  const auto* ppp =
      static_cast<const PPP_Instance_1_1*>(GetPluginInterface(PPP_INSTANCE_INTERFACE_1_1));
  if (!ppp) return;
  // The view resource is made for this one call, and the host's reference ends right after it. A
  // module that wants the view for longer has to add its own reference.
  const PP_Resource resource = resources_.Create(ResourceKind::kView, instance, view);
  ppp->DidChangeView(instance, resource);
  resources_.Release(resource);
}

// The checks come before FromValue, so no var is made when there is nobody to take over its
// reference.
bool HostImpl::PostMessageToInstance(PP_Instance instance, const Value& message) {
  if (!IsLiveInstance(instance)) return false;
  const auto* ppp =
      static_cast<const PPP_Messaging_1_0*>(GetPluginInterface(PPP_MESSAGING_INTERFACE_1_0));
  if (!ppp) return false;
  ppp->HandleMessage(instance, vars_.FromValue(message));  // the module owns this reference
  return true;
}

bool HostImpl::LoseContext(PP_Instance instance) {
  const PP_Resource context = BoundContext(instance);
  // If the context cannot be marked lost, the module is not told. Once it is marked, the answer is
  // true even for a module without PPP_Graphics3D.
  if (!context || !graphics_.MarkLost(context)) return false;
  if (const auto* ppp = static_cast<const PPP_Graphics3D_1_0*>(
          GetPluginInterface(PPP_GRAPHICS_3D_INTERFACE_1_0))) {
    ppp->Graphics3DContextLost(instance);
  }
  return true;
}

bool HostImpl::IsLiveInstance(PP_Instance instance) const {
  std::lock_guard<std::mutex> lock(instances_mu_);
  return instances_.count(instance) != 0;
}

int64_t HostImpl::LiveInstanceCount() const {
  std::lock_guard<std::mutex> lock(instances_mu_);
  return static_cast<int64_t>(instances_.size());
}

// Device 0 unbinds. Each binding holds one reference: with context 7 bound, binding 9 adds a
// reference to 9, stores it, then releases 7.
PP_Bool HostImpl::BindGraphics(PP_Instance instance, PP_Resource device) {
  if (fail_bind_) return PP_FALSE;
  PP_Resource previous = 0;
  {
    std::lock_guard<std::mutex> lock(instances_mu_);
    auto it = instances_.find(instance);
    if (it == instances_.end()) return PP_FALSE;
    Instance& target = it->second;
    if (device != 0) {
      // Binding the same context again must not add a second reference, since only one is released
      // later.
      if (device == target.bound_context) return PP_TRUE;
      // Only 3D devices exist here; one made for this instance and bound nowhere else.
      if (!resources_.Is(device, ResourceKind::kGraphics3D) ||
          resources_.InstanceOf(device) != instance) {
        return PP_FALSE;
      }
      for (const auto& kv : instances_) {
        if (kv.second.bound_context == device) return PP_FALSE;
      }
      // Taken before the target changes, so a failure here leaves the old binding as it was.
      if (!resources_.AddRef(device)) return PP_FALSE;
    }
    previous = target.bound_context;
    target.bound_context = device;
  }
  // After the lock is dropped, for the same reason as in ForgetInstance.
  if (previous) resources_.Release(previous);
  return PP_TRUE;
}

PP_Resource HostImpl::BoundContext(PP_Instance instance) const {
  std::lock_guard<std::mutex> lock(instances_mu_);
  auto it = instances_.find(instance);
  return it == instances_.end() ? 0 : it->second.bound_context;
}

// ---- From the module ----

std::string HostImpl::VarText(PP_Var var) const {
  // Strings are copied by length, so they need no terminator and may contain zero bytes. Other
  // vars go through Value; one that cannot be converted yields its error in angle brackets, so a
  // log call still leaves an entry.
  uint32_t length = 0;
  if (const char* data = vars_.StringData(var, &length)) return std::string(data, length);
  std::string error;
  std::optional<Value> value = vars_.ToValue(var, &error);
  return value ? value->ToString() : "<" + error + ">";
}

void HostImpl::Log(PP_Instance instance, PP_LogLevel level, const PP_Var* source, PP_Var value) {
  ConsoleEntry entry;
  entry.instance = instance;
  entry.level = level;
  // A null source, or one that is not a string, leaves the source text empty.
  if (source) {
    uint32_t length = 0;
    if (const char* data = vars_.StringData(*source, &length)) entry.source.assign(data, length);
  }
  entry.text = VarText(value);
  recorder_.AddConsole(std::move(entry));
}

void HostImpl::PostMessageFromModule(PP_Instance instance, PP_Var message) {
  if (!IsLiveInstance(instance)) return;
  std::string error;
  std::optional<Value> value = vars_.ToValue(message, &error);
  // PostMessage returns nothing to the module, so a failed conversion is reported as a console
  // error instead.
  if (!value) {
    recorder_.AddConsole({instance, PP_LOGLEVEL_ERROR, "wfhost",
                          "PPB_Messaging.PostMessage: " + error + "; the message was not sent"});
    return;
  }
  recorder_.AddMessage({instance, std::move(*value)});
}

}  // namespace wfhost
