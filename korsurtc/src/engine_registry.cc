/*
 * Keeps one process-wide table of live engines, each stored beside a facade address that is only
 * compared, and the camera description for new engines. The EngineRegistry object holds no data
 * itself: its lookups and changes work on one shared state under that state's mutex. An id is
 * taken from nextId, add files the core under the core's own id, and remove takes it out. find
 * answers a shared_ptr, so a core removed just afterwards stays alive for its caller.
 */
#include "engine_registry.h"

#include <map>
#include <mutex>

namespace korsurtc {

namespace {

struct Entry {
  std::shared_ptr<EngineCore> core;
  const void* facade;
};

struct RegistryState {
  mutable std::mutex mutex;
  std::map<int, Entry> engines;  // by id, so iteration is oldest first
  int nextId = 1;
  SourceSpec defaultCamera;
};

RegistryState& state() {
  static RegistryState* instance =
      new RegistryState();  // never destroyed: threads may outlive statics
  return *instance;
}

}  // namespace

// Ids go round the four patterns: 1 to 4 give themselves and 5 gives 1. Adding 4 keeps ids below 1
// in range, as % can be negative: id 0 gives -1, then 3, then pattern 4.
int defaultCameraPattern(int engineId) { return ((engineId - 1) % 4 + 4) % 4 + 1; }

EngineRegistry& EngineRegistry::get() {
  static EngineRegistry instance;
  return instance;
}

int EngineRegistry::nextId() {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.nextId++;
}

void EngineRegistry::add(const std::shared_ptr<EngineCore>& core, const void* facade) {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.engines[core->id()] = Entry{core, facade};
}

void EngineRegistry::remove(int id) {
  std::shared_ptr<EngineCore> last;  // may end the core: outside the lock
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.engines.find(id);
  if (found == s.engines.end()) return;
  last = std::move(found->second.core);
  s.engines.erase(found);
}

std::shared_ptr<EngineCore> EngineRegistry::find(int id) const {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.engines.empty()) return nullptr;
  // Ids only restart while the map is empty, so the highest key stands for the newest engine.
  if (id == 0) return s.engines.rbegin()->second.core;
  auto found = s.engines.find(id);
  return found == s.engines.end() ? nullptr : found->second.core;
}

int EngineRegistry::idOf(const void* facade) const {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const auto& entry : s.engines) {
    if (entry.second.facade == facade) return entry.first;
  }
  return -1;
}

int EngineRegistry::count() const {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<int>(s.engines.size());
}

int EngineRegistry::idAt(int index) const {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The sign is tested first, as a negative index cast to size_t would become huge.
  if (index < 0 || static_cast<size_t>(index) >= s.engines.size()) return -1;
  auto it = s.engines.begin();
  std::advance(it, index);
  return it->first;
}

bool EngineRegistry::restartIdsIfEmpty() {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.engines.empty()) return false;
  s.nextId = 1;
  return true;
}

void EngineRegistry::setDefaultCamera(const SourceSpec& desc) {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.defaultCamera = desc;
}

SourceSpec EngineRegistry::defaultCamera() const {
  RegistryState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.defaultCamera;
}

}  // namespace korsurtc
