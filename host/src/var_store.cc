/*
 * Keeps vars as a graph of nodes keyed by id, where a container owns one reference to each counted
 * var it holds. The operations on vars lock mu_ and work through the Locked helpers, which must
 * not lock it again because std::mutex is not recursive. Calls that drop references collect the
 * resources of dying nodes under the lock and hand them to ReleaseResources once it is released.
 * ToValue and FromValue copy whole graphs to and from Value under one lock, so no other thread
 * changes a graph halfway through.
 */
#include "var_store.h"

#include <algorithm>

namespace wfhost {
namespace {

PP_Var MakeIdVar(PP_VarType type, int64_t id) {
  PP_Var v = PP_MakeUndefined();
  v.type = type;
  v.value.as_id = id;
  return v;
}

// Relies on the order of PP_VarType: undefined, null, bool, int32 and double come first and carry
// their content in the PP_Var itself. The types after them refer to a node through value.as_id.
// Object vars are counted too, although no maker here creates one, so a lookup for them fails.
bool IsCounted(PP_Var v) { return v.type > PP_VARTYPE_DOUBLE; }

}  // namespace

void VarStore::SetResourceReleaser(std::function<void(PP_Resource)> releaser) {
  release_resource_ = std::move(releaser);
}

PP_Var VarStore::NewNodeLocked(Node node) {
  // Ids only go up and are not reused, so a stale PP_Var finds nothing instead of a newer node.
  // The node arrives with refs at 1, which is the reference the caller receives.
  const int64_t id = next_id_++;
  const PP_VarType type = node.type;
  nodes_.emplace(id, std::move(node));
  return MakeIdVar(type, id);
}

VarStore::Node* VarStore::FindLocked(PP_Var var, PP_VarType type) {
  if (var.type != type) return nullptr;
  auto it = nodes_.find(var.value.as_id);
  // The type in the PP_Var comes from the caller, so it must also agree with the node's own; a
  // string's id presented as an array finds nothing.
  if (it == nodes_.end() || it->second.type != type) return nullptr;
  return &it->second;
}

const VarStore::Node* VarStore::FindLocked(PP_Var var, PP_VarType type) const {
  return const_cast<VarStore*>(this)->FindLocked(var, type);
}

// The setters ask this before they store a value, so a container does not take in a dead id. A
// plain var needs no node, only a type that is not below undefined.
bool VarStore::IsLiveOrPlainLocked(PP_Var var) const {
  if (!IsCounted(var)) return var.type >= PP_VARTYPE_UNDEFINED;
  auto it = nodes_.find(var.value.as_id);
  return it != nodes_.end() && it->second.type == var.type;
}

PP_Var VarStore::MakeString(std::string bytes) {
  Node node;
  node.type = PP_VARTYPE_STRING;
  node.bytes = std::move(bytes);
  std::lock_guard<std::mutex> lock(mu_);
  return NewNodeLocked(std::move(node));
}

PP_Var VarStore::MakeArray() {
  Node node;
  node.type = PP_VARTYPE_ARRAY;
  std::lock_guard<std::mutex> lock(mu_);
  return NewNodeLocked(std::move(node));
}

PP_Var VarStore::MakeDictionary() {
  Node node;
  node.type = PP_VARTYPE_DICTIONARY;
  std::lock_guard<std::mutex> lock(mu_);
  return NewNodeLocked(std::move(node));
}

PP_Var VarStore::MakeArrayBuffer(std::vector<uint8_t> bytes) {
  Node node;
  node.type = PP_VARTYPE_ARRAY_BUFFER;
  node.bytes.assign(bytes.begin(), bytes.end());
  std::lock_guard<std::mutex> lock(mu_);
  return NewNodeLocked(std::move(node));
}

PP_Var VarStore::MakeResource(PP_Resource resource) {
  Node node;
  node.type = PP_VARTYPE_RESOURCE;
  node.resource = resource;
  std::lock_guard<std::mutex> lock(mu_);
  return NewNodeLocked(std::move(node));
}

void VarStore::AddRefLocked(PP_Var var) {
  if (!IsCounted(var)) return;
  auto it = nodes_.find(var.value.as_id);
  if (it == nodes_.end() || it->second.type != var.type) {
    ++bad_releases_;
    return;
  }
  ++it->second.refs;
}

void VarStore::AddRef(PP_Var var) {
  std::lock_guard<std::mutex> lock(mu_);
  AddRefLocked(var);
}

void VarStore::ReleaseLocked(PP_Var var, std::vector<PP_Resource>* resources) {
  // A worklist replaces recursion, so a deeply nested graph cannot exhaust the stack. For an array
  // that holds the last reference to a string, the array's count goes from 1 to 0, it is erased
  // and its string is pushed; the next round frees the string.
  std::vector<PP_Var> pending{var};
  while (!pending.empty()) {
    const PP_Var v = pending.back();
    pending.pop_back();
    if (!IsCounted(v)) continue;
    auto it = nodes_.find(v.value.as_id);
    if (it == nodes_.end() || it->second.type != v.type) {
      ++bad_releases_;
      continue;
    }
    if (--it->second.refs > 0) continue;
    // Moved out before the erase, because the erase destroys the node while its children still
    // have to be queued.
    Node dead = std::move(it->second);
    nodes_.erase(it);
    for (const PP_Var& item : dead.items) pending.push_back(item);
    for (const auto& entry : dead.entries) pending.push_back(entry.second);
    if (dead.type == PP_VARTYPE_RESOURCE && dead.resource != 0) resources->push_back(dead.resource);
  }
}

// Call this with mu_ released: a releaser that came back into the store would otherwise block on
// the lock its own thread holds.
void VarStore::ReleaseResources(const std::vector<PP_Resource>& resources) {
  if (!release_resource_) return;
  for (PP_Resource r : resources) release_resource_(r);
}

void VarStore::Release(PP_Var var) {
  if (!IsCounted(var)) return;
  std::vector<PP_Resource> resources;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ReleaseLocked(var, &resources);
  }
  ReleaseResources(resources);
}

