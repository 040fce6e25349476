// The high-score tables: insertion and reading of the stored rows, clearing, the single instance,
// and the fetches of the portal's ranking against a loopback score service.
#include <gtest/gtest.h>

#include <memory>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Utils/Culture.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/HighScoreManager.h"
#include "game/persistence/SettingsStorage.h"
#include "tests/game/support/PortalServers.h"
#include "tests/support/TempDir.h"

using BaseService::Configuration::AppConfig;
using BaseService::Configuration::Config;
using game::EncryptedPrefs;
using game::HighScoreManager;
using game::Scores;
using game::SettingsStorage;

namespace game {
// Drives the high-score manager over a real store file and checks the tables it reads back after
// insertions, gaps, clearing and fetches. Local rows and the cached ranking are separate tables in
// the enciphered store, built from numbered name, score and cid entries, so tests can plant or
// remove single parts of a row. The first fixture sets up paths, store, secrets, configuration and
// runtime in that order, and the second adds a loopback portal whose recorded requests are
// compared as well.
void PrintTo(const Scores& s, std::ostream* os) {
  *os << "{" << s.position << ", " << s.score << ", \"" << s.name << "\", \"" << s.cid << "\"}";
}
}  // namespace game

namespace {

class HighScoreManagerTest : public ::testing::Test {
 protected:
  // The manager and the settings storage are reached through their instances while a test runs, so
  // the data directory, store and configuration are in place before the runtime is created.
  void SetUp() override {
    engine::Paths::SetDataDir(dir.path());
    engine::PreferenceStore::Open(dir / "prefs.sqlite3");
    EncryptedPrefs::Initialize("MilkingMeadow", "PailSalt2026");
    BaseService::Utils::Culture::SetCurrent("en-US");
    auto config = std::make_unique<Config>(Config::Defaults());
    // The name SaveHighScore gives to a row it inserts, which is how tests recognise the new row.
    config->GameInfo.Nickname = "Milkmaid";
    config->GameInfo.Pid = "pid-7";
    // Sets the length of the cached ranking. The local table keeps five rows regardless.
    config->GameInfo.MaxHighScores = 10;
    AppConfig::SetCurrentConfig(std::move(config));
    runtime = std::make_unique<engine::Runtime>();
  }
  // The runtime goes first, while the store and configuration it worked with are still there; the
  // process-wide settings are put back after it.
  void TearDown() override {
    runtime.reset();
    engine::PreferenceStore::Close();
    engine::Paths::SetDataDir({});
    EncryptedPrefs::ResetToConfigured();
    AppConfig::ResetForTesting();
  }

  // Asks for the instance anew at each use, so no reference is carried from one test's runtime
  // into the next.
  static HighScoreManager& Manager() { return *HighScoreManager::_instance(); }
  static std::string DeviceId() { return SettingsStorage::_instance()->Cid(); }

  // Local rows named old1, old2, ... so an inserted row is told apart by its name.
  static void StoreLocal(const std::vector<float>& scores) {
    for (size_t i = 0; i < scores.size(); ++i) {
      const std::string row = "HighScore" + std::to_string(i + 1);
      EncryptedPrefs::SetString(row + "name", "old" + std::to_string(i + 1));
      EncryptedPrefs::SetFloat(row + "score", scores[i]);
      EncryptedPrefs::SetString(row + "cid", "dev-old");
    }
  }

  pailtap::test::TempDir dir{"highscores"};
  std::unique_ptr<engine::Runtime> runtime;
};

// A row as (score, name) — enough to see order, ties and what dropped out.
using Row = std::pair<float, std::string>;

std::vector<Row> Rows(const std::vector<Scores>& table) {
  std::vector<Row> r;
  r.reserve(table.size());
  for (const Scores& s : table) r.emplace_back(s.score, s.name);
  return r;
}

// One insertion: the scores already stored, best first, the new score, and the whole table
// expected afterwards.
struct InsertCase {
  std::string name;
  std::vector<float> stored;
  float score;
  std::vector<Row> expected;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class HighScoreInsertTest : public HighScoreManagerTest,
                            public ::testing::WithParamInterface<InsertCase> {};

TEST_P(HighScoreInsertTest, EntersTheScoreAtItsRank) {
  const InsertCase& c = GetParam();
  StoreLocal(c.stored);
  Manager().SaveHighScore(c.score);
  const std::vector<Scores> table = Manager().GetHighScore();
  EXPECT_EQ(Rows(table), c.expected);
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].position, static_cast<int>(i + 1));
    // A row that moves down must take its cid along. The inserted row carries this device's id,
    // the planted ones keep dev-old.
    EXPECT_EQ(table[i].cid, table[i].name == "Milkmaid" ? DeviceId() : "dev-old");
  }
  // Nothing is ever written past the fifth row.
  EXPECT_FALSE(EncryptedPrefs::HasKey("HighScore6score"));
  EXPECT_FALSE(EncryptedPrefs::HasKey("HighScore6name"));
}

