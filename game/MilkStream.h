// Shapes an udder's milk stream: from the tip of the (stretched) teat down into the pail.
#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"

namespace game {

/// Keeps the Line on its object running from the teat's tip to the milk surface. The
/// controller only switches the line on and off; where it runs is worked out here every frame.
class MilkStream : public engine::ComponentT<MilkStream> {
 public:
  static constexpr const char* kTypeName = "MilkStream";

  /// The milk level object the stream falls onto.
  engine::Ref<engine::SceneObject> surface;
  /// The tip of the teat in the udder's own (unscaled) space.
  engine::Vector2 tipLocal{0, -2.3f};
  /// World x of the pail's centre; streams lean towards it as real squirts do.
  float pailCentreX = 0.52f;
  /// How far the stream's end leans from the tip towards the pail's centre (0: straight down).
  float lean = 0.65f;
  /// Height of the stream's end above the surface's centre: it lands on the milk, not under it.
  float aboveSurface = 0.04f;

  void OnStart() override;
  void OnFrame() override;

  /// Recomputes the line's points now.
  void Shape();
};

}  // namespace game
