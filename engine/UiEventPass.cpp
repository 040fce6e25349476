// Hit testing walks the laid-out UI from the top of the draw order down, so the control the
// player sees on top is the one that gets the click.
#include "engine/UiEventPass.h"

#include "engine/Input.h"
#include "engine/Popup.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "engine/UILayout.h"

namespace engine {
namespace {
// Turns each frame's pointer, key and touch input into clicks on controls. The constructor hooks
// Process into the runtime; while a popup is up, Process serves only that and returns early.
// Otherwise it lays out the UI once and hit-tests the pointer and the touches against that list.
// m_pressed carries a finger's control from its press to its release, which may come many frames
// later.
UiEventPass* g_current = nullptr;

struct Hit {
  // Can be true with no control, as over a plain image that blocks clicks.
  bool blocked = false;          // something that stops the world lies under the pointer
  Component* control = nullptr;  // the control that would take a click
};

Component* ControlOn(SceneObject* go) {
  if (auto* b = go->GetComponent<Button>(); b && b->IsEnabled()) return b;
  if (auto* t = go->GetComponent<Toggle>(); t && t->IsEnabled()) return t;
  if (auto* f = go->GetComponent<InputField>(); f && f->IsEnabled()) return f;
  return nullptr;
}

Hit HitTest(const std::vector<UINode>& nodes, Vector2 p) {
  Hit hit;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    SceneObject* go = it->transform->object();
    const auto* image = go->GetComponent<Image>();
    // A control is a target by its own rectangle, even without an image. Objects that are neither,
    // such as a plain label, let the search go on to what lies beneath.
    const bool target = (image && image->IsEnabled() && image->blocksClicks) || ControlOn(go);
    if (!target || !it->pixels.Contains(p)) continue;
    hit.blocked = true;
    // The click goes to the nearest control at or above what was hit, up to the canvas.
    for (Transform* t = it->transform; t; t = t->parent()) {
      if (Component* c = ControlOn(t->object())) {
        hit.control = c;
        break;
      }
      // Checked after the canvas's own object, so a control on the canvas still counts but one
      // above it does not.
      if (t == it->canvas->transform()) break;
    }
    return hit;
  }
  return hit;
}

void Activate(Component* c) {
  if (auto* b = dynamic_cast<Button*>(c))
    b->Click();
  else if (auto* t = dynamic_cast<Toggle*>(c))
    t->Click();
  else if (auto* f = dynamic_cast<InputField*>(c)) {
    if (f->interactable) f->SetFocus(true);
  }
}
}  // namespace

UiEventPass::UiEventPass(Runtime& runtime) : m_runtime(runtime) {
  m_previous = g_current;
  g_current = this;
  m_runtime.SetPreUpdateHook([this] { Process(); });
}

UiEventPass::~UiEventPass() {
  // The hook captured this, so it must be cleared before the object goes; the runtime therefore
  // has to outlive the pass.
  m_runtime.SetPreUpdateHook({});
  if (g_current == this) g_current = m_previous;
}

UiEventPass* UiEventPass::Current() { return g_current; }

bool UiEventPass::PointerOverUI() { return g_current && g_current->m_overUI; }

const Component* UiEventPass::pressed() const {
  for (const auto& [finger, control] : m_pressed)
    if (control) return control.get();
  return nullptr;
}

void UiEventPass::Process() {
  InputState& in = m_runtime.input();
  const Vector2 p = in.pointer();

  if (MessagePopup::Top()) {
    m_overUI = true;
    // Forgets presses begun before the popup opened, so their release after it closes clicks
    // nothing.
    m_pressed.clear();
    if (in.KeyDown(Key::Return) || in.KeyDown(Key::Escape)) {
      in.ConsumeKey(Key::Return);
      in.ConsumeKey(Key::Escape);
      m_pressOnPopupButton = false;
      MessagePopup::DismissTop();
      // Leaving here keeps a key and a button release in the same frame from dismissing twice.
      return;
    }
    const PopupLayout layout = UILayout::Popup(m_runtime.screenWidth(), m_runtime.screenHeight());
    // The press is handled before the release, so a click that starts and ends within one frame
    // still works.
    if (in.buttonDown()) {
      m_pressOnPopupButton = layout.button.Contains(p);
      in.ConsumeButtonDown();
    }
    if (in.buttonUp()) {
      const bool onButton = layout.button.Contains(p);
      if (m_pressOnPopupButton && onButton) MessagePopup::DismissTop();
      m_pressOnPopupButton = false;
    }
    return;
  }
  m_pressOnPopupButton = false;

  const std::vector<UINode> nodes = UILayout::Layout();
  const Hit hit = HitTest(nodes, p);
  m_overUI = hit.blocked;
  // Over a blocking image without a control, m_overUI is set but the press is not consumed.
  if (in.buttonDown() && hit.control) in.ConsumeButtonDown();

  for (const Touch& touch : in.touches()) {
    switch (touch.phase) {
      case FingerPhase::Down: {
        Component* control = HitTest(nodes, touch.position).control;
        if (control)
          m_pressed[touch.fingerId].Reset(control);
        else
          m_pressed.erase(touch.fingerId);
        // A press anywhere but on the focused field ends its editing.
        if (InputField* f = InputField::Focused(); f && control != f) f->SetFocus(false);
        break;
      }
      case FingerPhase::Up: {
        auto it = m_pressed.find(touch.fingerId);
        if (it == m_pressed.end()) break;
        Component* down = it->second.get();
        // Erased before Activate, so code run by the click no longer sees this finger's control as
        // pressed.
        m_pressed.erase(it);
        if (down && down == HitTest(nodes, touch.position).control && down->IsRunning())
          Activate(down);
        break;
      }
      case FingerPhase::Cancelled:
        m_pressed.erase(touch.fingerId);
        break;
      // Sliding off a control keeps its entry: sliding back and releasing still clicks, while
      // releasing over another control does nothing.
      case FingerPhase::Moved:
      case FingerPhase::Held:
        break;
    }
  }
}

}  // namespace engine
