// The click every panel plays on its controls, gated by the sound setting.
#pragma once
#include "engine/Audio.h"
#include "engine/Object.h"

namespace game {

/// Plays `source` while the settings store's sound is on; silent otherwise.
void PlayClick(const engine::Ref<engine::AudioSource>& source);

}  // namespace game
