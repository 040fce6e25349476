// The high-score panel in the game scene: the local tab, the portal tab page by page against a
// loopback score service, the rows' texts, medals, markers and "YOU", overlapping fetches, and
// the colour notation of the medals.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/Dispatcher.h"
#include "game/HighscoreTable.h"
#include "game/TextFit.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "tests/game/support/PortalServers.h"
#include "tests/game/support/TimedGame.h"

using game::EncryptedPrefs;
using game::HighscoreTable;
using game::SettingsStorage;
using gametest::SceneRun;

namespace {

// Drives the high-score panel through real clicks in the loaded game scene and reads back what its
// objects show. A test first stores local rows, or connects and scripts the portal's answer, then
// opens the panel, since both have to be in place when the first page is built. Portal pages
// arrive from background work, so a test calls AwaitPage after each click that fetches, before it
// looks at rows or buttons. Control paths are relative to the panel's card.
class HighscoreTableTest : public ::testing::Test {
 protected:
  void SetUp() override { run.Frame(); }

  // The search skips only destroyed objects, so the table is found even while its panel is closed.
  HighscoreTable& Table() { return *run.Find<HighscoreTable>(); }
  engine::SceneObject* Control(const std::string& path) {
    return run.Path("Canvas/HighScoresPanel/Card/" + path);
  }
  // Reads the control's own flag and not its parents', so it can be true while the whole panel is
  // closed. The path has to exist, as the result of the lookup is used unchecked.
  bool Shown(const std::string& path) { return Control(path)->IsActiveSelf(); }
  // A failed ASSERT in a helper ends only the helper; the test goes on with its next statement.
  void OpenPanel() {
    ASSERT_TRUE(run.Press(run.Path("Canvas/ButtonHighScores")));
    ASSERT_TRUE(run.Object("HighScoresPanel")->IsActiveSelf());
  }
  // Insists on a control that is active together with its parents, because the click goes to a
  // screen position and SceneRun::Press does not look at activity. The click takes two frames.
  void Press(const std::string& path) {
    engine::SceneObject* c = Control(path);
    ASSERT_NE(c, nullptr) << path;
    ASSERT_TRUE(c->IsActiveInTree()) << path;
    ASSERT_TRUE(run.Press(c)) << path;
  }
  // Frames until the latest fetch has filled the rows (or five seconds pass).
  bool AwaitPage() {
    // The sleep gives the loopback service real time, which the fixed-step frames do not: 500
    // rounds of 10 ms make the five seconds. A hidden progress page only means that loading has
    // ended, so a failed fetch returns true as well.
    for (int i = 0; i < 500; ++i) {
      run.Frame();
      if (!Shown("ProgressPage")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string RowText(size_t row, const char* child) {
    return Table()
        .Rows()
        .at(row)
        ->transform()
        ->Find(child)
        ->object()
        ->GetComponent<engine::Text>()
        ->text;
  }
  bool RowShows(size_t row, const char* child) {
    return Table().Rows().at(row)->transform()->Find(child)->object()->IsActiveSelf();
  }
  engine::Image* Trophy(size_t row) {
    return Table()
        .Rows()
        .at(row)
        ->transform()
        ->Find("Trophy")
        ->object()
        ->GetComponent<engine::Image>();
  }
  // Keys count from 1, so the first row becomes HighScore1name, HighScore1score and HighScore1cid.
  // Nothing is sorted here; pass the rows best first.
  static void StoreLocal(const std::vector<std::pair<float, std::string>>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string key = "HighScore" + std::to_string(i + 1);
      EncryptedPrefs::SetString(key + "name", rows[i].second);
      EncryptedPrefs::SetFloat(key + "score", rows[i].first);
      EncryptedPrefs::SetString(key + "cid", "device");
    }
  }
  // The id given here is what makes a portal row the player's own: Ranking hands "815" to ranks 2
  // and 12.
  void Connect(const std::string& cidE = "815") {
    SettingsStorage::_instance()->SetIsServer(1);
    SettingsStorage::_instance()->SetCidE(cidE);
  }

  // Members are destroyed in reverse order, so the run quits its runtime while the portal servers
  // and the environment still exist. Keep `run` last.
  gametest::GameEnvironment env;
  gametest::PortalServers portal;
  SceneRun run;
};

// A ranking of `total` players: ranks from the request's From, up to its Top.
pailtap::test::CannedAnswer Ranking(const pailtap::test::ReceivedRequest& request, int total,
                                    const std::string& nick = "Player") {
  // Both ends are inclusive: From 11 and Top 20 give ten rows, or none when `total` is 7. A
  // request without Top gets no rows.
  const int from = std::stoi(gametest::ElementText(request.body, "From").value_or("1"));
  const int top = std::stoi(gametest::ElementText(request.body, "Top").value_or("0"));
  std::vector<gametest::ServerRow> rows;
  for (int rank = from; rank <= top && rank <= total; ++rank) {
    // The own id is tested first, so rank 12 gets "815" although it is divisible by 3. Rank 3 gets
    // "dev-abc" and rank 4 "904"; the numeric ids start at 901 and never collide with the
    // player's. Rank 5 has no nickname at all.
    const std::string cid = rank == 2 || rank == 12 ? "815"
                            : rank % 3 == 0         ? "dev-abc"
                                                    : std::to_string(900 + rank);
    rows.push_back(
        {rank, rank == 5 ? std::nullopt : std::optional<std::string>(nick + std::to_string(rank)),
         std::to_string(990 - rank) + ".25", cid});
  }
  return {200, gametest::RowsAnswer("GetPagedResultsForProduct", rows)};
}

TEST_F(HighscoreTableTest, NotConnectedShowsTheLocalTableAndAsksNoService) {
  // The values cover the text rules: 975 has no decimals to show, 970.12345f is held as about
  // 970.12347 and reads 970.1235, and the names have 20 and exactly 15 characters around the limit
  // of 15.
  StoreLocal({{981.5f, "Daisy"},
              {975, "Twentycharactername!"},
              {970.12345f, "Exactly15chars."},
              {960, "Rosie"},
              {950, "Bess"}});
  OpenPanel();
  EXPECT_TRUE(Table().ShowLocal());
  EXPECT_FALSE(Shown("TabLocal"));
  EXPECT_FALSE(Shown("TabServer"));
  EXPECT_TRUE(Shown("BackgroundLocalON"));
  EXPECT_FALSE(Shown("BackgroundLocalOFF"));
  EXPECT_TRUE(Shown("BackgroundAppKestroneEmpty"));
  EXPECT_FALSE(Shown("BackgroundAppKestroneON"));
  EXPECT_FALSE(Shown("BackgroundAppKestroneOFF"));
  for (const char* b : {"FirstPageButton", "PreviousPageButton", "NextPageButton"})
    EXPECT_FALSE(Shown(b)) << b;
  // Here the text component is switched off, so the check asks the component and not the object's
  // active flag.
  EXPECT_FALSE(Control("RangeText")->GetComponent<engine::Text>()->IsEnabled());

  ASSERT_EQ(Table().Rows().size(), 5u);
  const char* pos[] = {"1ST", "2ND", "3RD", "4TH", "5TH"};
  const char* scores[] = {"981.5", "975", "970.1235", "960", "950"};
  const char* names[] = {"Daisy", "Twentycharac...", "Exactly15chars.", "Rosie", "Bess"};
  const char* medals[] = {"FFD200", "C6C6C6", "B76F56"};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RowText(i, "PosText"), pos[i]);
    EXPECT_EQ(RowText(i, "ScoreText"), scores[i]);
    EXPECT_EQ(RowText(i, "NameText"), names[i]);
    EXPECT_EQ(RowShows(i, "Background"), i % 2 == 0);
    EXPECT_EQ(RowShows(i, "BackgroundDark"), i % 2 == 1);
    EXPECT_FALSE(RowShows(i, "BackgroundYou"));
    EXPECT_EQ(RowShows(i, "Trophy"), i < 3);
    if (i < 3) {
      EXPECT_EQ(Trophy(i)->color, *HighscoreTable::GetColorFromString(medals[i]));
    }
    // 31 units apart, downwards from 0.
    EXPECT_EQ(Table().Rows()[i]->transform()->rect.anchoredPosition.y,
              -31.0f * static_cast<float>(i));
  }
  // Extra frames, so that a request started late would have a chance to show up before the list is
  // checked.
  run.Frame(5);
  EXPECT_TRUE(portal.score.Requests().empty());