// A new score goes behind all rows that are at least as high. 975 ranks third after 990 and 980,
// so 970 and 960 move down and 950 falls off the end. 950 against a full table ending in 950 would
// rank sixth and is dropped. The case names become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighScoreInsertTest,
    ::testing::ValuesIn(std::vector<InsertCase>{
        {"EmptyTable", {}, 900, {{900, "Milkmaid"}}},
        {"TieStaysBehindTheEarlierRow",
         {950, 900, 850},
         900,
         {{950, "old1"}, {900, "old2"}, {900, "Milkmaid"}, {850, "old3"}}},
        {"LowestOfFourIsAppended",
         {990, 980, 970, 960},
         100,
         {{990, "old1"}, {980, "old2"}, {970, "old3"}, {960, "old4"}, {100, "Milkmaid"}}},
        {"FullTableRejectsALowScore",
         {990, 980, 970, 960, 950},
         940,
         {{990, "old1"}, {980, "old2"}, {970, "old3"}, {960, "old4"}, {950, "old5"}}},
        {"FullTableRejectsATieWithItsLastRow",
         {990, 980, 970, 960, 950},
         950,
         {{990, "old1"}, {980, "old2"}, {970, "old3"}, {960, "old4"}, {950, "old5"}}},
        {"FullTableDropsItsLastRowForAHighScore",
         {990, 980, 970, 960, 950},
         975,
         {{990, "old1"}, {980, "old2"}, {975, "Milkmaid"}, {970, "old3"}, {960, "old4"}}},
        {"NegativeScoreOfAVeryLongGameStillCounts", {}, -25.5f, {{-25.5f, "Milkmaid"}}},
    }),
    [](const auto& info) { return info.param.name; });

TEST_F(HighScoreManagerTest, ATableEndsAtItsFirstMissingScore) {
  StoreLocal({990, 980, 970, 960});
  // The score entry decides whether a row exists, so removing it alone ends the table after row 1,
  // whatever is stored behind.
  EncryptedPrefs::DeleteKey("HighScore2score");  // name and cid of row 2 stay
  EXPECT_EQ(Rows(Manager().GetHighScore()), (std::vector<Row>{{990, "old1"}}));

  // An insertion behind the gap rewrites row 2 and leaves rows 3 and 4 as they were.
  Manager().SaveHighScore(500);
  // Once row 2 has a score again, reading runs on into the old rows 3 and 4. They were outside the
  // table when 500 was ranked, so they stay below it although their scores are higher.
  EXPECT_EQ(Rows(Manager().GetHighScore()),
            (std::vector<Row>{{990, "old1"}, {500, "Milkmaid"}, {970, "old3"}, {960, "old4"}}));
}

TEST_F(HighScoreManagerTest, AnUnreadableScoreReadsAsZeroAndTheRowStillCounts) {
  StoreLocal({990});
  // A score that is present but not a number does not end the table as a missing one does; it
  // counts as 0.
  EncryptedPrefs::SetString("HighScore1score", "not a number");
  EXPECT_EQ(Rows(Manager().GetHighScore()), (std::vector<Row>{{0, "old1"}}));
}

TEST_F(HighScoreManagerTest, ClearingDeletesTheStoredRowsUpToTheFirstGap) {
  StoreLocal({990, 980, 970});
  // Leaves the name and cid of row 3, so the table is two rows long with remains behind it.
  EncryptedPrefs::DeleteKey("HighScore3score");
  Manager().SaveHighScoreServer("Daisy", 960, "815");
  Manager().ClearLeaderBoard();
  EXPECT_TRUE(Manager().GetHighScore().empty());
  EXPECT_FALSE(EncryptedPrefs::HasKey("HighScore1name"));
  EXPECT_FALSE(EncryptedPrefs::HasKey("HighScore2cid"));
  EXPECT_TRUE(EncryptedPrefs::HasKey("HighScore3name"));  // behind the gap: not part of the table
  // The cached ranking is a table of its own.
  EXPECT_EQ(Manager().GetHighScoreServer(), (std::vector<Scores>{{1, 960, "Daisy", "815"}}));
  Manager().ClearLeaderBoardServer();
  EXPECT_TRUE(Manager().GetHighScoreServer().empty());
}

