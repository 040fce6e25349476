// The player's settings and identities, loaded once from the enciphered store and kept for the run.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "game/persistence/AtomicText.h"

namespace game {

/// Single-instance settings component on its own scene object, kept across scene loads. At
/// creation it writes first-run defaults for every key never stored, then loads every setting.
/// The main thread writes; worker threads read the fields without locks (they are atomics).
class SettingsStorage : public engine::ComponentT<SettingsStorage> {
 public:
  /// Type name in scene dumps.
  static constexpr const char* kTypeName = "SettingsStorage";

  /// A component with nothing loaded yet; OnCreate fills it.
  SettingsStorage() = default;
  /// Template copies carry the loaded values.
  SettingsStorage(const SettingsStorage& other);

  /// The live instance, created on its own "SettingsStorage" object on first use (main thread
  /// only; null when no engine runs).
  static SettingsStorage* _instance();

  /// Sound on or off.
  bool GlobalSound() const { return globalSound.load(std::memory_order_acquire); }
  /// Stores 1 or 0 under "GlobalSound".
  void SetGlobalSound(bool value);
  /// The player's nickname.
  std::string NickName() const { return nickName.Load(); }
  /// Stores a present value under "Nickname"; an absent one is ignored.
  void SetNickName(std::optional<std::string> value);
  /// The device identity, fixed at the first run.
  std::string Cid() const { return cid.Load(); }
  /// The publishing identity: the device identity, or the portal's client number while connected.
  std::string CidE() const { return cidE.Load(); }
  /// Stores a present value under "CidE"; an absent one is ignored.
  void SetCidE(std::optional<std::string> value);
  /// The product identity towards the score service.
  std::string Pid() const { return pid.Load(); }
  /// Device type code: "1010", "1020", "2010", "2020" or "0010".
  std::string DeviceType() const { return deviceType.Load(); }
  /// "[kind]-[name]-[model]-[os]" as the platform reported them at the first run.
  std::string DeviceDescription() const { return deviceDescription.Load(); }
  /// Size of the server high-score pages.
  int32_t MaxHighScores() const { return maxHighScores.load(std::memory_order_acquire); }
  /// 1 while a portal account is connected.
  int32_t IsServer() const { return isServer.load(std::memory_order_acquire); }
  /// Stores the value under "isServer".
  void SetIsServer(int32_t value);
  /// 1 when ads are used.
  int32_t UseMonetize() const { return useMonetize.load(std::memory_order_acquire); }
  /// The high-score mode (0 local, 1 remote).
  int32_t UseServer() const { return useServer.load(std::memory_order_acquire); }
  /// Games played towards a reward.
  int32_t PlayCountsForReward() const {
    return playCountsForReward.load(std::memory_order_acquire);
  }
  /// Stores the value under "PlayCountsForReward".
  void SetPlayCountsForReward(int32_t value);
  /// The date of the last game, as the game wrote it.
  std::string LastGameDate() const { return lastGameDate.Load(); }
  /// Stores a present value under "lastGameDate"; an absent one is ignored.
  void SetLastGameDate(std::optional<std::string> value);
  /// The last score; not persisted.
  int32_t LastScore() const { return lastScore.load(std::memory_order_acquire); }
  /// Sets the last score in memory only.
  void SetLastScore(int32_t value) { lastScore.store(value, std::memory_order_release); }
  /// Whether this is the master edition; not persisted.
  bool IsMaster() const { return isMaster.load(std::memory_order_acquire); }
  /// Sets the edition flag in memory only.
  void SetIsMaster(bool value) { isMaster.store(value, std::memory_order_release); }

  /// Deletes every entry of the preference store, then writes the first-run defaults again.
  void ResetAll();
  /// Logs the twelve-line summary of the settings.
  void PrintAllSettings() const;
  /// Has no effect.
  void Initalize() {}

  /// Records the instance (a second copy removes its own object instead) and loads the settings.
  void OnCreate() override;

 private:
  void SetDefaultAll();
  void WriteDefaults();
  void ReadBack();
  void SetInfoAboutDevice();
  static bool IsTablet();

  static inline engine::Ref<SettingsStorage> m_instance;

  std::atomic<bool> globalSound{false};
  AtomicText nickName;
  AtomicText cid;
  AtomicText cidE;
  AtomicText pid;
  AtomicText deviceType;
  AtomicText deviceDescription;
  std::atomic<int32_t> maxHighScores{0};
  std::atomic<int32_t> isServer{0};
  std::atomic<int32_t> useMonetize{0};
  std::atomic<int32_t> useServer{0};
  std::atomic<int32_t> playCountsForReward{0};
  AtomicText lastGameDate;
  std::atomic<int32_t> lastScore{0};
  std::atomic<bool> isMaster{true};
};

}  // namespace game
