// Stretches or squeezes an object, and its distance from the camera, by the screen's aspect
// against a reference aspect, once at start.
#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"

namespace game {

/// One-time aspect adjustment of its object's scale and position around `MainCamera`.
class ResolutionFix : public engine::ComponentT<ResolutionFix> {
 public:
  static constexpr const char* kTypeName = "ResolutionFix";

  /// Width of the reference aspect (9, or a reference resolution's width).
  int32_t WorkingXorRatio = 9;
  /// Height of the reference aspect (16, or a reference resolution's height).
  int32_t WorkingYorRatio = 16;
  /// Stretch the width and the horizontal distance by the aspect ratio.
  bool ChangeX = false;
  /// Stretch the height and the vertical distance by the inverse ratio.
  bool ChangeY = false;
  /// Like ChangeX for art turned by 90 degrees: the height follows the width's ratio.
  bool ChangeXRotated = false;
  /// Like ChangeY for art turned by 90 degrees: the width follows the height's ratio.
  bool ChangeYRotated = false;
  /// The camera whose position is the centre of the adjustments.
  engine::Ref<engine::SceneObject> MainCamera;

  void OnStart() override;

  /// Screen width times the reference height, as computed at start.
  float RatioX() const { return ratiox; }
  /// Screen height times the reference width, as computed at start.
  float RatioY() const { return ratioy; }

 private:
  int32_t HeightStore = 0;
  int32_t WidthStore = 0;
  float ratiox = 0;
  float ratioy = 0;
  float xdistance = 0;
  float newxdistance = 0;
};

}  // namespace game