const char* VarStore::StringData(PP_Var var, uint32_t* length) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Node* node = FindLocked(var, PP_VARTYPE_STRING);
  if (!node) {
    if (length) *length = 0;
    return nullptr;
  }
  if (length) *length = static_cast<uint32_t>(node->bytes.size());
  // The pointer stays good after unlocking because no method changes a string node's bytes once it
  // is stored, and a rehash of nodes_ does not move its elements.
  return node->bytes.data();
}

PP_Resource VarStore::ResourceOf(PP_Var var) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Node* node = FindLocked(var, PP_VARTYPE_RESOURCE);
  return node ? node->resource : 0;
}

PP_Var VarStore::ArrayGet(PP_Var array, uint32_t index) {
  std::lock_guard<std::mutex> lock(mu_);
  const Node* node = FindLocked(array, PP_VARTYPE_ARRAY);
  if (!node || index >= node->items.size()) return PP_MakeUndefined();
  const PP_Var item = node->items[index];
  // Added under the same lock as the read; otherwise another thread could free the item before the
  // caller owns its reference.
  AddRefLocked(item);
  return item;
}

bool VarStore::ArraySet(PP_Var array, uint32_t index, PP_Var value) {
  std::vector<PP_Resource> resources;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Node* node = FindLocked(array, PP_VARTYPE_ARRAY);
    if (!node || !IsLiveOrPlainLocked(value)) return false;
    // Writing past the end grows the array: index 5 in an array of length 2 makes the length 6,
    // with undefined in slots 2 to 4. The sum is done in size_t because index + 1 in 32 bits would
    // wrap to 0 for the largest index.
    if (index >= node->items.size()) node->items.resize(size_t{index} + 1, PP_MakeUndefined());
    AddRefLocked(value);  // before the old one goes, in case they are the same var
    const PP_Var old = node->items[index];
    node->items[index] = value;
    // Last, because it can free the array itself when old holds the final reference to it; `node`
    // must not be used afterwards.
    ReleaseLocked(old, &resources);
  }
  ReleaseResources(resources);
  return true;
}

uint32_t VarStore::ArrayLength(PP_Var array) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Node* node = FindLocked(array, PP_VARTYPE_ARRAY);
  return node ? static_cast<uint32_t>(node->items.size()) : 0;
}

bool VarStore::ArraySetLength(PP_Var array, uint32_t length) {
  std::vector<PP_Resource> resources;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Node* node = FindLocked(array, PP_VARTYPE_ARRAY);
    if (!node) return false;
    // PP_Var is a plain struct, so resize alone would discard the elements without dropping their
    // references. Shrinking from 5 to 2 copies the last three out first and releases each of them
    // below. Growing drops nothing and fills with undefined.
    std::vector<PP_Var> dropped;
    if (length < node->items.size()) {
      dropped.assign(node->items.begin() + length, node->items.end());
    }
    node->items.resize(length, PP_MakeUndefined());
    // `node` may dangle once a release frees a cycle through it; it is not used again.
    for (const PP_Var& v : dropped) ReleaseLocked(v, &resources);
  }
  ReleaseResources(resources);
  return true;
}

