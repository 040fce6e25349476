// One gate for the panels' click, so a muted game stays muted on every panel.
#include "game/PanelSound.h"

#include "game/persistence/SettingsStorage.h"

namespace game {

void PlayClick(const engine::Ref<engine::AudioSource>& source) {
  SettingsStorage* settings = SettingsStorage::_instance();
  if (source && settings && settings->GlobalSound()) source->Play();
}

}  // namespace game
