// A gently curved stream with a small sideways wobble: a straight grey bar reads as a stick, a
// bending one as falling milk.
#include "game/MilkStream.h"

#include <cmath>

#include "engine/Current.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"
#include "engine/Transform.h"

namespace game {

namespace {
constexpr int kPoints = 9;
}

void MilkStream::OnStart() { Shape(); }

void MilkStream::OnFrame() { Shape(); }

void MilkStream::Shape() {
  auto* line = object()->GetComponent<engine::Line>();
  if (!line) return;
  const engine::Vector3 tip = transform()->LocalToWorld({tipLocal.x, tipLocal.y, 0});
  float endY = tip.y - 1.5f;
  if (surface) endY = surface->transform()->WorldPosition().y + aboveSurface;
  const float endX = tip.x + (pailCentreX - tip.x) * lean;
  const float t = engine::FrameClock::Now();
  line->worldSpace = true;
  line->positions.resize(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(kPoints - 1);
    // Falls steeply first, then bends towards the pail; the wobble fades at both ends.
    const float x = tip.x + (endX - tip.x) * f * f;
    const float wobble = 0.025f * std::sin(t * 18.0f + f * 9.0f) * std::sin(f * 3.14159265f);
    line->positions[static_cast<size_t>(i)] = {x + wobble, tip.y + (endY - tip.y) * f, 0};
  }
}

}  // namespace game
