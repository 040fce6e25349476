// The ranked result tables: the device's five best games, a cached copy of the portal's ranking,
// and pages of the ranking fetched straight from the score service.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "game/persistence/Scores.h"

namespace game {

/// What a fetch of the portal's ranking needs from the settings, copied on the main thread so the
/// worker that performs the call never reaches into a scene object.
struct ServerPageQuery {
  /// The settings store's IsServer; only 1 allows a call.
  int32_t isServer = 0;
  /// Product identity towards the score service.
  std::string pid;
  /// Rows per page.
  int32_t maxHighScores = 0;
  /// Ranks skipped before the page.
  int32_t fromPosition = 0;
};

/// Single-instance component on its own "HighScoreManager" object, kept across scene loads.
/// Rows live in the enciphered store as "HighScore" + i + "score" / "name" / "cid" (local) and
/// "HighScoreServer" + i + ... (cached ranking), contiguous from 1 and best first.
class HighScoreManager : public engine::ComponentT<HighScoreManager> {
 public:
  /// Type name in scene dumps.
  static constexpr const char* kTypeName = "HighScoreManager";
  /// Rows of the local table.
  static constexpr int kLocalLength = 5;

  /// Reads the settings store's MaxHighScores (creating the store when it does not exist yet).
  HighScoreManager();
  /// Template copies keep the table sizes.
  HighScoreManager(const HighScoreManager&) = default;

  /// The live instance, created on its own object on first use (main thread only; null when no
  /// engine runs).
  static HighScoreManager* _instance();

  /// Enters `score` into the local table with the player's nickname and device identity.
  void SaveHighScore(float score);
  /// Enters a row into the cached ranking with `name` and the publishing identity.
  void SaveHighScoreServer(const std::string& name, float score);
  /// Enters a row into the cached ranking with `name` and `cid`.
  void SaveHighScoreServer(const std::string& name, float score, const std::string& cid);
  /// The local table, best first; empty when nothing is stored.
  std::vector<Scores> GetHighScore() const;
  /// The cached ranking, at most `leaderboardLength` rows.
  std::vector<Scores> GetHighScoreServer() const;
  /// Refreshes the cached ranking from the score service; none when not connected or on failure.
  /// Blocks on the network: call it off the main thread's frame loop only where a stall is fine.
  std::optional<std::vector<Scores>> GetHighScoreServerActual();
  /// One page of the ranking from the score service, ranks pos + 1 to pos + MaxHighScores; none
  /// when not connected or on failure. Reads the settings here, so call it on the main thread; a
  /// worker calls FetchServerPage with a query made by ServerPageQueryFor.
  std::optional<std::vector<Scores>> GetHighScoreServerActualFromPosition(int32_t pos) const;
  /// The settings a page fetch from `pos` needs, read now (main thread).
  static ServerPageQuery ServerPageQueryFor(int32_t pos);
  /// One page of the ranking for `query`; safe on any thread (touches no scene object and no
  /// stored entry). An OK answer without rows is an empty page.
  static std::optional<std::vector<Scores>> FetchServerPage(const ServerPageQuery& query);
  /// Deletes every stored local row.
  void ClearLeaderBoard();
  /// Deletes every stored row of the cached ranking.
  void ClearLeaderBoardServer();
  /// The table's name: "test".
  std::string NameOfHighScoreTable() const { return "test"; }
  /// Has no effect.
  void Active() {}
  /// Five sample local rows for trying out the panel's layout.
  static std::vector<Scores> GetHighScoreTestLocal();
  /// Ten sample ranking rows for trying out the panel's layout.
  static std::vector<Scores> GetHighScoreTestServer();

  /// Rows of the cached ranking, fixed at construction.
  int LeaderboardLength() const { return leaderboardLength; }

  /// Records the instance; a second copy removes its own object.
  void OnCreate() override;
  /// Asks the store to write pending changes to disk.
  void OnQuit() override;

 private:
  static std::vector<Scores> ReadTable(std::string_view prefix, int length);
  static void Insert(std::string_view prefix, int length, Scores row);
  static void ClearTable(std::string_view prefix, int length);

  static inline engine::Ref<HighScoreManager> m_instance;
  int leaderboardLength = 0;
  int leaderboardLocalLength = kLocalLength;
};

}  // namespace game
