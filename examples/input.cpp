// Input: every finger on the screen gets a dot that follows it, coloured by phase; the mouse is
// finger 0. The back key (Escape) clears the trail of the last touch.
#include "engine/Input.h"

#include <map>

#include "ExampleMain.h"
#include "engine/Log.h"
#include "engine/Rendering.h"

namespace {
class Fingers : public engine::ComponentT<Fingers> {
 public:
  static constexpr const char* kTypeName = "Fingers";
  void Update() override {
    const engine::Camera* cam = engine::Camera::main();
    for (const engine::Touch& t : engine::Input::touches()) {
      engine::Ref<engine::GameObject>& dot = m_dots[t.fingerId];
      if (!dot) {
        dot.Reset(engine::GameObject::Create("Finger"));
        auto* s = dot->AddComponent<engine::SpriteRenderer>();
        s->sprite = {"common/demo-dot.png", 64, {0.5f, 0.5f}};
      }
      const engine::Vector3 w = cam->ScreenToWorldPoint({t.position.x, t.position.y, 10});
      dot->transform()->localPosition = {w.x, w.y, 0};
      auto* s = dot->GetComponent<engine::SpriteRenderer>();
      s->color = t.phase == engine::TouchPhase::Began   ? engine::Color{1, 1, 0, 1}
                 : t.phase == engine::TouchPhase::Moved ? engine::Color{0, 1, 1, 1}
                                                        : engine::Color{1, 1, 1, 1};
      if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
        engine::GameObject::Destroy(dot.get());
        m_dots.erase(t.fingerId);
      }
    }
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Debug::Log("back key");
  }

 private:
  std::map<int, engine::Ref<engine::GameObject>> m_dots;
};
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "input",
                    [] { engine::GameObject::Create("Input")->AddComponent<Fingers>(); });
}
