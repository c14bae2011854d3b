/*
 * Keeps a table of counted resources. Create adds an entry holding one reference, AddRef and
 * Release move the count, and the entry is erased when it reaches zero. Lookups take the same
 * mutex and give a neutral answer for a dead id. AddRef and Release also count dead ids, except 0,
 * in bad_releases_.
 */
#include "resource_store.h"

namespace wfhost {

void ResourceStore::SetFreedCallback(std::function<void(PP_Resource, ResourceKind)> on_freed) {
  on_freed_ = std::move(on_freed);
}

PP_Resource ResourceStore::Create(ResourceKind kind, PP_Instance instance, const ViewState& view) {
  std::lock_guard<std::mutex> lock(mu_);
  // Ids count up instead of reusing freed ones, so a stale id finds no entry.
  const PP_Resource id = next_id_++;
  entries_.emplace(id, Entry{1, kind, instance, view});
  return id;
}

bool ResourceStore::AddRef(PP_Resource resource) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(resource);
  if (it == entries_.end()) {
    if (resource != 0) ++bad_releases_;
    return false;
  }
  ++it->second.refs;
  return true;
}

void ResourceStore::Release(PP_Resource resource) {
  // Copied out under the lock, because the entry is gone when the callback needs it.
  ResourceKind kind;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = entries_.find(resource);
    if (it == entries_.end()) {
      if (resource != 0) ++bad_releases_;
      return;
    }
    if (--it->second.refs > 0) return;
    kind = it->second.kind;
    entries_.erase(it);
  }
  // The mutex is not recursive, so the callback can use the store only because the lock has been
  // dropped.
  if (on_freed_) on_freed_(resource, kind);
}

bool ResourceStore::Is(PP_Resource resource, ResourceKind kind) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(resource);
  return it != entries_.end() && it->second.kind == kind;
}

PP_Instance ResourceStore::InstanceOf(PP_Resource resource) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(resource);
  return it == entries_.end() ? 0 : it->second.instance;
}

std::optional<ViewState> ResourceStore::ViewOf(PP_Resource resource) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(resource);
  // A live resource of another kind also gives nullopt.
  if (it == entries_.end() || it->second.kind != ResourceKind::kView) return std::nullopt;
  return it->second.view;
}

int64_t ResourceStore::LiveCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int64_t>(entries_.size());
}

int64_t ResourceStore::BadReleaseCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bad_releases_;
}

int64_t ResourceStore::RefCount(PP_Resource resource) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(resource);
  return it == entries_.end() ? 0 : it->second.refs;
}

}  // namespace wfhost
