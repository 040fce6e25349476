// Component state changes; the order rules live in Component.h.
#include "engine/Component.h"

#include "engine/Current.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const {
  return m_gameObject ? m_gameObject->transform() : nullptr;
}

bool Component::IsRunning() const {
  return m_enabled && m_gameObject && m_gameObject->IsActiveInTree() && !IsDestroyed();
}

void Component::SetEnabled(bool value) {
  if (m_enabled == value) return;
  m_enabled = value;
  if (!m_gameObject || !m_gameObject->InScene()) return;
  if (value) {
    if (m_gameObject->IsActiveInTree()) m_gameObject->ActivateComponent(*this);
  } else {
    m_gameObject->DeactivateComponent(*this);
  }
}

void Component::StartRoutine(Routine routine) {
  if (routine.Done()) return;
  // The routine ran up to its first wait just now; that wait counts from this frame.
  routine.MarkSuspended(FrameClock::NowPrecise(), FrameClock::FrameCount());
  m_routines.push_back(std::move(routine));
}

void Component::StopAllRoutines() { m_routines.clear(); }

}  // namespace engine
