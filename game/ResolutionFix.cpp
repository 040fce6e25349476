// The four adjustments run in a fixed order, each on what the one before left. Products of whole
// pixels are formed in integers first and only then turned into floats; scales are multiplied
// before they are divided, distances multiplied by the quotient, all in single precision.
#include "game/ResolutionFix.h"

#include "engine/Current.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Transform.h"

namespace game {

void ResolutionFix::OnStart() {
  HeightStore = engine::Screen::Height();
  WidthStore = engine::Screen::Width();
  ratiox = static_cast<float>(WidthStore * WorkingYorRatio);
  ratioy = static_cast<float>(HeightStore * WorkingXorRatio);
  if (!MainCamera) {
    engine::Log::Warning("ResolutionFix on '" + object()->name +
                         "': no camera set; nothing adjusted");
    return;
  }
  if (ratiox == 0 || ratioy == 0) return;  // no screen yet: an adjustment would collapse the object
  engine::Transform* t = transform();
  const engine::Vector3 cam = MainCamera->transform()->WorldPosition();

  auto horizontal = [&] {
    const engine::Vector3 p = t->WorldPosition();
    xdistance = p.x - cam.x;
    newxdistance = xdistance * (ratiox / ratioy);
    t->SetWorldPosition({p.x + newxdistance - xdistance, p.y, 0});
  };
  auto vertical = [&] {
    const engine::Vector3 p = t->WorldPosition();
    xdistance = p.y - cam.y;
    newxdistance = xdistance * (ratioy / ratiox);
    t->SetWorldPosition({p.x, p.y + newxdistance - xdistance, 0});
  };

  if (ChangeX) {
    const engine::Vector3 s = t->localScale;
    t->localScale = {s.x * ratiox / ratioy, s.y, 0};
    horizontal();
  }
  if (ChangeY) {
    const engine::Vector3 s = t->localScale;
    t->localScale = {s.x, s.y * ratioy / ratiox, 0};
    vertical();
  }
  if (ChangeXRotated) {
    const engine::Vector3 s = t->localScale;
    t->localScale = {s.x, s.y * ratiox / ratioy, 0};
    horizontal();
  }
  if (ChangeYRotated) {
    const engine::Vector3 s = t->localScale;
    t->localScale = {s.x * ratioy / ratiox, s.y, 0};
    vertical();
  }
}

}  // namespace game
