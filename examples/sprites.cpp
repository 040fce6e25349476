// Sprites: an SVG rasterised at the size it is drawn (it breathes, so it re-rasterises now and
// then), a PNG spinning, tints, flips and the sorting order.
#include <cmath>

#include "ExampleMain.h"
#include "engine/Current.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"

namespace {
class Breathe : public engine::ComponentT<Breathe> {
 public:
  static constexpr const char* kTypeName = "Breathe";
  void OnFrame() override {
    const float k = 1.0f + 0.5f * std::sin(engine::FrameClock::Now());
    transform()->localScale = {k, k, 1};
  }
};
class Spin : public engine::ComponentT<Spin> {
 public:
  static constexpr const char* kTypeName = "Spin";
  void OnFrame() override {
    transform()->localRotation = engine::Quaternion::FromZDegrees(engine::FrameClock::Now() * 90);
  }
};
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "sprites", [] {
    auto* shape = engine::SceneObject::Create("Shape");
    auto* s = shape->AddComponent<engine::Sprite>();
    s->picture = {"common/demo-shape.svg", 100, {0.5f, 0.5f}};
    shape->AddComponent<Breathe>();
    for (int i = 0; i < 3; ++i) {
      auto* dot = engine::SceneObject::Create("Dot");
      dot->transform()->localPosition = {-1.5f + 1.5f * i, -3, 0};
      auto* d = dot->AddComponent<engine::Sprite>();
      d->picture = {"common/demo-dot.png", 64, {0.5f, 0.5f}};
      d->color = {1, 1 - 0.3f * i, 1, 1 - 0.25f * i};
      d->flipX = i == 1;
      d->drawOrder = 2;
      dot->AddComponent<Spin>();
    }
  });
}
