// The spawning routine. Each wait ends in a later frame than the one that asked for it, so a
// delay of 0 gives exactly one cloud per frame rather than a burst in the first frame.
#include "game/CloudManagerScript.h"

#include "engine/Routine.h"
#include "engine/Runtime.h"

namespace {
// A wait that resumes in the first frame after the current one, whatever point of the frame it
// is requested from (a routine started in Start is otherwise stepped again in that same frame).
engine::Wait NextFrameAfterThis() {
  const int64_t asked = engine::Time::frameCount();
  return engine::Wait::Until([asked] { return engine::Time::frameCount() > asked; });
}
}  // namespace

void CloudManagerScript::Start() { StartRoutine(Spawn()); }

engine::Routine CloudManagerScript::Spawn() {
  for (;;) {
    if (!spawnClouds) {
      co_yield NextFrameAfterThis();
      continue;
    }
    if (cloudTemplate) {
      engine::GameObject::Instantiate(*cloudTemplate);
      ++m_spawned;
    }
    if (delay > 0)
      co_yield engine::Wait::Seconds(delay);
    else
      co_yield NextFrameAfterThis();
  }
}
