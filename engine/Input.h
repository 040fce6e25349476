// Touches, pointer and keys. Positions are pixels with the origin at the bottom-left corner, y up.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

/// Phase of a touch in the current frame.
enum class FingerPhase { Down, Moved, Held, Up, Cancelled };

/// One finger on the screen in the current frame.
struct Touch {
  int fingerId = 0;
  Vector2 position;  ///< pixels, origin bottom-left, y up
  Vector2 movement;  ///< movement since the last frame
  FingerPhase phase = FingerPhase::Down;
};

/// Keys the game reads.
enum class Key { Escape, Return, Backspace };

/// A raw event as the host (SDL or a script) delivers it, before frame bookkeeping.
struct RawInputEvent {
  enum class Kind {
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    MouseDown,
    MouseUp,
    MouseMove,
    KeyDown,
    Text
  };
  Kind kind = Kind::TouchDown;
  int finger = 0;
  Vector2 position;
  Key key = Key::Escape;
  std::string text;
};

/// Per-frame input state. The host queues raw events; `BeginFrame` turns them into this frame's
/// touches, button edges and keys. The mouse is finger 0 (desktop); a real touch also drives the
/// pointer, so code that reads the primary button works on phones too.
class InputState {
 public:
  /// Queues an event for the next frame.
  void Push(RawInputEvent e) { m_queue.push_back(std::move(e)); }
  /// The events queued for the next frame, in order (tests, tools).
  const std::vector<RawInputEvent>& queued() const { return m_queue; }
  /// Applies the queued events; called by the runtime at the start of each frame.
  void BeginFrame();
  /// Forgets every touch and button (scene tests start clean).
  void Reset();

  const std::vector<Touch>& touches() const { return m_touches; }
  bool buttonDown() const { return m_buttonDown; }
  bool buttonHeld() const { return m_buttonHeld; }
  bool buttonUp() const { return m_buttonUp; }
  Vector2 pointer() const { return m_pointer; }
  bool KeyDown(Key k) const;
  /// Text typed this frame (UTF-8).
  const std::string& typedText() const { return m_text; }
  /// True for one frame after Backspace.
  bool backspace() const { return KeyDown(Key::Backspace); }
  /// Hides this frame's primary button press from the world: the UI took it (see UI.h).
  void ConsumeButtonDown() {
    if (m_buttonDown) m_buttonDownConsumed = true;
    m_buttonDown = false;
  }
  /// True when this frame's press went to the UI instead of the world.
  bool buttonDownConsumed() const { return m_buttonDownConsumed; }
  /// Hides a key press of this frame from game code (a popup took it).
  void ConsumeKey(Key k);

 private:
  struct Finger {
    Vector2 position;
    Vector2 lastPosition;
    FingerPhase phase = FingerPhase::Down;
    bool pendingUp = false, pendingCancel = false;
    Vector2 pendingUpPosition;
  };
  std::vector<RawInputEvent> m_queue;
  std::map<int, Finger> m_fingers;
  std::vector<Touch> m_touches;
  std::vector<Key> m_keys;
  std::string m_text;
  Vector2 m_pointer;
  bool m_buttonDown = false, m_buttonHeld = false, m_buttonUp = false, m_pendingButtonUp = false;
  bool m_mouseIsTouch = false;
  bool m_buttonDownConsumed = false;
};

}  // namespace engine
