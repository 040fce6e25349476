// The height bands are those of the phone SDKs' smart banner, so a layout tried on the desktop
// leaves the same room as on a phone of the same size.
#include "ads_adapter/desktop/SmartBanner.h"

#include <algorithm>
#include <cmath>

namespace ads_adapter::desktop {
namespace {

constexpr float kBaseDpi = 160;

float Density(float dpi) { return dpi > 0 ? dpi : kBaseDpi; }

}  // namespace

int SmartBanner::HeightDp(int screenHeight, float dpi) {
  const float heightDp = static_cast<float>(screenHeight) * kBaseDpi / Density(dpi);
  if (heightDp <= 400) return 32;
  if (heightDp <= 720) return 50;
  return 90;
}

int SmartBanner::HeightPixels(int screenHeight, float dpi) {
  const float px = static_cast<float>(HeightDp(screenHeight, dpi)) * Density(dpi) / kBaseDpi;
  return std::clamp(static_cast<int>(std::lround(px)), 0, std::max(0, screenHeight));
}

engine::Rect SmartBanner::Place(std::int32_t position, int screenWidth, int screenHeight,
                                float dpi) {
  const int h = HeightPixels(screenHeight, dpi);
  const int w = std::max(0, screenWidth);
  int y = screenHeight - h;  // top, also for codes without a place of their own
  switch (position) {
    case 1:  // bottom
    case 4:  // bottom-left
    case 5:  // bottom-right
      y = 0;
      break;
    case 6:  // centre
      y = (screenHeight - h) / 2;
      break;
    default:
      break;
  }
  return {0, static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace ads_adapter::desktop
