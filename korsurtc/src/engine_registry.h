// The live engines by id, and the camera new engines start with. Any thread; one mutex.
#ifndef KORSURTC_SRC_ENGINE_REGISTRY_H_
#define KORSURTC_SRC_ENGINE_REGISTRY_H_

#include <memory>
#include <string>

#include "engine_core.h"
#include "video_source.h"

namespace korsurtc {

class EngineRegistry {
 public:
  static EngineRegistry& get();

  // A new engine's id: 1, 2, ... since the ids were last restarted.
  int nextId();
  void add(const std::shared_ptr<EngineCore>& core, const void* facade);
  void remove(int id);

  // id 0: the most recently created live engine. Null when there is none.
  std::shared_ptr<EngineCore> find(int id) const;
  int idOf(const void* facade) const;
  int count() const;
  int idAt(int index) const;  // oldest first; negative when out of range
  // Restarts the ids when no engine is alive; answers whether it did.
  bool restartIdsIfEmpty();

  // The camera desc new engines start with (checked by the caller).
  void setDefaultCamera(const SourceSpec& desc);
  SourceSpec defaultCamera() const;

 private:
  EngineRegistry() = default;
};

// The pattern an engine's camera shows unless told otherwise: 1..4 by id.
int defaultCameraPattern(int engineId);

}  // namespace korsurtc

#endif  // KORSURTC_SRC_ENGINE_REGISTRY_H_
