// First-run defaults, the device description and the tablet rule, then every setting loaded from
// the enciphered store. Keys and their order are part of the stored format: do not rename.
#include "game/persistence/SettingsStorage.h"

#include <algorithm>
#include <cmath>

#include "BaseService/Configuration/AppConfig.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "game/persistence/EncryptedPrefs.h"

namespace game {

using BaseService::Configuration::AppConfig;
using BaseService::Configuration::Config;

namespace {

// Keeps the game's settings in memory and mirrors them in the enciphered store. When the first
// instance is created, SetDefaultAll works out the device description, writes a default for each
// missing entry and then loads the fields from the store, so a stored value wins over the
// configuration. After that the setters change the field and its entry together. CurrentConfig
// supplies the configuration for the defaults; its fallback object is created once and never
// freed, so the returned reference stays valid.
const Config& CurrentConfig() {
  if (const Config* config = AppConfig::CurrentConfig()) return *config;
  // The controller loads the configuration before anything creates the settings; if something
  // did not, the empty defaults are the tolerant answer.
  engine::Log::Warning("SettingsStorage: no configuration loaded; using the empty defaults");
  static const Config* defaults = new Config(Config::Defaults());
  return *defaults;
}

}  // namespace

// Atomic fields have no copy constructor, so each value is read through the other object's getter
// and stored here. A new field must be added by hand, or copies keep its initial value. The stored
// entries are not written.
SettingsStorage::SettingsStorage(const SettingsStorage& other) : ComponentT(other) {
  globalSound = other.GlobalSound();
  nickName.Store(other.NickName());
  cid.Store(other.Cid());
  cidE.Store(other.CidE());
  pid.Store(other.Pid());
  deviceType.Store(other.DeviceType());
  deviceDescription.Store(other.DeviceDescription());
  maxHighScores = other.MaxHighScores();
  isServer = other.IsServer();
  useMonetize = other.UseMonetize();
  useServer = other.UseServer();
  playCountsForReward = other.PlayCountsForReward();
  lastGameDate.Store(other.LastGameDate());
  lastScore = other.LastScore();
  isMaster = other.IsMaster();
}

SettingsStorage* SettingsStorage::_instance() {
  if (SettingsStorage* live = m_instance.get()) return live;
  engine::SceneObject* holder = engine::SceneObject::Create("SettingsStorage");
  if (!holder) return nullptr;
  holder->AddComponent<SettingsStorage>();  // OnCreate records it
  // By now OnCreate has also run the defaults pass, so the first caller pays for the store access
  // and gets settings that are already loaded.
  return m_instance.get();
}

void SettingsStorage::OnCreate() {
  SettingsStorage* recorded = m_instance.get();
  engine::SceneObject::KeepAcrossScenes(object());
  if (!recorded) {
    // Recorded before SetDefaultAll runs, so a call to _instance() during that pass finds this
    // object and does not create a second one.
    m_instance.Reset(this);
  } else if (recorded != this) {
    // A second copy (say, in a newly loaded scene) goes away and must not touch the store: with
    // ResetSettings on, its defaults pass would wipe the running game's scores and settings.
    engine::SceneObject::Destroy(object());
    return;
  }
  SetDefaultAll();
}

void SettingsStorage::SetGlobalSound(bool value) {
  globalSound.store(value, std::memory_order_release);
  // Stored as 1 or 0; ReadBack turns any non-zero number back into true.
  EncryptedPrefs::SetInt("GlobalSound", value ? 1 : 0);
}

void SettingsStorage::SetNickName(std::optional<std::string> value) {
  // No value means no change. An empty string is a value and is stored.
  if (!value) return;
  nickName.Store(*value);
  EncryptedPrefs::SetString("Nickname", *value);
}

void SettingsStorage::SetCidE(std::optional<std::string> value) {
  if (!value) return;
  cidE.Store(*value);
  EncryptedPrefs::SetString("CidE", *value);
}

// Accepts any number, but HighScoreManager contacts the score service only when it is exactly 1.
// The entry persists, so the next start reads the same state.
void SettingsStorage::SetIsServer(int32_t value) {
  isServer.store(value, std::memory_order_release);
  EncryptedPrefs::SetInt("isServer", value);
}

void SettingsStorage::SetPlayCountsForReward(int32_t value) {
  playCountsForReward.store(value, std::memory_order_release);
  EncryptedPrefs::SetInt("PlayCountsForReward", value);
}

void SettingsStorage::SetLastGameDate(std::optional<std::string> value) {
  if (!value) return;
  lastGameDate.Store(*value);
  EncryptedPrefs::SetString("lastGameDate", *value);
}

void SettingsStorage::ResetAll() {
  // This empties the whole store, including the high-score rows kept there. It runs before the
  // batch in SetDefaultAll opens; if the game ends in between, the next start finds the entries
  // missing and writes the defaults.
  EncryptedPrefs::DeleteAll();
  SetDefaultAll();
}

bool SettingsStorage::IsTablet() {
  using engine::PlatformKind;
  const engine::ScreenFacts screen = engine::Device::Screen();
  const PlatformKind platform = engine::Device::Platform();
  // Taking the longer side makes the answer the same in portrait and landscape.
  const int longest = std::max(screen.width, screen.height);
  if (longest < 800 || (platform != PlatformKind::Android && platform != PlatformKind::IOS)) {
    return false;
  }
  // Single precision on purpose; a density of 0 makes the diagonal infinite, so such a large
  // screen counts as a tablet.
  const float w = static_cast<float>(screen.width) / screen.dpi;
  const float h = static_cast<float>(screen.height) / screen.dpi;
  // Pixels divided by dots per inch give inches. A 1280 x 800 screen at 160 dpi measures 8 by 5, a
  // diagonal of about 9.4, and is a tablet; 1920 x 1080 at 480 dpi measures 4 by 2.25, about 4.6,
  // and is not.
  const float diagonal = std::sqrt(w * w + h * h);
  return diagonal >= 6.5f;
}

void SettingsStorage::SetInfoAboutDevice() {
  using engine::Device;
  using engine::PlatformKind;
  const PlatformKind platform = Device::Platform();
  const std::string platformCode = platform == PlatformKind::Android ? "10"
                                   : platform == PlatformKind::IOS   ? "20"
                                                                     : "00";
  // The platform code comes first, then the form: an Android tablet gives "1020", an iOS phone
  // "2010". Other platforms give "0010", because IsTablet is false for them.
  deviceType.Store(platformCode + (IsTablet() ? "20" : "10"));
  deviceDescription.Store("[" + engine::DeviceTypeName(Device::Kind()) + "]-[" + Device::Name() +
                          "]-[" + Device::Model() + "]-[" + Device::OperatingSystem() + "]");
}

void SettingsStorage::SetDefaultAll() {
  // Must come first, because WriteDefaults takes the deviceType and deviceDescription entries from
  // these fields.
  SetInfoAboutDevice();
  {
    // A first start writes a dozen entries: as one transaction they cost one sync to the disk
    // (slow on a phone's flash), not one each.
    EncryptedPrefs::Batch batch;
    WriteDefaults();
    batch.Commit();
  }
  // Runs after the commit so that it loads the defaults just written. It also replaces the freshly
  // computed device fields with the stored ones, so the description saved on the first start stays
  // in use.
  ReadBack();
}

void SettingsStorage::WriteDefaults() {
  const auto& info = CurrentConfig().GameInfo;
  // With the flag on, every defaults pass wipes the store, scores included. It must precede the
  // HasKey checks below, which then find nothing and write all the defaults.
  if (info.ResetSettings) EncryptedPrefs::DeleteAll();

  const std::string deviceId = engine::Device::UniqueId();
  // Writing only missing entries protects the player's choices: a stored GlobalSound of 0 stays 0
  // even if the configuration says true.
  auto setIntIfAbsent = [](const char* key, int32_t value) {
    if (!EncryptedPrefs::HasKey(key)) EncryptedPrefs::SetInt(key, value);
  };
  auto setStringIfAbsent = [](const char* key, const std::string& value) {
    if (!EncryptedPrefs::HasKey(key)) EncryptedPrefs::SetString(key, value);
  };
  setIntIfAbsent("GlobalSound", info.GlobalSound ? 1 : 0);
  setStringIfAbsent("Nickname", info.Nickname.value_or(""));
  setStringIfAbsent("Cid", deviceId);
  // Both identities start as the device id. SetCidE can replace this one later without changing
  // Cid.
  setStringIfAbsent("CidE", deviceId);
  setStringIfAbsent("Pid", info.Pid.value_or(""));
  setStringIfAbsent("deviceType", deviceType.Load());
  setStringIfAbsent("deviceDescription", deviceDescription.Load());
  // Copied from the configuration only once. A different MaxHighScores in a later configuration
  // does not reach a store that already has this entry.
  setIntIfAbsent("maxHighScores", info.MaxHighScores);
  setIntIfAbsent("isServer", 0);
  setIntIfAbsent("useMonetize", info.ShowAds ? 1 : 0);
  // The enumerator's number is what gets stored, so renumbering HighScoresType would change the
  // meaning of existing entries.
  setIntIfAbsent("useServer", static_cast<int32_t>(info.HighScoresType));
  setIntIfAbsent("PlayCountsForReward", 0);
  setStringIfAbsent("lastGameDate", "");
}

// The keys must match those in WriteDefaults letter for letter, including their mixed capitals
// ("GlobalSound" but "isServer").
void SettingsStorage::ReadBack() {
  globalSound.store(EncryptedPrefs::GetInt("GlobalSound") != 0, std::memory_order_release);
  nickName.Store(EncryptedPrefs::GetString("Nickname"));
  cid.Store(EncryptedPrefs::GetString("Cid"));
  cidE.Store(EncryptedPrefs::GetString("CidE"));
  pid.Store(EncryptedPrefs::GetString("Pid"));
  deviceType.Store(EncryptedPrefs::GetString("deviceType"));
  deviceDescription.Store(EncryptedPrefs::GetString("deviceDescription"));
  isServer.store(EncryptedPrefs::GetInt("isServer"), std::memory_order_release);
  useServer.store(EncryptedPrefs::GetInt("useServer"), std::memory_order_release);
  useMonetize.store(EncryptedPrefs::GetInt("useMonetize"), std::memory_order_release);
  maxHighScores.store(EncryptedPrefs::GetInt("maxHighScores"), std::memory_order_release);
  lastGameDate.Store(EncryptedPrefs::GetString("lastGameDate"));
  playCountsForReward.store(EncryptedPrefs::GetInt("PlayCountsForReward"),
                            std::memory_order_release);
}

void SettingsStorage::PrintAllSettings() const {
  // Collected into one string and logged with a single call, so the settings stay together in the
  // log. The labels are only for reading and are not store keys: "user" shows the Nickname entry.
  std::string text;
  text += "Sound = " + std::string(GlobalSound() ? "True" : "False") + "\n";
  text += "user = " + NickName() + "\n";
  text += "cid = " + Cid() + "\n";
  text += "cide = " + CidE() + "\n";
  text += "pid = " + Pid() + "\n";
  text += "deviceType = " + DeviceType() + "\n";
  text += "deviceDesc = " + DeviceDescription() + "\n";
  text += "isServer = " + std::to_string(IsServer()) + "\n";
  text += "useServer = " + std::to_string(UseServer()) + "\n";
  text += "useMonetizace = " + std::to_string(UseMonetize()) + "\n";
  text += "maxHighScores = " + std::to_string(MaxHighScores()) + "\n";
  text += "lastGameDate = " + LastGameDate() + "\n";
  engine::Log::Info(text);
}

}  // namespace game