// The answer points into the key's node, so it may be used only while mu_ is held. A key that is
// not a live string gives null.
const std::string* VarStore::KeyLocked(PP_Var key) const {
  const Node* node = FindLocked(key, PP_VARTYPE_STRING);
  return node ? &node->bytes : nullptr;
}

PP_Var VarStore::DictGet(PP_Var dict, PP_Var key) {
  std::lock_guard<std::mutex> lock(mu_);
  const Node* node = FindLocked(dict, PP_VARTYPE_DICTIONARY);
  const std::string* k = KeyLocked(key);
  if (!node || !k) return PP_MakeUndefined();
  for (const auto& entry : node->entries) {
    if (entry.first == *k) {
      AddRefLocked(entry.second);
      return entry.second;
    }
  }
  return PP_MakeUndefined();
}

bool VarStore::DictSet(PP_Var dict, PP_Var key, PP_Var value) {
  std::vector<PP_Resource> resources;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Node* node = FindLocked(dict, PP_VARTYPE_DICTIONARY);
    const std::string* k = KeyLocked(key);
    if (!node || !k || !IsLiveOrPlainLocked(value)) return false;
    // The value gains a reference for the dictionary, and the caller keeps its own. The key var
    // gains none, since the entry stores a copy of its bytes.
    AddRefLocked(value);
    auto it = std::find_if(node->entries.begin(), node->entries.end(),
                           [&](const auto& entry) { return entry.first == *k; });
    if (it == node->entries.end()) {
      node->entries.emplace_back(*k, value);
    } else {
      const PP_Var old = it->second;
      // Replacing in place keeps the entry's position, so the order of the keys is that of their
      // first insertion.
      it->second = value;
      ReleaseLocked(old, &resources);
    }
  }
  ReleaseResources(resources);
  return true;
}

void VarStore::DictDelete(PP_Var dict, PP_Var key) {
  std::vector<PP_Resource> resources;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Node* node = FindLocked(dict, PP_VARTYPE_DICTIONARY);
    const std::string* k = KeyLocked(key);
    if (!node || !k) return;
    auto it = std::find_if(node->entries.begin(), node->entries.end(),
                           [&](const auto& entry) { return entry.first == *k; });
    if (it == node->entries.end()) return;
    // Copied out because the erase invalidates `it`. The entry is gone before the release, which
    // may free the dictionary itself through a cycle.
    const PP_Var old = it->second;
    node->entries.erase(it);
    ReleaseLocked(old, &resources);
  }
  ReleaseResources(resources);
}

bool VarStore::DictHasKey(PP_Var dict, PP_Var key) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Node* node = FindLocked(dict, PP_VARTYPE_DICTIONARY);
  const std::string* k = KeyLocked(key);
  if (!node || !k) return false;
  return std::any_of(node->entries.begin(), node->entries.end(),
                     [&](const auto& entry) { return entry.first == *k; });
}

PP_Var VarStore::DictGetKeys(PP_Var dict) {
  std::lock_guard<std::mutex> lock(mu_);
  const Node* node = FindLocked(dict, PP_VARTYPE_DICTIONARY);
  if (!node) return PP_MakeNull();
  Node keys;
  keys.type = PP_VARTYPE_ARRAY;
  std::vector<std::string> names;
  for (const auto& entry : node->entries) names.push_back(entry.first);
  for (std::string& name : names) {
    Node s;
    s.type = PP_VARTYPE_STRING;
    s.bytes = std::move(name);
    // The string's initial reference passes to the array, so releasing the array frees the key
    // strings nobody else has referenced.
    keys.items.push_back(NewNodeLocked(std::move(s)));
  }
  return NewNodeLocked(std::move(keys));
}