  // Closing removes the rows.
  Press("Close");
  EXPECT_FALSE(run.Object("HighScoresPanel")->IsActiveSelf());
  EXPECT_TRUE(Table().Rows().empty());
  run.Frame();
  EXPECT_EQ(run.Count("HighscoreEntry1"), 0);
}

TEST_F(HighscoreTableTest, ConnectedPagesTenRowsAtATime) {
  Connect();
  portal.score.Respond([](const auto& r) { return Ranking(r, 100); });
  OpenPanel();
  EXPECT_TRUE(Shown("ProgressPage"));
  ASSERT_TRUE(AwaitPage());
  EXPECT_FALSE(Table().ShowLocal());
  EXPECT_TRUE(Shown("TabLocal"));
  EXPECT_TRUE(Shown("TabServer"));
  EXPECT_TRUE(Shown("BackgroundAppKestroneON"));
  EXPECT_TRUE(Shown("BackgroundLocalOFF"));
  EXPECT_FALSE(Shown("BackgroundAppKestroneEmpty"));

  // Each entry is the state after its press, the first being the page that opening the panel
  // loads. The button to the first page appears only from the third page on, as on the second the
  // previous button leads there too.
  struct Page {
    const char* press;
    const char* range;
    bool first, previous, next;
  } pages[] = {{nullptr, "(1-10)", false, false, true},
               {"NextPageButton", "(11-20)", false, true, true},
               {"NextPageButton", "(21-30)", true, true, true},
               {"FirstPageButton", "(1-10)", false, false, true},
               {"NextPageButton", "(11-20)", false, true, true},
               {"NextPageButton", "(21-30)", true, true, true},
               {"PreviousPageButton", "(11-20)", false, true, true}};
  for (const Page& p : pages) {
    SCOPED_TRACE(p.range);
    if (p.press) {
      Press(p.press);
      ASSERT_TRUE(AwaitPage());
    }
    EXPECT_EQ(Control("RangeText")->GetComponent<engine::Text>()->text, p.range);
    EXPECT_EQ(Shown("FirstPageButton"), p.first);
    EXPECT_EQ(Shown("PreviousPageButton"), p.previous);
    EXPECT_EQ(Shown("NextPageButton"), p.next);
    ASSERT_EQ(Table().Rows().size(), 10u);
    // FromPosition counts from 0: on page (21-30) it is 20, so the first row is 21 and its
    // expected text is "21TH".
    const int first = Table().FromPosition() + 1;
    EXPECT_EQ(RowText(0, "PosText"), first == 1 ? "1ST" : std::to_string(first) + "TH");
  }
  const auto requests = portal.ScoreRequests("GetPagedResultsForProduct");
  // One request per entry, so pages seen before are fetched again. Index 2 is the first visit to
  // (21-30).
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_EQ(gametest::ElementText(requests[2].body, "From"), "21");
  EXPECT_EQ(gametest::ElementText(requests[2].body, "Top"), "30");
}

TEST_F(HighscoreTableTest, ServerRowsMarkPortalPlayersAndThePlayersOwnRows) {
  Connect("815");
  portal.score.Respond([](const auto& r) { return Ranking(r, 100); });
  OpenPanel();
  ASSERT_TRUE(AwaitPage());
  ASSERT_EQ(Table().Rows().size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const int rank = static_cast<int>(i) + 1;
    const bool numeric = rank % 3 != 0;  // "dev-abc" is no number
    const bool own = rank == 2;
    EXPECT_EQ(RowShows(i, "Trophy"), numeric);
    if (numeric) {
      EXPECT_EQ(Trophy(i)->picture.path, "ui/portal_marker.svg");
      EXPECT_EQ(Trophy(i)->color, engine::Color::White()) << "no medal colour on the portal tab";
    }
    EXPECT_EQ(RowText(i, "NameText"), own         ? "YOU"
                                      : rank == 5 ? ""
                                                  : "Player" + std::to_string(rank));
    EXPECT_EQ(RowShows(i, "BackgroundYou"), own);
    EXPECT_EQ(RowShows(i, "Background"), !own && rank % 2 == 1);
    // Rank 2 is both even and the player's own, so its dark background stays active along with the
    // one for "YOU".
    EXPECT_EQ(RowShows(i, "BackgroundDark"), rank % 2 == 0);
  }
  // Back to the local tab: no paging, the portal tab behind.
  Press("TabLocal");
  EXPECT_TRUE(Table().ShowLocal());
  EXPECT_TRUE(Shown("BackgroundAppKestroneOFF"));
  EXPECT_FALSE(Shown("BackgroundAppKestroneEmpty"));
  EXPECT_FALSE(Shown("NextPageButton"));
  // This test stored no local scores, so the local tab has nothing to list.
  EXPECT_TRUE(Table().Rows().empty());
}

TEST_F(HighscoreTableTest, AShortOrFailedPageHidesNext) {
  Connect();
  struct Case {
    const char* name;
    std::function<pailtap::test::CannedAnswer(const pailtap::test::ReceivedRequest&)> answer;
    size_t rows;
  } cases[] = {
      {"Short", [](const auto& r) { return Ranking(r, 7); }, 7},
      {"Refused",
       [](const auto&) {
         return pailtap::test::CannedAnswer{
             200, gametest::RowsAnswer("GetPagedResultsForProduct", {}, "ERR")};
       },
       0},
      {"Broken",
       [](const auto&) {
         return pailtap::test::CannedAnswer{500, "down"};
       },
       0},
  };
  // All cases share one scene. Closing the panel at the end of each makes the next opening fetch
  // the first page again, with the new answer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    portal.score.Respond(c.answer);
    OpenPanel();
    ASSERT_TRUE(AwaitPage());
    EXPECT_EQ(Table().Rows().size(), c.rows);
    EXPECT_FALSE(Shown("NextPageButton"));
    EXPECT_FALSE(Shown("PreviousPageButton"));
    EXPECT_TRUE(engine::MessagePopup::Pending().empty()) << "nothing is reported";
    Press("Close");
  }
}

