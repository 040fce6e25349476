// Text entry: focus is exclusive, and typed text reaches only the focused field.
#include "engine/UI.h"

#include "engine/Current.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {
// Edits UTF-8 text by code point and keeps one shared reference to the focused field. OnFrame
// gives that field typed text, then Backspace, then Return; both edits go through SetText, which
// fires onValueChanged only on a real change. Losing focus by Return, disabling or another field
// taking over fires onEndEdit.
Ref<InputField> g_focused;

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

void InputField::SetText(std::string t) {
  if (t == m_text) return;
  m_text = std::move(t);
  if (onValueChanged) onValueChanged(m_text);
}

std::string InputField::DisplayText() const {
  if (contentType == ContentType::Password) return std::string(CodePoints(m_text), '*');
  return m_text;
}

InputField* InputField::Focused() { return g_focused.get(); }

void InputField::SetFocus(bool focus) {
  if (focus) {
    if (InputField* other = g_focused.get(); other && other != this) other->SetFocus(false);
    m_focused = true;
    g_focused.Reset(this);
  } else if (m_focused) {
    // Cleared before the callback, so a handler that calls SetFocus(false) again does not fire
    // onEndEdit twice.
    m_focused = false;
    if (g_focused.get() == this) g_focused.Reset();
    if (onEndEdit) onEndEdit(m_text);
  }
}

void InputField::AppendTyped(const std::string& utf8) {
  if (!interactable) return;
  std::string t = m_text;
  // Only whole code points are appended, and never a control character.
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte
    // gives 0 and ends the loop, keeping what was already gathered.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > utf8.size()) break;
    if (maxLength > 0 && CodePoints(t) >= static_cast<size_t>(maxLength)) break;
    if (!(len == 1 && c < 0x20)) t.append(utf8, i, len);
    i += len;
  }
  SetText(std::move(t));
}

void InputField::Backspace() {
  if (m_text.empty()) return;
  std::string t = m_text;
  // Steps back over continuation bytes to the lead byte, so a multi-byte character is erased
  // whole.
  size_t i = t.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
  t.erase(i);
  SetText(std::move(t));
}

void InputField::OnFrame() {
  if (!m_focused) return;
  if (!Input::TypedText().empty()) AppendTyped(Input::TypedText());
  if (Input::KeyPressed(Key::Backspace)) Backspace();
  if (Input::KeyPressed(Key::Return)) SetFocus(false);
}

void InputField::OnDisable() { SetFocus(false); }

}  // namespace engine