TEST_F(HighScoreManagerTest, CachedRankingUsesThePublishingIdentityAndItsOwnLength) {
  // SaveHighScoreServer is called without a cid below, and the rows then carry this one.
  SettingsStorage::_instance()->SetCidE("815");
  // Twelve scores from 900 down to 889 for a table of ten: 891 is the last to fit, while 890 and
  // 889 find it full.
  for (int i = 0; i < 12; ++i) Manager().SaveHighScoreServer("p" + std::to_string(i), 900.0f - i);
  const std::vector<Scores> table = Manager().GetHighScoreServer();
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table.front(), (Scores{1, 900, "p0", "815"}));
  EXPECT_EQ(table.back(), (Scores{10, 891, "p9", "815"}));
  EXPECT_FALSE(EncryptedPrefs::HasKey("HighScoreServer11score"));
}

TEST_F(HighScoreManagerTest, ATableOfLengthZeroWritesNothing) {
  // Works on a copy of the current configuration and installs it before the manager is first asked
  // for in this test, so the length is zero from the start.
  auto config = std::make_unique<Config>(*AppConfig::CurrentConfig());
  config->GameInfo.MaxHighScores = 0;
  AppConfig::SetCurrentConfig(std::move(config));
  HighScoreManager& manager = Manager();
  ASSERT_EQ(manager.LeaderboardLength(), 0);
  // Counted after the manager exists, so anything stored while it was being created does not
  // distort the comparison.
  const size_t before = EncryptedPrefs::Dump().size();
  manager.SaveHighScoreServer("Daisy", 960, "815");
  EXPECT_EQ(EncryptedPrefs::Dump().size(), before);
}

TEST_F(HighScoreManagerTest, OneLiveInstanceKeptAcrossScenes) {
  HighScoreManager* first = HighScoreManager::_instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->object()->name, "HighScoreManager");
  EXPECT_TRUE(first->object()->KeptAcrossScenes());
  EXPECT_EQ(HighScoreManager::_instance(), first);
  EXPECT_EQ(first->LeaderboardLength(), 10);

  // The reference turns false when its object is destroyed, which makes it possible to ask about
  // the object afterwards.
  engine::Ref<engine::SceneObject> second(engine::SceneObject::Create("Other"));
  second->AddComponent<HighScoreManager>();
  // The second copy is given one frame to disappear before the check.
  runtime->RunFrame();
  EXPECT_FALSE(second) << "the second copy's object is gone";
  EXPECT_EQ(HighScoreManager::_instance(), first);
}

TEST_F(HighScoreManagerTest, SampleTablesAndFixedAnswers) {
  const auto local = HighScoreManager::GetHighScoreTestLocal();
  const auto server = HighScoreManager::GetHighScoreTestServer();
  ASSERT_EQ(local.size(), 5u);
  ASSERT_EQ(server.size(), 10u);
  for (size_t i = 0; i < server.size(); ++i) {
    EXPECT_EQ(server[i].position, static_cast<int>(i + 1));
    // Scores must fall strictly from row to row, so the first row has nothing to be compared with.
    if (i > 0) {
      EXPECT_GT(server[i - 1].score, server[i].score);
    }
    // The local sample is half as long as the server one, and its rows all bear the same name.
    if (i < local.size()) {
      EXPECT_EQ(local[i].name, local[0].name);
    }
  }
  EXPECT_EQ(Manager().NameOfHighScoreTable(), "test");
  EXPECT_TRUE(Manager().GetHighScore().empty());  // the samples are never stored
}

// --- The portal's ranking --------------------------------------------------------------------

class HighScoreServerTest : public HighScoreManagerTest {
 protected:
  // 1 is the value that counts as connected; the test below shows that 0 and 2 do not.
  static void Connect() { SettingsStorage::_instance()->SetIsServer(1); }
  // Stands in for the portal and records what it is asked.
  gametest::PortalServers portal;
};

TEST_F(HighScoreServerTest, NothingIsAskedWhileNotConnected) {
  // A good answer is ready, so a request sent by mistake would succeed and show up both in the
  // result and in the recorded requests.
  portal.score.Answer({200, gametest::RowsAnswer("GetPagedResultsForProduct", {})});
  for (int isServer : {0, 2}) {
    SCOPED_TRACE(isServer);
    SettingsStorage::_instance()->SetIsServer(isServer);
    EXPECT_EQ(Manager().GetHighScoreServerActualFromPosition(0), std::nullopt);
    EXPECT_EQ(Manager().GetHighScoreServerActual(), std::nullopt);
  }
  // The missing result alone could also come from a failed fetch; the empty list shows that
  // nothing was sent.
  EXPECT_TRUE(portal.score.Requests().empty());
}

