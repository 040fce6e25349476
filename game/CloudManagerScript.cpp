// The spawning routine. A routine's wait always ends in a later frame than the one that asked for
// it, so a delay of 0 gives exactly one cloud per frame rather than a burst in the first frame.
#include "game/CloudManagerScript.h"

#include "engine/Routine.h"
#include "engine/Runtime.h"

namespace game {

void CloudManagerScript::OnStart() { StartRoutine(Spawn()); }

engine::Routine CloudManagerScript::Spawn() {
  for (;;) {
    if (!spawnClouds) {
      co_yield engine::Wait::NextFrame();
      continue;
    }
    if (cloudTemplate) {
      engine::SceneObject::CopyTemplate(*cloudTemplate);
      ++m_spawned;
    }
    if (delay > 0)
      co_yield engine::Wait::Seconds(delay);
    else
      co_yield engine::Wait::NextFrame();
  }
}

}  // namespace game