// Copies depth first. path holds the ids of the containers between the root and this var, not
// those already finished, so an array that appears twice side by side is copied twice, while one
// that contains itself is reported as a cycle.
std::optional<Value> VarStore::ToValueLocked(PP_Var var, std::vector<int64_t>* path,
                                             std::string* error) const {
  auto fail = [&](const std::string& why) -> std::optional<Value> {
    // The first reason is kept, and only if the caller passed an empty string.
    if (error && error->empty()) *error = why;
    return std::nullopt;
  };
  switch (var.type) {
    case PP_VARTYPE_UNDEFINED:
      return Value::Undefined();
    case PP_VARTYPE_NULL:
      return Value::Null();
    case PP_VARTYPE_BOOL:
      return Value(var.value.as_bool != PP_FALSE);
    case PP_VARTYPE_INT32:
      return Value(var.value.as_int);
    case PP_VARTYPE_DOUBLE:
      return Value(var.value.as_double);
    case PP_VARTYPE_OBJECT:
      return fail("an object var cannot be copied");
    default:
      break;
  }
  auto it = nodes_.find(var.value.as_id);
  if (var.type > PP_VARTYPE_RESOURCE || it == nodes_.end() || it->second.type != var.type) {
    return fail("var id " + std::to_string(var.value.as_id) + " is not a live var");
  }
  const Node& node = it->second;
  switch (node.type) {
    case PP_VARTYPE_STRING:
      return Value(node.bytes);
    case PP_VARTYPE_ARRAY_BUFFER:
      return Value::ArrayBuffer(Value::Bytes(node.bytes.begin(), node.bytes.end()));
    case PP_VARTYPE_RESOURCE:
      // Value has no kind for a resource, so the reference is lost in the copy and FromValue
      // cannot bring it back.
      return Value::Null();
    default:
      break;
  }
  if (std::find(path->begin(), path->end(), var.value.as_id) != path->end()) {
    return fail("the var graph has a cycle");
  }
  path->push_back(var.value.as_id);
  Value out;
  if (node.type == PP_VARTYPE_ARRAY) {
    Value::Items items;
    for (const PP_Var& item : node.items) {
      std::optional<Value> v = ToValueLocked(item, path, error);
      // path is left unpopped here, which is harmless because the failure ends the whole
      // conversion.
      if (!v) return std::nullopt;
      items.push_back(std::move(*v));
    }
    out = Value::Array(std::move(items));
  } else {
    out = Value::Dict();
    for (const auto& entry : node.entries) {
      std::optional<Value> v = ToValueLocked(entry.second, path, error);
      if (!v) return std::nullopt;
      out.Set(entry.first, std::move(*v));
    }
  }
  path->pop_back();
  return out;
}

std::optional<Value> VarStore::ToValue(PP_Var var, std::string* error) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<int64_t> path;
  return ToValueLocked(var, &path, error);
}

// Children are built before their container, and their initial reference becomes the container's.
// For {"a":[1]} in a new store the array gets id 1 and the dictionary id 2; the int32 needs no
// node.
PP_Var VarStore::FromValueLocked(const Value& value) {
  Node node;
  switch (value.type()) {
    case Value::Type::kUndefined:
      return PP_MakeUndefined();
    case Value::Type::kNull:
      return PP_MakeNull();
    case Value::Type::kBool:
      return PP_MakeBool(value.AsBool() ? PP_TRUE : PP_FALSE);
    case Value::Type::kInt32:
      return PP_MakeInt32(value.AsInt());
    case Value::Type::kDouble:
      return PP_MakeDouble(value.AsDouble());
    case Value::Type::kString:
      node.type = PP_VARTYPE_STRING;
      node.bytes = value.AsString();
      break;
    case Value::Type::kArrayBuffer:
      node.type = PP_VARTYPE_ARRAY_BUFFER;
      node.bytes.assign(value.AsBytes().begin(), value.AsBytes().end());
      break;
    case Value::Type::kArray:
      node.type = PP_VARTYPE_ARRAY;
      for (const Value& item : value.items()) node.items.push_back(FromValueLocked(item));
      break;
    case Value::Type::kDictionary:
      node.type = PP_VARTYPE_DICTIONARY;
      for (const Value::Entry& e : value.entries())
        node.entries.emplace_back(e.first, FromValueLocked(e.second));
      break;
  }
  return NewNodeLocked(std::move(node));
}

PP_Var VarStore::FromValue(const Value& value) {
  std::lock_guard<std::mutex> lock(mu_);
  return FromValueLocked(value);
}

// Counts nested nodes as well as those a caller holds directly, so {"a":[1]} adds 2.
int64_t VarStore::LiveCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int64_t>(nodes_.size());
}

int64_t VarStore::BadReleaseCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bad_releases_;
}

int64_t VarStore::RefCount(PP_Var var) const {
  if (!IsCounted(var)) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  // Passing the var's own type leaves the node's type as the real test. The count includes
  // references held by containers.
  const Node* node = FindLocked(var, var.type);
  return node ? node->refs : 0;
}

}  // namespace wfhost
