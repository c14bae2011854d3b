// Reference-counted resources (views and 3D contexts) behind PP_Resource ids (never 0).
//
// Threads: any thread. One mutex guards the table; the freed callback runs after it is dropped,
// on the thread that released the last reference.
#ifndef WFHOST_SRC_RESOURCE_STORE_H_
#define WFHOST_SRC_RESOURCE_STORE_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ppapi/c/pp_types.h"
#include "wfhost/host.h"

namespace wfhost {

// kPlain: a counted resource that no interface accepts (TestKnobs::CreateResource).
enum class ResourceKind { kView, kGraphics3D, kPlain };

class ResourceStore {
 public:
  void SetFreedCallback(std::function<void(PP_Resource, ResourceKind)> on_freed);

  // One reference for the caller.
  PP_Resource Create(ResourceKind kind, PP_Instance instance, const ViewState& view = {});
  bool AddRef(PP_Resource resource);  // false for a dead id
  void Release(PP_Resource resource);

  bool Is(PP_Resource resource, ResourceKind kind) const;
  PP_Instance InstanceOf(PP_Resource resource) const;  // 0 for a dead id
  std::optional<ViewState> ViewOf(PP_Resource resource) const;
  int64_t LiveCount() const;
  int64_t BadReleaseCount() const;               // AddRef or Release of a dead, non-zero id
  int64_t RefCount(PP_Resource resource) const;  // 0 for a dead id

 private:
  struct Entry {
    int64_t refs = 1;
    ResourceKind kind = ResourceKind::kView;
    PP_Instance instance = 0;
    ViewState view;
  };

  mutable std::mutex mu_;
  std::unordered_map<PP_Resource, Entry> entries_;           // guarded by mu_
  PP_Resource next_id_ = 1;                                  // guarded by mu_
  int64_t bad_releases_ = 0;                                 // guarded by mu_
  std::function<void(PP_Resource, ResourceKind)> on_freed_;  // set before the module loads
};

}  // namespace wfhost

#endif  // WFHOST_SRC_RESOURCE_STORE_H_
