// The high-score tables in the enciphered store and the fetches of the portal's ranking. Key names
// and the order in which a row's three entries are written are part of the stored format.
#include "game/persistence/HighScoreManager.h"

#include <memory>

#include "BaseService/Services/ProductService.h"
#include "BaseService/Utils/Culture.h"
#include "BaseService/WebServices/ProductWebService.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"

namespace game {

using BaseService::Utils::Culture;
using BaseService::WebServices::EnumsServiceStatus;
using BaseService::WebServices::EnumToName;
using BaseService::WebServices::ProductResultExport;

namespace {

// Keeps two ranked tables as numbered entries in the preference store and fetches the portal's
// ranking from the score service. The tables share ReadTable, Insert and ClearTable and differ
// only in key prefix and length. Saving a score reads the stored rows, places the new one and
// writes the table out again. GetHighScoreServerActual replaces the cached ranking with the
// service's answer and reads it back from the store, while FetchServerPage returns its rows
// directly and leaves the store alone. A page fetch works from a ServerPageQuery filled in
// beforehand, so settings are read in one step and the network is used in the next.
constexpr std::string_view kLocalPrefix = "HighScore";
constexpr std::string_view kServerPrefix = "HighScoreServer";

// Row 1 gives "HighScore1score" locally and "HighScoreServer1score" for the ranking. The digit
// directly after the prefix keeps the two tables apart although one prefix begins with the other.
std::string Key(std::string_view prefix, int row, std::string_view field) {
  return std::string(prefix) + std::to_string(row) + std::string(field);
}

// A status value that has no name is logged as its number, so an unexpected answer can still be
// told from the log.
std::string StatusName(EnumsServiceStatus status) {
  return std::string(EnumToName(status).value_or(std::to_string(static_cast<int32_t>(status))));
}

// Rows hold single precision, so digits beyond about the seventh are lost and two results that
// differ only there become equal scores.
float NearestFloat(const BaseService::Utils::Decimal& value) {
  return static_cast<float>(value.ToDouble());
}

void LogQuery(const std::string& pid, int32_t maxHighScores) {
  engine::Log::Info("SettingsStorage._instance.Pid " + pid);
  engine::Log::Info("SettingsStorage._instance.MaxHighScores " + std::to_string(maxHighScores));
}

// Each fetch builds its own service pair, so a page fetch on a worker shares neither object with
// another fetch.
std::unique_ptr<BaseService::Services::ProductService> NewProductService() {
  return std::make_unique<BaseService::Services::ProductService>(
      std::make_shared<BaseService::WebServices::ProductWebService>());
}

}  // namespace

HighScoreManager::HighScoreManager() {
  // Without a settings store the length stays 0: the cached ranking then reads as empty and Insert
  // refuses rows for it.
  if (SettingsStorage* settings = SettingsStorage::_instance())
    leaderboardLength = settings->MaxHighScores();
}

HighScoreManager* HighScoreManager::_instance() {
  if (HighScoreManager* live = m_instance.get()) return live;
  engine::SceneObject* holder = engine::SceneObject::Create("HighScoreManager");
  if (!holder) return nullptr;
  holder->AddComponent<HighScoreManager>();  // OnCreate records it
  // Returns what OnCreate recorded, not the component just added, so callers get the one instance
  // that was kept.
  return m_instance.get();
}

void HighScoreManager::OnCreate() {
  engine::SceneObject::KeepAcrossScenes(object());
  // The first instance recorded wins. A later one destroys its own scene object and leaves
  // m_instance as it was.
  HighScoreManager* recorded = m_instance.get();
  if (!recorded)
    m_instance.Reset(this);
  else if (recorded != this)
    engine::SceneObject::Destroy(object());
}

void HighScoreManager::OnQuit() { EncryptedPrefs::Save(); }

// --- Reading and writing rows ----------------------------------------------------------------

std::vector<Scores> HighScoreManager::ReadTable(std::string_view prefix, int length) {
  std::vector<Scores> rows;
  for (int i = 1; i <= length; ++i) {
    const std::string scoreKey = Key(prefix, i, "score");
    // The score entry alone says whether a row exists; a gap ends the table.
    if (!EncryptedPrefs::HasKey(scoreKey)) break;
    Scores row;
    // The rank is not stored. It comes from the number in the key, which is why rows must be
    // contiguous from 1.
    row.position = i;
    row.score = EncryptedPrefs::GetFloat(scoreKey);
    row.name = EncryptedPrefs::GetString(Key(prefix, i, "name"));
    row.cid = EncryptedPrefs::GetString(Key(prefix, i, "cid"));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Ranks the row among the stored ones and rewrites the table. With 980, 970 and 960 stored, a new
// 970 passes the first two rows, goes in before 960 and gives 980, 970, 970, 960.
void HighScoreManager::Insert(std::string_view prefix, int length, Scores row) {
  if (length <= 0) return;
  std::vector<Scores> rows = ReadTable(prefix, length);
  row.position = 0;
  bool inserted = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Strictly lower only: an equal score that was there first keeps its place.
    if (rows[i].score < row.score) {
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), row);
      inserted = true;
      // Without the break the row would be inserted again ahead of the next lower score.
      break;
    }
  }
  if (!inserted) {
    if (static_cast<int>(rows.size()) >= length) return;  // full, and every row scores as well
    rows.push_back(row);
  }
  // Inserting into a full table leaves one row too many. With length 5 there are now 6 rows, count
  // is 5, and the lowest is dropped simply by not being written.
  const int count = std::min(static_cast<int>(rows.size()), length);
  // Rows shift down one by one; written apart, a crash between two would lose or double a row.
  EncryptedPrefs::Batch batch;
  // Keys count from 1 and the vector from 0. Rows above the new one are written again with the
  // values they already had.
  for (int i = 1; i <= count; ++i) {
    const Scores& r = rows[static_cast<size_t>(i - 1)];
    EncryptedPrefs::SetString(Key(prefix, i, "name"), r.name);
    EncryptedPrefs::SetFloat(Key(prefix, i, "score"), r.score);
    EncryptedPrefs::SetString(Key(prefix, i, "cid"), r.cid);
  }
}