TEST_F(HighscoreTableTest, ALaterFetchWinsOverAnEarlierOneStillOnItsWay) {
  Connect();
  portal.score.Respond([&](const pailtap::test::ReceivedRequest& r) {
    if (gametest::ElementText(r.body, "From") == "1") {
      portal.gate.Wait();
      return Ranking(r, 100, "Early");
    }
    return Ranking(r, 100, "Late");
  });
  OpenPanel();              // page 1 hangs
  // Press demands an active control, so this also shows that the next button stays usable while a
  // page is loading.
  Press("NextPageButton");  // page 2 answers at once
  ASSERT_TRUE(AwaitPage());
  ASSERT_EQ(Table().Rows().size(), 10u);
  // The gate has to open before the wait, or the early fetch could not finish. The frames after it
  // give its late result the chance to be delivered and, as expected, ignored.
  portal.gate.Open();
  engine::BackgroundWork::WaitAll(std::chrono::seconds(5));
  run.Frame(3);
  ASSERT_EQ(Table().Rows().size(), 10u);
  EXPECT_EQ(RowText(0, "PosText"), "11TH");
  EXPECT_EQ(RowText(0, "NameText"), "Late11");
  EXPECT_FALSE(Shown("ProgressPage"));
  EXPECT_EQ(Control("RangeText")->GetComponent<engine::Text>()->text, "(11-20)");
  // Entry names count the rows on the page and not the ranks: ranks 11 to 20 are showing, yet an
  // eleventh entry could only come from the early page.
  EXPECT_EQ(run.Count("HighscoreEntry11"), 0) << "no rows of the early page were added";
}

