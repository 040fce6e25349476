// One drifting cloud: enters left of the view at a random height and speed, leaves on the right.
#pragma once
#include "engine/Component.h"

namespace game {

/// Drifts its object along its own x axis and destroys it once it has left the view on the right.
class CloudScript : public engine::ComponentT<CloudScript> {
 public:
  static constexpr const char* kTypeName = "CloudScript";

  /// Lowest drift speed, world units per second.
  float minSpeed = 0.3f;
  /// Highest drift speed, world units per second.
  float maxSpeed = 0.8f;
  /// Lowest height at which the cloud enters.
  float minY = 3.5f;
  /// Highest height at which the cloud enters.
  float maxY = 9.5f;
  /// Margin outside the visible area where the cloud enters and leaves.
  float buffer = 2.0f;

  void OnStart() override;
  void OnFrame() override;

  /// The drift speed drawn for this cloud.
  float Speed() const { return speed; }
  /// Half-width of the main camera's view when the cloud started.
  float CamWidth() const { return camWidth; }

 private:
  float speed = 0;
  float camWidth = 0;
};

}  // namespace game
