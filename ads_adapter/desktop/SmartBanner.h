// Where a smart banner sits and how tall it is, as the phone SDKs decide it.
#pragma once
#include <cstdint>

#include "engine/Math.h"

namespace ads_adapter::desktop {

/// The smart-banner size: the full screen width, and a height in density-independent pixels
/// (dp = px x 160 / dpi) chosen from the screen's height: 32 dp up to 400 dp, 50 dp up to
/// 720 dp, 90 dp above.
class SmartBanner {
 public:
  SmartBanner() = delete;

  /// The banner height in dp for a screen `screenHeight` pixels tall at `dpi` (160 when unknown).
  static int HeightDp(int screenHeight, float dpi);
  /// The banner height in whole pixels.
  static int HeightPixels(int screenHeight, float dpi);
  /// The banner's rectangle in pixels (origin bottom-left) at position code `position`: 0 top,
  /// 1 bottom, 2 top-left, 3 top-right, 4 bottom-left, 5 bottom-right, 6 centre. The banner
  /// spans the width, so the corner codes sit as their edge does. Any other code (-1, "none")
  /// places it at the top, the placement's default position.
  static engine::Rect Place(std::int32_t position, int screenWidth, int screenHeight, float dpi);
};

}  // namespace ads_adapter::desktop
