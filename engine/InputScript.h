// Scripted input for headless runs: one event a line, played into the engine frame by frame.
//
//   <frame> down <finger> <x> <y>      touch begins at pixel (x, y), origin bottom-left
//   <frame> move <finger> <x> <y>
//   <frame> up <finger> <x> <y>
//   <frame> cancel <finger>
//   <frame> click <x> <y>              primary pointer pressed at <frame>, released at <frame>+1
//   <frame> press <object path>        a click on the centre of that UI object ("Canvas/Button")
//   <frame> text "<utf-8 text>"        typed into the focused input field (\" and \\ escape)
//   <frame> key back                   the back key (also: return, backspace)
//
// `down`, `move`, `up` and `click` take `world <x> <y>` in place of the pixel pair, converted with
// that frame's main camera. `#` starts a comment. A bad line is reported with its number and
// skipped; parsing never fails as a whole.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {

/// One scripted event.
struct ScriptEvent {
  enum class Kind { Down, Move, Up, Cancel, Click, Press, Text, Key };
  int64_t frame = 0;
  Kind kind = Kind::Click;
  int finger = 0;
  Vector2 position;  ///< pixels, or world units when `world`
  bool world = false;
  std::string path;  ///< press: the object's path
  std::string text;  ///< text: what is typed
  Key key = Key::Escape;
  int line = 0;  ///< where it came from, for messages
};

/// A parsed script and its player.
class InputScript {
 public:
  /// Parses a script; every bad line adds "line N: reason" to `errors` (and the debug log).
  static InputScript Parse(std::string_view text, std::vector<std::string>* errors = nullptr);
  /// Reads and parses a file; none when it cannot be read.
  static std::optional<InputScript> Load(const std::string& file,
                                         std::vector<std::string>* errors = nullptr);

  /// The events, ordered by frame (lines of one frame keep their order).
  const std::vector<ScriptEvent>& events() const { return m_events; }
  /// Adds events from more script text (the test harness scripts as it goes).
  void Append(std::string_view text, std::vector<std::string>* errors = nullptr);

  /// Pushes the raw events of `frame` into `input`, resolving world positions and pressed objects
  /// with the current runtime. Call once per frame, in order, before the frame runs.
  void Feed(int64_t frame, InputState& input);

 private:
  std::vector<ScriptEvent> m_events;
  size_t m_next = 0;
  struct PendingUp {
    int64_t frame;
    Vector2 position;
  };
  std::vector<PendingUp> m_pendingUps;
};

}  // namespace engine