TEST_F(HighScoreServerTest, APageAsksForTheRanksAfterPos) {
  Connect();
  portal.score.Answer({200, gametest::RowsAnswer("GetPagedResultsForProduct",
                                                 {{11, "Eleven", "938.76554", "815"},
                                                  {12, std::nullopt, "921", "dev-x"}})});
  const auto page = Manager().GetHighScoreServerActualFromPosition(10);
  const auto requests = portal.ScoreRequests("GetPagedResultsForProduct");
  // Stops the test here if there was no request, since the next lines index into the list.
  ASSERT_EQ(requests.size(), 1u);
  // Ranks start at 1 and the argument is the last rank already known, so 10 asks from 11.
  EXPECT_EQ(gametest::ElementText(requests[0].body, "From"), "11");
  EXPECT_EQ(gametest::ElementText(requests[0].body, "Top"), "20");
  EXPECT_EQ(gametest::ElementText(requests[0].body, "Pid"), "pid-7");
  ASSERT_TRUE(page.has_value());
  // Positions are taken from the answer rather than counted from 1, and a row without a nickname
  // gets an empty name.
  EXPECT_EQ(*page,
            (std::vector<Scores>{{11, 938.76554f, "Eleven", "815"}, {12, 921, "", "dev-x"}}));
  // A page is never cached.
  EXPECT_TRUE(Manager().GetHighScoreServer().empty());
}

TEST_F(HighScoreServerTest, RefusedOrFailedFetchesGiveNoPageAndAnOkWithoutRowsAnEmptyOne) {
  Connect();
  // An empty rows means that no page at all is expected, while 0 means a page without rows. The
  // LOGIN_FAILED answer does contain a row, which shows that the status decides and not the
  // presence of data.
  struct Case {
    const char* name;
    pailtap::test::CannedAnswer answer;
    std::optional<size_t> rows;
  } cases[] = {
      {"ERR", {200, gametest::RowsAnswer("GetPagedResultsForProduct", {}, "ERR")}, std::nullopt},
      {"LOGIN_FAILED",
       {200,
        gametest::RowsAnswer("GetPagedResultsForProduct", {{1, "a", "1", "1"}}, "LOGIN_FAILED")},
       std::nullopt},
      {"ServerError", {500, pailtap::test::SoapFaultEnvelope("boom")}, std::nullopt},
      {"Garbage", {200, "<html>not soap</html>"}, std::nullopt},
      {"OkWithoutRows",
       {200, gametest::RowsAnswer("GetPagedResultsForProduct", {}, "OK", false)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    portal.score.Answer(c.answer);
    const auto page = Manager().GetHighScoreServerActualFromPosition(0);
    // Callers can tell a failed fetch from an empty ranking, so the two outcomes are checked
    // separately.
    if (c.rows) {
      ASSERT_TRUE(page.has_value());
      EXPECT_EQ(page->size(), *c.rows);
    } else {
      EXPECT_EQ(page, std::nullopt);
    }
  }
}

TEST_F(HighScoreServerTest, RefreshingTheCachedRankingStoresWhatTheServiceSent) {
  Connect();
  // Would turn up as a third row if the refresh added to the cache instead of replacing it.
  Manager().SaveHighScoreServer("stale", 1, "x");
  portal.score.Answer(
      {200, gametest::RowsAnswer("GetTopResultsForProduct",
                                 {{1, "Daisy", "980.5", "815"}, {2, "Rosie", "970.25", "dev-2"}})});
  const auto table = Manager().GetHighScoreServerActual();
  const auto requests = portal.ScoreRequests("GetTopResultsForProduct");
  ASSERT_EQ(requests.size(), 1u);
  // The refresh asks for as many rows as the cached table holds, the 10 set as MaxHighScores.
  EXPECT_EQ(gametest::ElementText(requests[0].body, "Top"), "10");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(*table,
            (std::vector<Scores>{{1, 980.5f, "Daisy", "815"}, {2, 970.25f, "Rosie", "dev-2"}}));
  // What the refresh returns and what a later read of the cache gives must be the same table.
  EXPECT_EQ(Manager().GetHighScoreServer(), *table);

  // A refused refresh has already cleared the cache and stores nothing.
  portal.score.Answer({200, gametest::RowsAnswer("GetTopResultsForProduct", {}, "ERR")});
  // The two rows of the first refresh are gone too, so after a refusal the cache is empty rather
  // than out of date.
  EXPECT_EQ(Manager().GetHighScoreServerActual(), std::nullopt);
  EXPECT_TRUE(Manager().GetHighScoreServer().empty());
}

}  // namespace
