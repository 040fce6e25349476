// Screen-space UI: a canvas scaled from a 9:16 reference, and the controls the panels use.
// Positions and sizes are in reference-canvas units (Transform::rect); the canvas maps them to
// the screen with one uniform scale so the layout keeps its proportions on every screen.
//
// Clicks: the host's UiEventPass (engine/UiEventPass.h) routes the primary pointer to these
// controls before OnFrame. A press that lands on a Button, Toggle or InputField is consumed:
// Input::PrimaryPressed() reports false for that frame, so a tap on a button never also
// counts as a tap on the world. Touches themselves are not hidden (a finger may start on a control
// and keep pulling); game code that must ignore them over UI asks UiEventPass::PointerOverUI().
// An InputField draws its own content (text, placeholder, caret); a Text on the same object only
// gives the style (font, size, colour, alignment). A Toggle shows its child named "Checkmark" only
// while it is on. Layout ignores localPosition under a canvas; localScale scales around the pivot.
#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Rendering.h"

namespace engine {

/// Root of a screen-space UI tree.
class Canvas : public ComponentT<Canvas> {
 public:
  static constexpr const char* kTypeName = "Canvas";
  Vector2 referenceSize{1080, 1920};
  /// 0: fit the width, 1: fit the height, between: blend (logarithmic, as usual for UI scalers).
  float widthOrHeight = 0.5f;
  int drawOrder = 0;
  /// When true the canvas is laid out inside the main camera's viewport instead of the whole
  /// screen.
  bool fitCameraViewport = true;
};

/// A UI text.
class Text : public ComponentT<Text> {
 public:
  static constexpr const char* kTypeName = "Text";
  std::string text;
  std::string font;   ///< font file relative to the assets folder; empty: the default font
  int fontSize = 48;  ///< reference-canvas units
  Color color = Color::White();
  Align alignment = Align::Center;
  bool bold = false;
  /// Drop shadow / outline colour; transparent for none.
  Color outline = Color::Clear();
};

/// A UI picture with a tint.
class Image : public ComponentT<Image> {
 public:
  static constexpr const char* kTypeName = "Image";
  Picture picture;  ///< empty: a plain rectangle of `color`
  Color color = Color::White();
  bool keepAspect = false;
  bool blocksClicks = true;  ///< blocks clicks on what lies beneath
  float cornerRadius = 0;    ///< plain rectangles only, reference units
};

/// A clickable control; its Image (if any) is the hit area, else the rect.
class Button : public ComponentT<Button> {
 public:
  static constexpr const char* kTypeName = "Button";
  std::function<void()> onClick;
  bool interactable = true;
  /// Invokes the click handler (input events and scripted presses go through here).
  void Click() {
    if (interactable && onClick) onClick();
  }
};

/// An on/off control.
class Toggle : public ComponentT<Toggle> {
 public:
  static constexpr const char* kTypeName = "Toggle";
  std::function<void(bool)> onValueChanged;
  bool interactable = true;
  /// Current state.
  bool IsOn() const { return m_isOn; }
  /// Sets the state; fires `onValueChanged` when it changes.
  void SetOn(bool v) {
    if (v == m_isOn) return;
    m_isOn = v;
    if (onValueChanged) onValueChanged(v);
  }
  /// Sets the state without firing the handler.
  void SetOnSilently(bool v) { m_isOn = v; }
  /// A click flips the state.
  void Click() {
    if (interactable) SetOn(!m_isOn);
  }

 private:
  bool m_isOn = false;
};

/// A one-line text entry; characters come from the platform's text input while it has focus.
class InputField : public ComponentT<InputField> {
 public:
  static constexpr const char* kTypeName = "InputField";
  enum class ContentType { Standard, Password };
  ContentType contentType = ContentType::Standard;
  int maxLength = 0;  ///< 0: no limit (counted in code points)
  std::string placeholder;
  std::function<void(const std::string&)> onValueChanged;
  std::function<void(const std::string&)> onEndEdit;
  bool interactable = true;
  /// The entered text (UTF-8).
  const std::string& text() const { return m_text; }
  /// Replaces the text; fires `onValueChanged` when it changes.
  void SetText(std::string t);
  /// What the field shows: the text, or one '*' per character in password mode.
  std::string DisplayText() const;
  /// Whether the field receives typed text.
  bool IsFocused() const { return m_focused; }
  /// Gives or takes the keyboard focus (only one field has it).
  void SetFocus(bool focus);
  /// Adds typed text at the end (respecting the limit).
  void AppendTyped(const std::string& utf8);
  /// Removes the last character.
  void Backspace();
  /// The field that has the focus now, or null.
  static InputField* Focused();

  void OnFrame() override;
  void OnDisable() override;

 private:
  std::string m_text;
  bool m_focused = false;
};

/// A horizontal bar with a value from 0 to 1.
class Slider : public ComponentT<Slider> {
 public:
  static constexpr const char* kTypeName = "Slider";
  Color backgroundColor{0.2f, 0.2f, 0.2f, 1};
  Color fillColor{0.4f, 0.8f, 0.3f, 1};
  std::function<void(float)> onValueChanged;
  /// Current value in [0, 1].
  float value() const { return m_value; }
  /// Sets the value, clamped to [0, 1].
  void SetValue(float v) {
    v = Clamp01(v);
    if (v == m_value) return;
    m_value = v;
    if (onValueChanged) onValueChanged(v);
  }

 private:
  float m_value = 0;
};

}  // namespace engine
