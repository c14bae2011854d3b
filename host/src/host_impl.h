// The live host's state behind wfhost::Host and behind the C interface tables.
//
// Threads: the main thread is the one that made the HostImpl (MainLoop). Module loading,
// instances and LoseContext run there (Host checks). GetInterface, Log, PostMessageFromModule,
// BindGraphics' lookups and the knobs are safe from any thread; instances_mu_ guards the
// instance table and withheld_mu_ the withheld names. Locks are never nested, except that
// resources_ is locked under instances_mu_ (AddRef of a bound context).
#ifndef WFHOST_SRC_HOST_IMPL_H_
#define WFHOST_SRC_HOST_IMPL_H_

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "graphics.h"
#include "main_loop.h"
#include "module_loader.h"
#include "recorder.h"
#include "resource_store.h"
#include "test_knob_state.h"
#include "var_store.h"
#include "wfhost/host.h"

namespace wfhost {

class HostImpl {
 public:
  explicit HostImpl(GraphicsBackend backend);
  ~HostImpl();
  HostImpl(const HostImpl&) = delete;
  HostImpl& operator=(const HostImpl&) = delete;

  // Unloads the module and ends every context (main thread). The destructor relies on it.
  void Shutdown();

  MainLoop& loop() { return loop_; }
  VarStore& vars() { return vars_; }
  ResourceStore& resources() { return resources_; }
  Recorder& recorder() { return recorder_; }
  Graphics& graphics() { return graphics_; }
  TestKnobState& knobs() { return knobs_; }

  // ---- Browser interfaces ----
  const void* GetInterface(const char* name);
  void Withhold(const std::string& name);
  void Restore(const std::string& name);
  // False (and a thread violation recorded for `call`) off the main thread.
  bool CheckMainThread(const char* call);

  // ---- Module (main thread) ----
  Status Load(std::unique_ptr<LoadedModule> module);
  void UnloadModule();
  bool module_loaded() const { return module_ != nullptr; }
  const void* GetPluginInterface(const char* name) const;

  // ---- Instances ----
  CreateInstanceResult CreateInstance(const Attributes& attributes);       // main thread
  void DestroyInstance(PP_Instance instance);                              // main thread
  void ChangeView(PP_Instance instance, const ViewState& view);            // main thread
  bool PostMessageToInstance(PP_Instance instance, const Value& message);  // main thread
  bool LoseContext(PP_Instance instance);                                  // main thread
  bool IsLiveInstance(PP_Instance instance) const;
  int64_t LiveInstanceCount() const;
  PP_Bool BindGraphics(PP_Instance instance, PP_Resource device);
  PP_Resource BoundContext(PP_Instance instance) const;
  void SetFailBindGraphics(bool fail) { fail_bind_ = fail; }

  // ---- From the module (any thread) ----
  void Log(PP_Instance instance, PP_LogLevel level, const PP_Var* source, PP_Var value);
  void PostMessageFromModule(PP_Instance instance, PP_Var message);

 private:
  struct Instance {
    PP_Resource bound_context = 0;  // one reference held while bound
  };

  // Removes the instance and drops its bound context's reference.
  void ForgetInstance(PP_Instance instance);
  std::string VarText(PP_Var var) const;

  // Declaration order is construction order: graphics_ uses the four before it.
  MainLoop loop_;
  Recorder recorder_;
  ResourceStore resources_;
  VarStore vars_;
  Graphics graphics_;

  std::unique_ptr<LoadedModule> module_;  // main thread

  mutable std::mutex instances_mu_;
  std::map<PP_Instance, Instance> instances_;  // guarded by instances_mu_
  PP_Instance next_instance_ = 0x10001;        // guarded by instances_mu_; far from resource ids

  mutable std::mutex withheld_mu_;
  std::set<std::string> withheld_;  // guarded by withheld_mu_

  std::atomic<bool> fail_bind_{false};
  TestKnobState knobs_;  // what wfhost/test_knobs.h offers and counts
};

// The live host for the C tables, or null (calls then do nothing and answer 0).
HostImpl* CurrentHostImpl();
void SetCurrentHostImpl(HostImpl* host);

}  // namespace wfhost

#endif  // WFHOST_SRC_HOST_IMPL_H_
