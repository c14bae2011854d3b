// The host's var store: reference-counted strings, arrays, dictionaries, array buffers and
// resources-in-vars behind PP_Var ids (never 0).
//
// Threads: every operation may be called from any thread; one mutex guards the store. Releasing
// a resource var's last reference calls the resource releaser after the lock is dropped, so the
// resource store is never locked inside the var store.
#ifndef WFHOST_SRC_VAR_STORE_H_
#define WFHOST_SRC_VAR_STORE_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ppapi/c/pp_var.h"
#include "wfhost/value.h"

namespace wfhost {

class VarStore {
 public:
  // Called (outside the store's lock) for the resource reference a dying resource var held.
  void SetResourceReleaser(std::function<void(PP_Resource)> releaser);

  // Each maker answers a var holding one reference for the caller.
  PP_Var MakeString(std::string bytes);
  PP_Var MakeArray();
  PP_Var MakeDictionary();
  PP_Var MakeArrayBuffer(std::vector<uint8_t> bytes);
  // Takes over one reference to `resource` that the caller already added.
  PP_Var MakeResource(PP_Resource resource);

  // Harmless on non-counted types; ignored (and counted as bad) on dead ids.
  void AddRef(PP_Var var);
  void Release(PP_Var var);

  // The string's bytes, valid while the var lives; null and 0 for anything else.
  const char* StringData(PP_Var var, uint32_t* length) const;
  // The resource a resource var holds (no reference added), else 0.
  PP_Resource ResourceOf(PP_Var var) const;

  PP_Var ArrayGet(PP_Var array, uint32_t index);  // one reference for the caller
  bool ArraySet(PP_Var array, uint32_t index, PP_Var value);
  uint32_t ArrayLength(PP_Var array) const;
  bool ArraySetLength(PP_Var array, uint32_t length);

  PP_Var DictGet(PP_Var dict, PP_Var key);  // one reference for the caller
  bool DictSet(PP_Var dict, PP_Var key, PP_Var value);
  void DictDelete(PP_Var dict, PP_Var key);
  bool DictHasKey(PP_Var dict, PP_Var key) const;
  PP_Var DictGetKeys(PP_Var dict);  // an array of fresh string vars, or null

  // A copy of the var's value. nullopt and *error set for a cycle, a dead id or an object var.
  std::optional<Value> ToValue(PP_Var var, std::string* error) const;
  // A new var graph for the value, one reference for the caller.
  PP_Var FromValue(const Value& value);

  int64_t LiveCount() const;
  int64_t BadReleaseCount() const;     // AddRef or Release of a dead id
  int64_t RefCount(PP_Var var) const;  // 0 for a dead id or an uncounted type

 private:
  struct Node {
    int64_t refs = 1;
    PP_VarType type = PP_VARTYPE_UNDEFINED;
    std::string bytes;  // string contents or array-buffer bytes
    std::vector<PP_Var> items;
    std::vector<std::pair<std::string, PP_Var>> entries;  // insertion order
    PP_Resource resource = 0;
  };

  // All need mu_.
  PP_Var NewNodeLocked(Node node);
  Node* FindLocked(PP_Var var, PP_VarType type);
  const Node* FindLocked(PP_Var var, PP_VarType type) const;
  bool IsLiveOrPlainLocked(PP_Var var) const;
  void AddRefLocked(PP_Var var);
  // Drops one reference, freeing whole subgraphs without recursion. Resources to release are
  // appended to *resources for the caller to release after unlocking.
  void ReleaseLocked(PP_Var var, std::vector<PP_Resource>* resources);
  const std::string* KeyLocked(PP_Var key) const;
  std::optional<Value> ToValueLocked(PP_Var var, std::vector<int64_t>* path,
                                     std::string* error) const;
  PP_Var FromValueLocked(const Value& value);

  void ReleaseResources(const std::vector<PP_Resource>& resources);

  mutable std::mutex mu_;
  std::unordered_map<int64_t, Node> nodes_;            // guarded by mu_; node addresses are stable
  int64_t next_id_ = 1;                                // guarded by mu_
  int64_t bad_releases_ = 0;                           // guarded by mu_
  std::function<void(PP_Resource)> release_resource_;  // set before the module loads
};

}  // namespace wfhost

#endif  // WFHOST_SRC_VAR_STORE_H_
