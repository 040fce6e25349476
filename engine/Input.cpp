// Turns raw host events into per-frame touch phases, so a touch that does not move is stationary.
#include "engine/Input.h"

#include <algorithm>

namespace engine {

// Drops queued events along with everything derived from them. The last pointer position and
// m_mouseIsTouch keep their values.
void InputState::Reset() {
  m_queue.clear();
  m_fingers.clear();
  m_touches.clear();
  m_keys.clear();
  m_text.clear();
  m_buttonDown = m_buttonHeld = m_buttonUp = m_pendingButtonUp = m_buttonDownConsumed = false;
}

// Works in a fixed order: age the fingers kept from last frame, clear the one-frame edges, replay
// the queue in arrival order, then rebuild the touch list from the result.
void InputState::BeginFrame() {
  // Touches that ended last frame are gone now.
  for (auto it = m_fingers.begin(); it != m_fingers.end();) {
    if (it->second.phase == FingerPhase::Up || it->second.phase == FingerPhase::Cancelled)
      it = m_fingers.erase(it);
    else
      ++it;
  }
  for (auto& [id, f] : m_fingers) {
    // Taken before position can change, because movement is reported as position minus
    // lastPosition.
    f.lastPosition = f.position;
    if (f.pendingUp || f.pendingCancel) {
      // An up that arrived in the same frame as its down shows one frame later.
      f.phase = f.pendingCancel ? FingerPhase::Cancelled : FingerPhase::Up;
      // For a finger that went down at (10, 10) and up at (14, 10) within one frame, that frame
      // reports Down without movement, and this one reports Up at (14, 10) with movement (4, 0).
      f.position = f.pendingUpPosition;
      f.pendingUp = f.pendingCancel = false;
    } else {
      f.phase = FingerPhase::Held;
    }
  }
  m_buttonDown = false;
  m_buttonDownConsumed = false;
  m_buttonUp = false;
  // A postponed release is applied before the queue is replayed, so a new press in this frame
  // finds the button free and counts as a press of its own.
  if (m_pendingButtonUp) {
    m_buttonUp = true;
    m_buttonHeld = false;
    m_pendingButtonUp = false;
  }
  m_keys.clear();
  m_text.clear();

  auto touchDown = [&](int id, Vector2 p) {
    Finger f;
    f.position = f.lastPosition = p;
    f.phase = FingerPhase::Down;
    m_fingers[id] = f;
  };
  auto touchMove = [&](int id, Vector2 p) {
    auto it = m_fingers.find(id);
    if (it == m_fingers.end()) return;
    Finger& f = it->second;
    if (f.phase == FingerPhase::Down || f.pendingUp) {
      f.position = p;  // still its first frame: the move only updates where it is
      return;
    }
    if (f.phase == FingerPhase::Up || f.phase == FingerPhase::Cancelled) return;
    f.position = p;
    f.phase = FingerPhase::Moved;
  };
  auto touchUp = [&](int id, Vector2 p, bool cancel) {
    auto it = m_fingers.find(id);
    if (it == m_fingers.end()) return;
    Finger& f = it->second;
    // The Down phase has to stay visible for one frame, so the end is only noted here and
    // BeginFrame applies it next time. A cancel keeps the finger's last known position.
    if (f.phase == FingerPhase::Down) {
      f.pendingUp = !cancel;
      f.pendingCancel = cancel;
      f.pendingUpPosition = cancel ? f.position : p;
      return;
    }
    if (!cancel) f.position = p;
    f.phase = cancel ? FingerPhase::Cancelled : FingerPhase::Up;
  };

  for (RawInputEvent& e : m_queue) {
    switch (e.kind) {
      case RawInputEvent::Kind::TouchDown:
        touchDown(e.finger, e.position);
        // Finger 0 moves the pointer whenever it lands; another finger does so only while the
        // button is free. A finger landing while the button is held makes no second press.
        if (e.finger == 0 || !m_buttonHeld) {
          m_pointer = e.position;
          if (!m_buttonHeld) m_buttonDown = m_buttonHeld = true;
          m_mouseIsTouch = true;
        }
        break;
      case RawInputEvent::Kind::TouchMove:
        touchMove(e.finger, e.position);
        if (e.finger == 0) m_pointer = e.position;
        break;
      case RawInputEvent::Kind::TouchUp:
      case RawInputEvent::Kind::TouchCancel: {
        const bool cancel = e.kind == RawInputEvent::Kind::TouchCancel;
        touchUp(e.finger, e.position, cancel);
        // Ended fingers stay in the map until the next BeginFrame, so a lone finger still counts
        // as 1 here after touchUp.
        if (m_mouseIsTouch && m_buttonHeld && (e.finger == 0 || m_fingers.size() <= 1)) {
          if (!cancel) m_pointer = e.position;
          if (m_buttonDown)
            m_pendingButtonUp = true;
          else {
            m_buttonUp = true;
            m_buttonHeld = false;
          }
        }
        break;
      }
      case RawInputEvent::Kind::MouseDown:
        m_pointer = e.position;
        m_mouseIsTouch = false;
        if (!m_buttonHeld) m_buttonDown = m_buttonHeld = true;
        touchDown(0, e.position);
        break;
      case RawInputEvent::Kind::MouseMove:
        m_pointer = e.position;
        // Moving the mouse with no button held changes the pointer but creates no touch.
        if (m_buttonHeld && !m_mouseIsTouch) touchMove(0, e.position);
        break;
      case RawInputEvent::Kind::MouseUp:
        m_pointer = e.position;
        if (m_buttonHeld) {
          if (m_buttonDown)
            m_pendingButtonUp = true;
          else {
            m_buttonUp = true;
            m_buttonHeld = false;
          }
        }
        touchUp(0, e.position, false);
        break;
      case RawInputEvent::Kind::KeyDown:
        m_keys.push_back(e.key);
        break;
      case RawInputEvent::Kind::Text:
        m_text += e.text;
        break;
    }
  }
  m_queue.clear();

  m_touches.clear();
  for (auto& [id, f] : m_fingers) {
    Touch t;
    t.fingerId = id;
    t.position = f.position;
    // A new touch reports zero movement even if it moved within its first frame, when position and
    // lastPosition already differ.
    t.movement = f.phase == FingerPhase::Down ? Vector2{} : f.position - f.lastPosition;
    t.phase = f.phase;
    m_touches.push_back(t);
  }
}

// Removes every press of this key in the frame, so later KeyDown calls return false.
void InputState::ConsumeKey(Key k) { std::erase(m_keys, k); }

bool InputState::KeyDown(Key k) const {
  return std::find(m_keys.begin(), m_keys.end(), k) != m_keys.end();
}

}  // namespace engine
