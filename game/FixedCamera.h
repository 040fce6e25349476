// Keeps the picture of its camera at 9:16 on any screen, with black bars where the screen is left
// over.
#pragma once
#include <cstdint>

#include "engine/Component.h"

namespace game {

/// Fits the viewport of the camera on its own object to 9:16 whenever the screen size changes,
/// and paints the whole screen black before the main camera draws.
class FixedCamera : public engine::ComponentT<FixedCamera> {
 public:
  static constexpr const char* kTypeName = "FixedCamera";

  /// Screen width in pixels the viewport was last fitted to.
  int32_t ScreenSizeX = 0;
  /// Screen height in pixels the viewport was last fitted to.
  int32_t ScreenSizeY = 0;

  void OnStart() override;
  void OnFrame() override;
  void OnBeforeCull() override;

 private:
  void Refit();
};

}  // namespace game
