// The panels and the end of a game played the way a player plays them: headless runs of the game
// driven by input scripts (press <path>, text "…", touches), checked through the store, the
// message popups and the scene, with pictures of what the player sees. Pictures go to
// PAILTAP_SHOTS_DIR when it is set, else to the build's screenshot folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "engine/Dispatcher.h"
#include "engine/Popup.h"
#include "game/GameManager.h"
#include "game/HighscoreTable.h"
#include "game/SettingsTable.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "tests/game/support/PortalServers.h"
#include "tests/game/support/TimedGame.h"
#include "tests/support/HeadlessHarness.h"

using game::EncryptedPrefs;
using game::SettingsStorage;
using pailtap::test::CannedAnswer;
using pailtap::test::HeadlessHarness;

namespace {

std::filesystem::path ShotsDir() {
  const char* dir = std::getenv("PAILTAP_SHOTS_DIR");
  // An empty variable counts as unset, so the pictures never land in the working directory by
  // accident.
  std::filesystem::path p = dir && *dir ? dir : gametest::ScreenshotDir() + "/endgame";
  std::filesystem::create_directories(p);
  return p;
}

// Fixture for one headless game against a local portal. A test first stores its preferences and
// sets the portal's answers, then calls Launch, queues input with Play and advances frames itself;
// Play alone runs nothing.
class PanelScriptTest : public ::testing::Test {
 protected:
  void Launch(int width = 540, int height = 960) {
    game::RegisterGameScenes();
    BaseService::Utils::Culture::SetCurrent("en-US");
    h = std::make_unique<HeadlessHarness>(pailtap::test::HeadlessConfig{
        .scene = "GameScene", .width = width, .height = height, .dataDir = env.dir()});
    ASSERT_TRUE(h->ok());
    // Start-up must be over before the next call, or it would overwrite the edition set there.
    h->RunFrames(2);
    // The controller's start-up copies its (normal) edition into the settings.
    SettingsStorage::_instance()->SetIsMaster(false);
  }
  // Plays `lines` starting at the next frame (their frame numbers count from there).
  void Play(const std::string& lines) {
    std::string shifted;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      // The first space parts the frame number from the command: at frame 42 the line "10 press X"
      // becomes "52 press X". A line without a leading number makes stoll throw.
      const size_t space = line.find(' ');
      shifted += std::to_string(h->frame() + std::stoll(line.substr(0, space))) +
                 line.substr(space) + "\n";
    }
    h->Script(shifted);
  }
  // Frames until `done` (about five seconds of real time at most).
  template <class Pred>
  bool RunUntil(Pred done) {
    // A frame runs before the first check, so a condition that already holds still moves the game
    // on by one frame. The sleep gives the portal's answers real time to arrive.
    for (int i = 0; i < 500; ++i) {
      h->RunFrames(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Looks up an object by its full path. Destroyed objects can still be in the runtime's list and
  // are skipped; the result is null when nothing matches and stays owned by the runtime.
  engine::SceneObject* Object(const std::string& path) {
    for (const auto& o : h->runtime().objects())
      if (!o->IsDestroyed() && o->transform()->Path() == path) return o.get();
    return nullptr;
  }
  // A missing object counts as not shown, so a false result does not tell a hidden object from an
  // absent one.
  bool Shown(const std::string& path) {
    engine::SceneObject* o = Object(path);
    return o && o->IsActiveInTree();
  }
  std::string TextOf(const std::string& path) {
    engine::SceneObject* o = Object(path);
    auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  template <class T>
  T* Find() {
    for (const auto& o : h->runtime().objects())
      if (!o->IsDestroyed())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  std::vector<std::string> Popups() {
    std::vector<std::string> r;
    for (const auto& p : engine::MessagePopup::Pending()) r.push_back(p.title + ": " + p.text);
    return r;
  }
  void Shot(const std::string& name) {
    EXPECT_TRUE(h->SavePng((ShotsDir() / name).string())) << name;
  }
  // Writes the local ranking straight into the store, before the game reads it. The position in
  // `rows` becomes the rank, counted from 1 (the first row goes to "HighScore1name" and so on),
  // and nothing here sorts, so rows are given best first.
  static void StoreLocal(const std::vector<std::pair<float, std::string>>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string key = "HighScore" + std::to_string(i + 1);
      EncryptedPrefs::SetString(key + "name", rows[i].second);
      EncryptedPrefs::SetFloat(key + "score", rows[i].first);
      EncryptedPrefs::SetString(key + "cid", "device");
    }
  }
  // Strokes the udders in turn until the milk runs over; `holdFrames` slows the first stroke.
  void PlayGame(int holdFrames = 0) {
    game::GameManager* gm = Find<game::GameManager>();
    // The click on the farm starts the game. Strokes wait until the game is prepared and the glide
    // in has ended.
    h->Script(std::to_string(h->frame()) + " click world 0 6\n");
    ASSERT_TRUE(RunUntil([&] { return gm->GameIsPrepared() && !gm->ZoomingToGame(); }));
    const float xs[] = {-0.23f, 0.27f, 0.77f, 1.27f};
    // The loop ends as soon as the glide back begins; 400 strokes is only a bound that keeps a
    // game that never ends from hanging the test.
    for (int stroke = 0; stroke < 400 && !gm->ZoomingToMain(); ++stroke) {
      const std::string x = std::to_string(xs[stroke % 4]);
      // Only the first stroke is held: with holdFrames 120 the finger lifts at frame 123 of the
      // stroke instead of frame 3.
      const int hold = stroke == 0 ? holdFrames : 0;
      std::string script = "0 down 0 world " + x;
      script.append(" -3.45\n1 move 0 world ").append(x);
      script.append(" -4.7\n2 move 0 world ").append(x);
      script.append(" -5.9\n").append(std::to_string(3 + hold));
      script.append(" up 0 world ").append(x).append(" -5.9\n");
      Play(script);
      // The lift is at frame 3 + hold, counted from 0, so 4 + hold frames carry the stroke through
      // it before the next one is queued.
      h->RunFrames(4 + hold);
    }
    // Returns while the camera is still gliding back; callers wait for that to end before they
    // look at the end panels.
    ASSERT_TRUE(gm->ZoomingToMain());
  }

  // Members are destroyed in reverse order, so the game goes first, while the portal and the data
  // folder it uses still exist.
  gametest::GameEnvironment env;
  gametest::PortalServers portal;
  std::unique_ptr<HeadlessHarness> h;
};

// --- Settings --------------------------------------------------------------------------------

TEST_F(PanelScriptTest, SettingsConnectionOutcomesThroughThePanelsControls) {
  // Each row is one connection attempt: the portal's answer, what is typed, and the popup and
  // state expected afterwards. The last row's answer stays empty because no request may reach the
  // portal.
  struct Case {
    const char* name;
    CannedAnswer answer;
    const char* user;
    const char* password;
    std::string popup;
    bool connected;
  } cases[] = {
      {"Ok",
       {200, gametest::ContactAnswer("OK", 815)},
       "mia",
       "secret",
       "Pailtap: Connected successfully.",
       true},
      {"Err",
       {200, gametest::ContactAnswer("ERR", std::nullopt)},
       "mia",
       "secret",
       "Pailtap: Connect error.",
       false},
      {"LoginFailed",
       {200, gametest::ContactAnswer("LOGIN_FAILED", std::nullopt, "Unknown user or password.")},
       "mia",
       "nope",
       "Pailtap: Unknown user or password.",
       false},
      {"Unreachable",
       {503, "busy"},
       "mia",
       "secret",
       std::string("Pailtap: ") + game::SettingsTable::kUnreachable,
       false},
      {"EmptyFields", {}, "", "", "Pailtap: User and password must be filled.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the stored login and the request log of the previous case
    // are wiped; the request count checked below is then that of this case alone.
    EncryptedPrefs::DeleteAll();
    portal.client.ClearRequests();
    portal.client.Answer(c.answer);
    Launch();
    std::string script =
        "0 press Canvas/ButtonSettings\n10 press Canvas/SettingsPanel/Card/TabAccount\n";
    // Each field is pressed two frames before its text is typed, so that it has the focus by then.
    // An empty value leaves its field untouched.
    if (*c.user)
      script +=
          "20 press Canvas/SettingsPanel/Card/UserInput\n22 text \"" + std::string(c.user) + "\"\n";
    if (*c.password)
      script += "25 press Canvas/SettingsPanel/Card/PasswordInput\n27 text \"" +
                std::string(c.password) + "\"\n";
    script += "30 press Canvas/SettingsPanel/Card/ConnectButton\n";
    Play(script);
    h->RunFrames(33);
    ASSERT_TRUE(RunUntil([&] { return !Popups().empty(); }));
    EXPECT_EQ(Popups(), std::vector<std::string>{c.popup});
    EXPECT_FALSE(Shown("Canvas/SettingsPanel/Card/ProgressPage"));
    EXPECT_EQ(EncryptedPrefs::GetString("isServer"), c.connected ? "1" : "0");
    // A successful login stores the contact number from the portal's answer, here 815; after any
    // other outcome CidE still equals Cid.
    EXPECT_EQ(EncryptedPrefs::GetString("CidE"),
              c.connected ? "815" : EncryptedPrefs::GetString("Cid"));
    EXPECT_EQ(Shown("Canvas/SettingsPanel/Card/ConnectedText"), c.connected);
    EXPECT_EQ(Shown("Canvas/SettingsPanel/Card/DisconnectButton"), c.connected);
    EXPECT_EQ(portal.client.Requests().size(), *c.user ? 1u : 0u);
    if (c.connected) {
      Shot("settings-connected-message.png");
      Play("0 key return\n");  // dismisses the message
      h->RunFrames(3);
      Shot("settings-account-connected.png");
      // Disconnecting, also through the panel.
      Play("0 press Canvas/SettingsPanel/Card/DisconnectButton\n");
      h->RunFrames(3);
      // Exactly one entry also shows that the return key took the earlier connect message away.
      EXPECT_EQ(Popups(), std::vector<std::string>{"Pailtap: Account disconnected."});
      EXPECT_EQ(EncryptedPrefs::GetString("isServer"), "0");
      EXPECT_EQ(EncryptedPrefs::GetString("CidE"), EncryptedPrefs::GetString("Cid"));
    }
    // Ends this game before the next case wipes the store. Otherwise it would live on until Launch
    // had already built the new harness and assigned it.
    h.reset();
  }
}

TEST_F(PanelScriptTest, SettingsPagesAndTheConnectionProgressPage) {
  // The answer is held until the gate opens, which keeps the connection pending while the progress
  // page is examined.
  portal.client.Respond([&](const auto&) {
    portal.gate.Wait();
    return CannedAnswer{200, gametest::ContactAnswer("OK", 815)};
  });
  Launch();
  Play("0 press Canvas/ButtonSettings\n");
  h->RunFrames(5);
  Shot("settings-player-page.png");
  Play(
      "0 press Canvas/SettingsPanel/Card/TabAccount\n5 press Canvas/SettingsPanel/Card/UserInput\n"
      "7 text \"mia.milk\"\n10 press Canvas/SettingsPanel/Card/PasswordInput\n12 text "
      "\"secret\"\n");
  h->RunFrames(15);
  Shot("settings-account-page.png");
  Play("0 press Canvas/SettingsPanel/Card/ConnectButton\n");
  h->RunFrames(4);
  EXPECT_TRUE(Shown("Canvas/SettingsPanel/Card/ProgressPage"));
  Shot("settings-connecting.png");
  // The progress page takes presses: a second attempt cannot start.
  Play("0 press Canvas/SettingsPanel/Card/ConnectButton\n");
  h->RunFrames(4);
  portal.gate.Open();
  ASSERT_TRUE(RunUntil([&] { return !Popups().empty(); }));
  EXPECT_EQ(portal.client.Requests().size(), 1u);
}

// --- High scores -----------------------------------------------------------------------------

TEST_F(PanelScriptTest, HighScoresNotConnectedShowTheLocalTabOnly) {
  StoreLocal({{981.25f, "Milkmaid"}, {976.5f, "Daisy the Great Milker"}, {970.75f, "Buttercup"}});
  Launch();
  Play("0 press Canvas/ButtonHighScores\n");
  h->RunFrames(5);
  EXPECT_FALSE(Shown("Canvas/HighScoresPanel/Card/TabLocal"));
  EXPECT_FALSE(Shown("Canvas/HighScoresPanel/Card/TabServer"));
  EXPECT_TRUE(Shown("Canvas/HighScoresPanel/Card/BackgroundAppKestroneEmpty"));
  // A long name is cut to its first 12 characters, followed by three dots.
  EXPECT_EQ(TextOf("Canvas/HighScoresPanel/HighscoreEntryContainer/HighscoreEntry2/NameText"),
            "Daisy the Gr...");
  EXPECT_TRUE(portal.score.Requests().empty());
  Shot("highscores-not-connected.png");
}

TEST_F(PanelScriptTest, HighScoresConnectedPageThroughTheRankingWithTheOwnRowsMarked) {
  StoreLocal(
      {{981.25f, "Milkmaid"}, {976.5f, "Milkmaid"}, {970.75f, "Milkmaid"}, {962, "Milkmaid"}});
  // Stored before Launch, so the game starts out connected; ranking rows that carry the number 815
  // are the player's own.
  EncryptedPrefs::SetInt("isServer", 1);
  EncryptedPrefs::SetString("CidE", "815");
  const char* names[] = {"Daisy",   "Buttercup", "Clover",  "Bessie", "Rosie",
                         "Maggie",  "Bluebell",  "Tilly",   "Hazel",  "Poppy",
                         "Moo Moo", "Annabelle", "Caramel", "Dotty"};
  portal.score.Respond([&](const pailtap::test::ReceivedRequest& r) {
    // Top is taken as the last rank wanted, not as a row count: From 11 and Top 20 give ranks 11
    // to 20. The ranking ends at 24, so the third page gets only four rows.
    const int from = std::stoi(gametest::ElementText(r.body, "From").value_or("1"));
    const int top = std::stoi(gametest::ElementText(r.body, "Top").value_or("0"));
    std::vector<gametest::ServerRow> rows;
    for (int rank = from; rank <= top && rank <= 24; ++rank) {
      // Ranks 4 and 13 belong to the player. The other numbers run no higher than 724, so none can
      // match 815 by chance.
      const std::string cid = rank == 4 || rank == 13 ? "815"
                              : rank % 4 == 2         ? "dev-7f3a"
                                                      : std::to_string(700 + rank);
      rows.push_back(
          {rank, std::string(names[(rank - 1) % 14]), std::to_string(985 - rank * 1.75), cid});
    }
    return CannedAnswer{200, gametest::RowsAnswer("GetPagedResultsForProduct", rows)};
  });
  Launch();
  Play("0 press Canvas/ButtonHighScores\n");
  // The press must be handled first: before it the progress page is not shown either, and waiting
  // for its absence would succeed at once.
  h->RunFrames(1);
  ASSERT_TRUE(RunUntil([&] { return !Shown("Canvas/HighScoresPanel/Card/ProgressPage"); }));
  h->RunFrames(2);
  const std::string rows = "Canvas/HighScoresPanel/HighscoreEntryContainer/";
  EXPECT_EQ(TextOf("Canvas/HighScoresPanel/Card/RangeText"), "(1-10)");
  EXPECT_EQ(TextOf(rows + "HighscoreEntry4/NameText"), "YOU");
  EXPECT_TRUE(Shown(rows + "HighscoreEntry4/BackgroundYou"));
  EXPECT_TRUE(Shown("Canvas/HighScoresPanel/Card/NextPageButton"));
  EXPECT_FALSE(Shown("Canvas/HighScoresPanel/Card/PreviousPageButton"));
  Shot("highscores-portal-page1.png");

  Play("0 press Canvas/HighScoresPanel/Card/NextPageButton\n");
  h->RunFrames(2);
  ASSERT_TRUE(RunUntil([&] { return !Shown("Canvas/HighScoresPanel/Card/ProgressPage"); }));
  h->RunFrames(2);
  EXPECT_EQ(TextOf("Canvas/HighScoresPanel/Card/RangeText"), "(11-20)");
  // Entries are numbered anew on each page, so rank 13 is the third row of 11-20.
  EXPECT_EQ(TextOf(rows + "HighscoreEntry3/NameText"), "YOU");
  EXPECT_TRUE(Shown("Canvas/HighScoresPanel/Card/PreviousPageButton"));
  EXPECT_FALSE(Shown("Canvas/HighScoresPanel/Card/FirstPageButton"));
  Shot("highscores-portal-page2.png");

  // The last page is short: no next page.
  Play("0 press Canvas/HighScoresPanel/Card/NextPageButton\n");
  h->RunFrames(2);
  ASSERT_TRUE(RunUntil([&] { return !Shown("Canvas/HighScoresPanel/Card/ProgressPage"); }));
  h->RunFrames(2);
  // The range names the full page even though the ranking stops at 24.
  EXPECT_EQ(TextOf("Canvas/HighScoresPanel/Card/RangeText"), "(21-30)");
  EXPECT_FALSE(Shown("Canvas/HighScoresPanel/Card/NextPageButton"));
  EXPECT_TRUE(Shown("Canvas/HighScoresPanel/Card/FirstPageButton"));
  EXPECT_EQ(TextOf(rows + "HighscoreEntry4/PosText"), "24TH");
  // Rows beyond the data must not exist at all, not merely be hidden.
  EXPECT_EQ(Object(rows + "HighscoreEntry5"), nullptr);

  Play("0 press Canvas/HighScoresPanel/Card/TabLocal\n");
  h->RunFrames(4);
  // Entry 1 stood for rank 21 on the page before, so this shows that the rows were rebuilt from
  // the local store.
  EXPECT_EQ(TextOf(rows + "HighscoreEntry1/PosText"), "1ST");
  Shot("highscores-local-tab.png");
}

TEST_F(PanelScriptTest, PanelsOnATallPhone) {
  StoreLocal({{981.25f, "Milkmaid"},
              {976.5f, "Daisy"},
              {970.75f, "Buttercup"},
              {962, "Clover"},
              {955.5f, "Rosie"}});
  Launch(1080, 2340);
  Play("0 press Canvas/ButtonHighScores\n");
  h->RunFrames(5);
  Shot("highscores-1080x2340.png");
  Play(
      "0 press Canvas/HighScoresPanel/Card/Close\n5 press Canvas/ButtonSettings\n"
      "10 press Canvas/SettingsPanel/Card/TabAccount\n");
  h->RunFrames(15);
  EXPECT_TRUE(Shown("Canvas/SettingsPanel/Card/ConnectButton"));
  Shot("settings-1080x2340.png");
}

// --- The end of a game -----------------------------------------------------------------------

TEST_F(PanelScriptTest, EndPanelsAfterAGameAndTheUploadErrorOverTheNextGame) {
  Launch();
  // This pointer is used through all the games below, so playing again has to keep the scene
  // instead of loading it anew.
  game::GameManager* gm = Find<game::GameManager>();
  PlayGame();
  ASSERT_TRUE(RunUntil([&] { return !gm->ZoomingToMain(); }));
  h->RunFrames(2);
  ASSERT_TRUE(Shown("Canvas/GameEndRecordPanel"));
  EXPECT_EQ(TextOf("Canvas/GameEndRecordPanel/Card/TimeText"),
            EncryptedPrefs::GetString("LastTimeTable"));
  Shot("end-record-panel.png");
  // Connected to a score service that fails late; the next, slower game gets the ordinary
  // panel, and the failure's dialog comes over the game after it.
  SettingsStorage::_instance()->SetIsServer(1);
  // The answer is held back across the end of one game and the start of the next. The long timeout
  // keeps the request from failing by itself before the gate opens.
  pailtap::test::ScopedEnv patient("PAILTAP_HTTP_TIMEOUT_MS", "60000");
  portal.score.Respond([&](const auto&) {
    portal.gate.Wait();
    return CannedAnswer{500, pailtap::test::SoapFaultEnvelope("down")};
  });
  Play("0 press Canvas/GameEndRecordPanel/Card/ButtonPlayAgain\n");
  h->RunFrames(3);
  EXPECT_FALSE(Shown("Canvas/GameEndRecordPanel"));
  // Holding the first stroke for 120 more frames makes this game slower than the first, so it sets
  // no record.
  PlayGame(120);
  ASSERT_TRUE(RunUntil([&] { return !gm->ZoomingToMain(); }));
  h->RunFrames(2);
  ASSERT_TRUE(Shown("Canvas/GameEndPanel"));
  EXPECT_FALSE(Shown("Canvas/GameEndRecordPanel"));
  // The upload is still waiting at the gate, so no error may show yet.
  EXPECT_TRUE(Popups().empty());
  Shot("end-ordinary-panel.png");
  Play("0 press Canvas/GameEndPanel/Card/ButtonPlayAgain\n");
  h->RunFrames(3);
  // Playing again prepares the next game directly, without another click on the farm.
  ASSERT_TRUE(gm->GameIsPrepared());
  ASSERT_TRUE(RunUntil([&] { return !gm->ZoomingToGame(); }));
  // Opened only once the glide in is over, so the failure arrives while the game is being played.
  portal.gate.Open();
  ASSERT_TRUE(RunUntil([&] { return !Popups().empty(); }));
  EXPECT_EQ(Popups(), std::vector<std::string>{"Pailtap: Error sending result to server."});
  // The error dialog must not end the game it appears over.
  EXPECT_TRUE(gm->GameIsPrepared());
  Shot("upload-error-over-game.png");
}

}  // namespace
