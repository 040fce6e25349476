// Lines: a wavy polyline in world space with round caps, switched off and on every second.
#include <cmath>

#include "ExampleMain.h"
#include "engine/Current.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"

namespace {
// Rebuilds the polyline from the clock each frame, as 21 points from x = -2.5 to 2.5. It needs a
// Line on its own object.
class Wave : public engine::ComponentT<Wave> {
 public:
  static constexpr const char* kTypeName = "Wave";
  void OnFrame() override {
    auto* l = object()->GetComponent<engine::Line>();
    l->positions.clear();
    for (int i = 0; i <= 20; ++i) {
      const float x = -2.5f + 0.25f * i;
      l->positions.push_back({x, std::sin(x * 2 + engine::FrameClock::Now() * 3), 0});
    }
    // Whole seconds modulo 3: shown during seconds 0 and 1, hidden during 2. Only the Line is
    // switched, so this component can switch it on again.
    l->SetEnabled(static_cast<int>(engine::FrameClock::Now()) % 3 != 2);
  }
};
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "line", [] {
    auto* o = engine::SceneObject::Create("Stream");
    auto* l = o->AddComponent<engine::Line>();
    l->worldSpace = true;
    l->width = 0.25f;
    l->color = {0.95f, 0.95f, 1, 1};
    o->AddComponent<Wave>();
  });
}