void HighScoreManager::ClearTable(std::string_view prefix, int length) {
  // The count is taken before the first deletion, because ReadTable stops at the first missing
  // score entry and would find no rows once row 1 is gone.
  const size_t count = ReadTable(prefix, length).size();
  for (size_t i = 1; i <= count; ++i) {
    const int row = static_cast<int>(i);
    EncryptedPrefs::DeleteKey(Key(prefix, row, "name"));
    EncryptedPrefs::DeleteKey(Key(prefix, row, "score"));
    EncryptedPrefs::DeleteKey(Key(prefix, row, "cid"));
  }
}

void HighScoreManager::SaveHighScore(float score) {
  Scores row;
  row.score = score;
  // Without settings the score is still entered, with an empty name and cid.
  if (SettingsStorage* settings = SettingsStorage::_instance()) {
    row.name = settings->NickName();
    row.cid = settings->Cid();
  }
  Insert(kLocalPrefix, leaderboardLocalLength, std::move(row));
}

void HighScoreManager::SaveHighScoreServer(const std::string& name, float score) {
  SettingsStorage* settings = SettingsStorage::_instance();
  // Ranking rows carry CidE, whereas SaveHighScore stores Cid. Without settings the cid is empty.
  SaveHighScoreServer(name, score, settings ? settings->CidE() : std::string());
}

void HighScoreManager::SaveHighScoreServer(const std::string& name, float score,
                                           const std::string& cid) {
  Insert(kServerPrefix, leaderboardLength, Scores{0, score, name, cid});
}

std::vector<Scores> HighScoreManager::GetHighScore() const {
  return ReadTable(kLocalPrefix, leaderboardLocalLength);
}

std::vector<Scores> HighScoreManager::GetHighScoreServer() const {
  return ReadTable(kServerPrefix, leaderboardLength);
}

void HighScoreManager::ClearLeaderBoard() { ClearTable(kLocalPrefix, leaderboardLocalLength); }

void HighScoreManager::ClearLeaderBoardServer() { ClearTable(kServerPrefix, leaderboardLength); }

// --- The portal's ranking --------------------------------------------------------------------

