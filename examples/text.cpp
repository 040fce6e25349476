// World text: anchors, sizes, colours and bold, and a counter that changes every frame.
#include <string>

#include "ExampleMain.h"
#include "engine/Current.h"
#include "engine/Rendering.h"
#include "engine/Runtime.h"

namespace {
// Shows several fixed labels and one that Clock rewrites each frame with the running time. Label
// builds an object with its text and returns the text component, so the caller can chain a colour,
// a weight or, through object(), a Clock.
class Clock : public engine::ComponentT<Clock> {
 public:
  static constexpr const char* kTypeName = "Clock";
  void OnFrame() override {
    // to_string writes six decimals and the cut keeps five characters, so 3.141593 reads "3.141 s"
    // and 12.345678 reads "12.34 s".
    object()->GetComponent<engine::WorldText>()->text =
        std::to_string(engine::FrameClock::Now()).substr(0, 5) + " s";
  }
};
engine::WorldText* Label(const char* text, engine::Vector3 at, engine::Align anchor, float size) {
  auto* o = engine::SceneObject::Create(text);
  o->transform()->localPosition = at;
  auto* t = o->AddComponent<engine::WorldText>();
  t->text = text;
  t->anchor = anchor;
  t->lineHeight = size;
  return t;
}
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "text", [] {
    Label("upper left", {-2.5f, 4, 0}, engine::Align::TopLeft, 0.4f);
    Label("lower right", {2.5f, -4, 0}, engine::Align::BottomRight, 0.4f)->color = {1, 0.8f, 0.3f,
                                                                                    1};
    Label("Bold & big", {0, 2, 0}, engine::Align::Center, 0.7f)->bold = true;
    Label("0 s", {0, 0, 0}, engine::Align::Center, 0.6f)->object()->AddComponent<Clock>();
  });
}
