// The controller's start-up and sounds: the configuration is handed over when the scene object
// is created, the main screen is set up when the component starts, and every sound of the
// controller asks the sound setting first.
#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Utils/Culture.h"
#include "engine/Log.h"
#include "game/ConfigurationSource.h"
#include "game/GameManager.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"

namespace game {

namespace {

// Every sound is gated by the setting; no settings store (no engine) means no sound.
bool SoundOn() {
  const SettingsStorage* settings = SettingsStorage::_instance();
  return settings && settings->GlobalSound();
}

}  // namespace

void GameManager::LoadConfiguration() {
  using BaseService::Configuration::AppConfig;
  const std::optional<std::string> text = ConfigurationText(_IsMaster);
  if (!text) {
    // The package is broken; the document beside the program (or the defaults) still beats a
    // game that will not start.
    engine::Log::Warning(std::string("configuration resource ") +
                         (_IsMaster ? "AppConfigMaster" : "AppConfig") +
                         " is missing; reading AppConfig.xml");
    AppConfig::Initialize(std::nullopt, false);
    return;
  }
  AppConfig::Initialize(std::string_view(*text), false);
}

void GameManager::SetUpMainScreen() {
  SettingsStorage* settings = SettingsStorage::_instance();
  if (EncryptedPrefs::HasKey("LastTime") && _lastScoreStatusObject)
    _lastScoreStatusObject->text = EncryptedPrefs::GetString("LastTime");
  SetBestTime();
  ActivateMonetize();
  if (settings) settings->SetIsMaster(_IsMaster);
  if (_titleMasterObject) _titleMasterObject->SetActive(_IsMaster);
  const bool soundOn = settings && settings->GlobalSound();
  // Silently: the switch only shows the stored setting, it is not the player flipping it.
  if (_soundButton) _soundButton->SetOnSilently(!soundOn);
  if (_audioSource) {
    if (soundOn)
      _audioSource->Play();
    else
      _audioSource->Stop();
  }
}

void GameManager::SetBestTime() {
  if (!_bestScoreStatusObject) return;
  std::string text = "Best time:\n";
  if (EncryptedPrefs::HasKey("HighScore1score")) {
    const float seconds = _MaxScore - EncryptedPrefs::GetFloat("HighScore1score");
    text += BaseService::Utils::Culture::FormatPattern(seconds, 2) + " s";
  }
  _bestScoreStatusObject->text = text;
}

void GameManager::PlayButtonSound() {
  if (SoundOn() && _audioButtonSource) _audioButtonSource->Play();
}

void GameManager::PlayCowSound() {
  if (SoundOn() && _audioCowSource) _audioCowSource->Play();
}

void GameManager::PlayMilkSound(bool state) {
  if (!SoundOn() || !_audioMilkSource) return;
  if (state) {
    // A sounding stream goes on; a paused or stopped one starts again from its beginning.
    if (_audioMilkSource->IsPlaying())
      _audioMilkSource->Resume();
    else
      _audioMilkSource->Play();
  } else if (_audioMilkSource->IsPlaying()) {
    _audioMilkSource->Pause();
  }
}

void GameManager::OnButtonSound() {
  PlayButtonSound();  // with the setting as it was: silent when switching on, heard when off
  SettingsStorage* settings = SettingsStorage::_instance();
  if (settings && _soundButton) settings->SetGlobalSound(!_soundButton->IsOn());
  const bool soundOn = SoundOn();
  if (_audioSource) {
    if (soundOn)
      _audioSource->Play();
    else
      _audioSource->Stop();
  }
  // The milk sound loops and, with sound off, nothing would pause it any more: a stream running
  // while the switch is flipped by a second finger must fall silent with the music.
  if (!soundOn && _audioMilkSource) _audioMilkSource->Stop();
}

}  // namespace game