std::optional<std::vector<Scores>> HighScoreManager::GetHighScoreServerActual() {
  SettingsStorage* settings = SettingsStorage::_instance();
  // This check comes before the clearing, so the cached ranking survives when no call is allowed.
  if (!settings || settings->IsServer() != 1) return std::nullopt;
  // The old rows go before the call, so a failed fetch leaves an empty cached ranking and not an
  // outdated one.
  ClearLeaderBoardServer();
  const std::string pid = settings->Pid();
  const int32_t top = settings->MaxHighScores();
  auto response = NewProductService()->GetTopResultsForProduct(pid, top);
  LogQuery(pid, top);
  if (!response) return std::nullopt;
  engine::Log::Info("topResult.Status " + StatusName(response->Status));
  if (response->Status != EnumsServiceStatus::OK) return std::nullopt;
  // Drops any row entered into the cached ranking while the call was under way. If the answer had
  // fewer rows, such a row would otherwise survive below them.
  ClearLeaderBoardServer();
  if (response->Data) {
    int row = 1;
    // Rows are numbered in the order they arrive and are not sorted here, so the order of the
    // answer becomes the rank.
    for (const ProductResultExport& r : *response->Data) {
      EncryptedPrefs::SetString(Key(kServerPrefix, row, "name"), r.NickName.value_or(""));
      EncryptedPrefs::SetFloat(Key(kServerPrefix, row, "score"), NearestFloat(r.Result));
      EncryptedPrefs::SetString(Key(kServerPrefix, row, "cid"), r.Cid.value_or(""));
      ++row;
    }
  }
  // Reading back fills in the positions and caps the result at leaderboardLength, even if the
  // answer held more rows.
  return GetHighScoreServer();
}

ServerPageQuery HighScoreManager::ServerPageQueryFor(int32_t pos) {
  ServerPageQuery query;
  query.fromPosition = pos;
  // Without settings isServer keeps its 0, and FetchServerPage then returns none without calling
  // the service.
  if (SettingsStorage* settings = SettingsStorage::_instance()) {
    query.isServer = settings->IsServer();
    query.pid = settings->Pid();
    query.maxHighScores = settings->MaxHighScores();
  }
  return query;
}

std::optional<std::vector<Scores>> HighScoreManager::GetHighScoreServerActualFromPosition(
    int32_t pos) const {
  return FetchServerPage(ServerPageQueryFor(pos));
}

std::optional<std::vector<Scores>> HighScoreManager::FetchServerPage(const ServerPageQuery& query) {
  if (query.isServer != 1) return std::nullopt;
  // Both bounds are ranks, counted from 1 and inclusive. With fromPosition 20 and maxHighScores
  // 10, top is 30 and the first rank is 21, which makes ten rows.
  const int32_t top = query.fromPosition + query.maxHighScores;
  auto response =
      NewProductService()->GetPagedResultsForProduct(query.pid, top, query.fromPosition + 1);
  LogQuery(query.pid, query.maxHighScores);
  if (!response) return std::nullopt;
  engine::Log::Info("topResult.Status " + StatusName(response->Status));
  if (response->Status != EnumsServiceStatus::OK) return std::nullopt;
  std::vector<Scores> page;
  if (!response->Data) return page;  // an OK answer without rows is an empty page
  page.reserve(response->Data->size());
  for (const ProductResultExport& r : *response->Data) {
    Scores row;
    // The rank is the service's own RowNum, so a later page keeps its place in the whole ranking
    // and does not start again at 1.
    row.position = static_cast<int32_t>(r.RowNum);
    row.score = NearestFloat(r.Result);
    engine::Log::Info(Culture::FormatGeneralFloat(row.score));
    row.name = r.NickName.value_or("");
    row.cid = r.Cid.value_or("");
    page.push_back(std::move(row));
  }
  return page;
}

// --- Sample tables ---------------------------------------------------------------------------

std::vector<Scores> HighScoreManager::GetHighScoreTestLocal() {
  std::vector<Scores> rows;
  rows.reserve(kLocalLength);
  // Listed best first, since the loop below gives out positions by index without sorting.
  const float scores[kLocalLength] = {981.25f, 976.5f, 970.75f, 962.0f, 955.5f};
  for (int i = 0; i < kLocalLength; ++i)
    rows.push_back({i + 1, scores[i], "Milkmaid", "sample-device"});
  return rows;
}

// Scores fall by 3.5 a row, from 985 at position 1 to 953.5 at position 10, so the rows are
// already in ranking order. The cids run from "801" to "810".
std::vector<Scores> HighScoreManager::GetHighScoreTestServer() {
  static constexpr const char* kNames[10] = {"Daisy",  "Buttercup", "Clover", "Bessie", "Rosie",
                                             "Maggie", "Bluebell",  "Tilly",  "Hazel",  "Poppy"};
  std::vector<Scores> rows;
  rows.reserve(std::size(kNames));
  for (int i = 0; i < 10; ++i)
    rows.push_back(
        {i + 1, 985.0f - 3.5f * static_cast<float>(i), kNames[i], std::to_string(801 + i)});
  return rows;
}

}  // namespace game
