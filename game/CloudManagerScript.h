// The cloud spawner: copies a cloud template into the scene at a steady pace.
#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace game {

/// Creates a copy of `cloudTemplate` at once and then every `delay` seconds of frame time.
class CloudManagerScript : public engine::ComponentT<CloudManagerScript> {
 public:
  static constexpr const char* kTypeName = "CloudManagerScript";

  /// The cloud to copy (a template carrying a CloudScript).
  std::shared_ptr<engine::SceneObject> cloudTemplate;
  /// Seconds between two clouds; 0 makes one cloud per frame.
  float delay = 6.0f;
  /// Spawning is on while set; shared by every spawner. Clearing it pauses them until it is set
  /// again.
  static inline bool spawnClouds = true;

  void OnStart() override;

  /// Clouds created by this spawner so far.
  int SpawnedCount() const { return m_spawned; }

 private:
  engine::Routine Spawn();
  int m_spawned = 0;
};

}  // namespace game
