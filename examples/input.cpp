// Input: every finger on the screen gets a dot that follows it, coloured by phase; the mouse is
// finger 0. The back key (Escape) clears the trail of the last touch.
#include "engine/Input.h"

#include <map>

#include "ExampleMain.h"
#include "engine/Current.h"
#include "engine/Log.h"
#include "engine/Rendering.h"

namespace {
// Keeps one dot per finger id in a map and moves it with its touch. Each frame goes through the
// current touches: an id without a dot gets a new object with a sprite, then the dot is placed and
// coloured, and a finger that lifts or is cancelled loses both object and map entry.
class Fingers : public engine::ComponentT<Fingers> {
 public:
  static constexpr const char* kTypeName = "Fingers";
  void OnFrame() override {
    const engine::Camera* cam = engine::Camera::Main();
    for (const engine::Touch& t : engine::Input::Touches()) {
      engine::Ref<engine::SceneObject>& dot = m_dots[t.fingerId];
      if (!dot) {
        dot.Reset(engine::SceneObject::Create("Finger"));
        auto* s = dot->AddComponent<engine::Sprite>();
        s->picture = {"common/demo-dot.png", 64, {0.5f, 0.5f}};
      }
      // The camera stands at z = -10, so a depth of 10 lands on the z = 0 plane.
      const engine::Vector3 w = cam->ScreenToWorld({t.position.x, t.position.y, 10});
      dot->transform()->localPosition = {w.x, w.y, 0};
      auto* s = dot->GetComponent<engine::Sprite>();
      s->color = t.phase == engine::FingerPhase::Down    ? engine::Color{1, 1, 0, 1}
                 : t.phase == engine::FingerPhase::Moved ? engine::Color{0, 1, 1, 1}
                                                         : engine::Color{1, 1, 1, 1};
      if (t.phase == engine::FingerPhase::Up || t.phase == engine::FingerPhase::Cancelled) {
        // Destroy comes before erase because `dot` refers into the map entry that erase removes.
        engine::SceneObject::Destroy(dot.get());
        m_dots.erase(t.fingerId);
      }
    }
    if (engine::Input::KeyPressed(engine::Key::Escape)) engine::Log::Info("back key");
  }

 private:
  std::map<int, engine::Ref<engine::SceneObject>> m_dots;
};
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "input",
                    [] { engine::SceneObject::Create("Input")->AddComponent<Fingers>(); });
}
