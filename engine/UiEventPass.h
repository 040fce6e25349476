// UI events: routes every finger's press to buttons, toggles and text fields before game code
// runs, keeps presses on controls away from the world, and makes the popup overlay modal.
#pragma once
#include <map>

#include "engine/Object.h"

namespace engine {

class Component;
class Runtime;

/// The UI event pass. The host installs one per runtime (Runtime::SetPreUpdateHook); it runs
/// after the frame's input is applied and before OnStart and OnFrame.
///
/// A click is a press and a release of one finger (the mouse is finger 0) over the same control
/// (the topmost one in draw order; an Image with blocksClicks blocks what lies beneath it). Each
/// finger clicks on its own, so a control answers a second finger while the first holds on to
/// something else. On release the control gets Button::Click, Toggle::Click or
/// InputField::SetFocus(true); a press anywhere else takes the focus from the focused text
/// field. A primary press that lands on a control is consumed: Input::PrimaryPressed reports
/// false for it, so a button never also counts as a tap on the world; the touches themselves
/// still reach game code. While a popup is up every press is consumed, only its Ok button reacts,
/// and Return or Escape dismisses it (the key is then hidden from game code).
class UiEventPass {
 public:
  /// Hooks itself into `runtime` (and unhooks when destroyed).
  explicit UiEventPass(Runtime& runtime);
  ~UiEventPass();
  UiEventPass(const UiEventPass&) = delete;
  UiEventPass& operator=(const UiEventPass&) = delete;

  /// The one installed for the current runtime, or null.
  static UiEventPass* Current();
  /// Whether the pointer is over a UI element that blocks the world (or a popup is up).
  static bool PointerOverUI();

  /// Runs the pass for this frame (called through the runtime hook).
  void Process();
  /// A control held down by a finger (the lowest finger id's), or null (the renderer darkens it).
  const Component* pressed() const;
  /// Whether the pointer is over blocking UI in this frame.
  bool pointerOverUI() const { return m_overUI; }

 private:
  Runtime& m_runtime;
  std::map<int, Ref<Component>> m_pressed;  // finger id -> the control its press landed on
  bool m_pressOnPopupButton = false;
  bool m_overUI = false;
  UiEventPass* m_previous = nullptr;
};

}  // namespace engine
