// UI controls on a 1080 x 1920 reference canvas: a button that counts, a toggle, a password field,
// a slider following the toggle, and a popup from a second button.
#include "engine/UI.h"

#include <string>

#include "ExampleMain.h"
#include "engine/Popup.h"

namespace {
// Builds one canvas of controls and wires them together with callbacks. Node makes a child object
// with a position and size in its parent's rect, and Label puts a text on an object that already
// exists. The handlers capture the components they change, so the counter text and the slider are
// created before the button and toggle handlers that use them.
engine::SceneObject* Node(const char* name, engine::Transform* parent, engine::Vector2 pos,
                          engine::Vector2 size) {
  auto* o = engine::SceneObject::Create(name, parent);
  o->transform()->rect.anchoredPosition = pos;
  o->transform()->rect.extraSize = size;
  return o;
}
engine::Text* Label(engine::SceneObject* o, const std::string& s) {
  auto* t = o->AddComponent<engine::Text>();
  t->text = s;
  return t;
}
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "ui", [] {
    auto* canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* counter = Label(Node("Count", canvas->transform(), {0, 700}, {900, 120}), "0 clicks");
    auto* button = Node("Button", canvas->transform(), {0, 400}, {600, 160});
    button->AddComponent<engine::Image>()->color = {0.2f, 0.5f, 0.9f, 1};
    button->GetComponent<engine::Image>()->cornerRadius = 40;
    Label(button, "Click");
    int n = 0;
    // The handler holds a Ref and tests it before writing, so a click with an empty Ref changes
    // nothing.
    engine::Ref<engine::Text> ref(counter);
    // The count lives in the closure's own copy of `n`, hence `mutable`: the first click writes "1
    // clicks", while the local `n` stays 0.
    button->AddComponent<engine::Button>()->onClick = [ref, n]() mutable {
      if (ref) ref->text = std::to_string(++n) + " clicks";
    };
    auto* toggle = Node("Toggle", canvas->transform(), {-300, 100}, {120, 120});
    toggle->AddComponent<engine::Image>();
    auto* t = toggle->AddComponent<engine::Toggle>();
    Node("Checkmark", toggle->transform(), {0, 0}, {80, 80})->AddComponent<engine::Image>()->color =
        {0.1f, 0.6f, 0.2f, 1};
    auto* slider =
        Node("Slider", canvas->transform(), {150, 100}, {500, 50})->AddComponent<engine::Slider>();
    // Captures a plain pointer, so the slider must live as long as the toggle can call this. On
    // moves it to 1.0, off to 0.2.
    t->onValueChanged = [slider](bool on) { slider->SetValue(on ? 1.0f : 0.2f); };
    auto* field = Node("Password", canvas->transform(), {0, -200}, {700, 120});
    field->AddComponent<engine::Image>();
    auto* f = field->AddComponent<engine::InputField>();
    f->contentType = engine::InputField::ContentType::Password;
    f->placeholder = "password";
    auto* pop = Node("PopupButton", canvas->transform(), {0, -500}, {600, 160});
    pop->AddComponent<engine::Image>()->color = {0.8f, 0.3f, 0.3f, 1};
    Label(pop, "Show popup");
    // Needs no captured state, since the popup is opened through a static call.
    pop->AddComponent<engine::Button>()->onClick = [] {
      engine::MessagePopup::Show("Pailtap", "A message with one button.");
    };
  });
}