// Six digits give an opaque colour, eight add alpha: the last pair 80 is 128, so 128/255. Either
// letter case is read; a wrong length or a non-hexadecimal digit yields no colour.
TEST(HighscoreColourTest, HexadecimalColoursAndTheirRefusals) {
  struct Case {
    const char* text;
    std::optional<engine::Color> colour;
  } cases[] = {
      {"FFD200", engine::Color{1, 210 / 255.0f, 0, 1}},
      {"c6c6c6", engine::Color{198 / 255.0f, 198 / 255.0f, 198 / 255.0f, 1}},
      {"B76F5680", engine::Color{183 / 255.0f, 111 / 255.0f, 86 / 255.0f, 128 / 255.0f}},
      {"FFD20", std::nullopt},
      {"GGD200", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HighscoreTable::GetColorFromString(c.text), c.colour);
  }
  EXPECT_NEAR(HighscoreTable::GetColorFromString("B76F56")->g, 0.4353f, 5e-5f);
}

// A name over the limit keeps length - 3 units plus three dots, so "abcde" at 4 becomes "a...". A
// limit below 3 has no room for the dots and leaves the name whole. In the last case 7 units would
// be kept, but the seventh is half a cow, so only 6 stay.
TEST(TextFitTest, NamesLongerThanTheColumnEndInAnEllipsis) {
  struct Case {
    const char* in;
    int length;
    const char* out;
  } cases[] = {
      {"Twentycharactername!", 15, "Twentycharac..."},
      {"Sixteen chars ok", 15, "Sixteen char..."},
      {"Exactly15chars.", 15, "Exactly15chars."},
      {"abcdef", 2, "abcdef"},
      {"abcd", 3, "..."},
      {"abcde", 4, "a..."},
      // 14 units; the cow beyond the basic plane takes two, so it is never halved.
      {"M\xC3\xA1ria \xF0\x9F\x90\x84\xF0\x9F\x90\x84\xF0\x9F\x90\x84\xF0\x9F\x90\x84", 10,
       "M\xC3\xA1ria ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(game::TruncateWithEllipsis(c.in, c.length), c.out);
  }
}

}  // namespace
