// The end of a game end to end: the result recorded in the store and on the main screen, the end
// panel chosen after the glide back, the upload to a loopback score service with the values of
// that game, and the dialog of a failed upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "BaseService/Utils/DateTime.h"
#include "engine/Dispatcher.h"
#include "engine/Input.h"
#include "engine/Popup.h"
#include "game/GameEndTable.h"
#include "game/GameEndTableRecord.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "tests/game/support/PortalServers.h"
#include "tests/game/support/TimedGame.h"

using game::EncryptedPrefs;
using game::SettingsStorage;
using gametest::GlideBack;
using gametest::PlayTimedGame;
using gametest::SceneRun;

namespace {

// Plays whole games in the real scene and reads what is left behind: stored values, end panels,
// requests and dialogs. The environment is declared before the scene, so it is set up first and
// torn down last. PlayTimedGame ends a game of a chosen length with the glide back still to come,
// and GlideBack finishes it, after which a panel may open. Upload tests add loopback servers whose
// answer is set before the game ends; background work then has to finish and a frame has to run
// before a dialog can appear.
class GameEndTest : public ::testing::Test {
 protected:
  bool Open(const char* panel) { return run->Object(panel)->IsActiveSelf(); }
  std::string PanelText(const char* panel, const char* text) {
    return run->Path(std::string("Canvas/") + panel + "/Card/" + text)
        ->GetComponent<engine::Text>()
        ->text;
  }
  // Sets the flag that makes a finished game send its result; without it nothing goes out, as the
  // test of the unconnected game shows.
  void Connect() { SettingsStorage::_instance()->SetIsServer(1); }
  // Runs frames until `done` or about five seconds of real time have passed.
  template <class Pred>
  bool WaitFor(Pred done) {
    // Each turn runs a frame and then sleeps 10 ms, so 500 turns come to about five seconds. The
    // sleep gives background threads real time, which frames alone would not.
    for (int i = 0; i < 500; ++i) {
      run->Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  gametest::GameEnvironment env;
  std::unique_ptr<SceneRun> run = std::make_unique<SceneRun>();
};

TEST_F(GameEndTest, AGameOfAChosenLengthRecordsItsScoreAndTimes) {
  // The expected score is 1000 less the seconds: 25.5 s gives 974.5 and 30 s gives 970. A float
  // holds both exactly, so the stored values are compared for equality.
  struct Case {
    double seconds;
    float score;
    const char* scoreText;
    const char* timeText;
  } cases[] = {{25.5, 974.5f, "974.5", "25.5 s"}, {30, 970, "970", "30 s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeText);
    // The old scene goes before the store is emptied, so that nothing it does on the way out can
    // land in the fresh store. Each game then finds an empty table and takes first place.
    run.reset();
    EncryptedPrefs::DeleteAll();
    run = std::make_unique<SceneRun>();
    run->Frame();
    PlayTimedGame(*run, c.seconds);
    EXPECT_EQ(EncryptedPrefs::GetFloat("LastScore"), c.score);
    EXPECT_EQ(EncryptedPrefs::GetString("LastScoreTable"), c.scoreText);
    EXPECT_EQ(EncryptedPrefs::GetString("LastTimeTable"), c.timeText);
    EXPECT_EQ(EncryptedPrefs::GetString("LastTime"), std::string("Last time:\n") + c.timeText);
    EXPECT_EQ(run->Object("LastTimeText")->GetComponent<engine::Text>()->text,
              std::string("Last time:\n") + c.timeText);
    EXPECT_EQ(EncryptedPrefs::GetFloat("HighScore1score"), c.score);
    EXPECT_EQ(EncryptedPrefs::GetString("HighScore1name"), "Milkmaid");
  }
}

TEST_F(GameEndTest, TheBestGameOpensTheRecordPanelATieToo) {
  run->Frame();
  // One scene and one store serve all three games, so each is judged against those before it: 970
  // is the first and best, 969 falls short, and the second 970 ties with the best.
  struct Game {
    double seconds;
    const char* panel;
    const char* other;
    const char* timeText;
  } games[] = {{30, "GameEndRecordPanel", "GameEndPanel", "30 s"},
               {31, "GameEndPanel", "GameEndRecordPanel", "31 s"},
               {30, "GameEndRecordPanel", "GameEndPanel", "30 s"}};
  for (const Game& g : games) {
    SCOPED_TRACE(g.seconds);
    PlayTimedGame(*run, g.seconds);
    // The result is already stored at this point, yet the panel has to wait for the camera.
    EXPECT_FALSE(Open(g.panel)) << "no panel during the glide back";
    GlideBack(*run);
    EXPECT_TRUE(Open(g.panel));
    EXPECT_FALSE(Open(g.other));
    EXPECT_EQ(PanelText(g.panel, "TimeText"), g.timeText);
    EXPECT_EQ(PanelText(g.panel, "ScoreText"), EncryptedPrefs::GetString("LastScoreTable"));
    // The panel's close button puts it away and the main screen is back.
    ASSERT_TRUE(run->Press(run->Path(std::string("Canvas/") + g.panel + "/Card/Close")));
    EXPECT_FALSE(Open(g.panel));
  }
  EXPECT_EQ(EncryptedPrefs::GetString("HighScore1name"), "Milkmaid");
  // The tie is entered as a second 970 and pushes 969 down to third place.
  EXPECT_EQ(EncryptedPrefs::GetFloat("HighScore2score"), 970.0f);
  EXPECT_EQ(EncryptedPrefs::GetFloat("HighScore3score"), 969.0f);
}

TEST_F(GameEndTest, EndPanelsShowEmptyTextsBeforeAnyGameAndNeverWrite) {
  run->Frame();
  for (const char* panel : {"GameEndRecordPanel", "GameEndPanel"}) {
    SCOPED_TRACE(panel);
    // The count is taken before the panel first opens, so a write on opening, on a frame or on
    // closing would change it. Two openings also cover a panel that acts differently the second
    // time.
    const auto before = engine::PreferenceStore::WriteCount();
    for (int i = 0; i < 2; ++i) {
      run->Object(panel)->SetActive(true);
      run->Frame();
      EXPECT_EQ(PanelText(panel, "TimeText"), "");
      EXPECT_EQ(PanelText(panel, "ScoreText"), "");
      run->Object(panel)->SetActive(false);
    }
    EXPECT_EQ(engine::PreferenceStore::WriteCount(), before);
  }
}

TEST_F(GameEndTest, ClosingAnEndPanelClicksOnlyWithSoundOn) {
  run->Frame();
  engine::AudioSource* click = run->Find<game::GameEndTable>()->_audioButtonSource.get();
  ASSERT_NE(click, nullptr);
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound);
    SettingsStorage::_instance()->SetGlobalSound(sound);
    // The play count runs on through both rounds, so each round compares with its own start.
    const int plays = click->PlayCount();
    run->Object("GameEndPanel")->SetActive(true);
    run->Frame();
    ASSERT_TRUE(run->Press(run->Path("Canvas/GameEndPanel/Card/Close")));
    EXPECT_FALSE(Open("GameEndPanel"));
    EXPECT_EQ(click->PlayCount(), plays + (sound ? 1 : 0));
  }
}

TEST_F(GameEndTest, TheBackButtonDuringTheGlideBackOpensNoPanelButTheResultStands) {
  run->Frame();
  PlayTimedGame(*run, 25.5);
  run->Frame(5);
  // Makes sure the glide is still under way after five frames; otherwise the press would not test
  // what it is meant to.
  ASSERT_TRUE(run->gm().ZoomingToMain());
  ASSERT_TRUE(run->Press(run->Object("ButtonBack")));
  GlideBack(*run);
  // Extra frames after the arrival, so a panel that opened late would still be seen.
  run->Frame(5);
  EXPECT_FALSE(Open("GameEndRecordPanel"));
  EXPECT_FALSE(Open("GameEndPanel"));
  EXPECT_EQ(EncryptedPrefs::GetString("LastTimeTable"), "25.5 s");
  EXPECT_EQ(EncryptedPrefs::GetFloat("HighScore1score"), 974.5f);
}

// --- The upload ------------------------------------------------------------------------------

class GameUploadTest : public GameEndTest {
 protected:
  // The fixture's own members are built before this one, so the scene exists when the servers
  // start, but no test has run a frame yet.
  gametest::PortalServers portal;
};

TEST_F(GameUploadTest, AConnectedGameSendsItsResultWithTheTwelveValues) {
  run->Frame();
  Connect();
  // The element names do not match the settings one to one: this value is expected in both Cid and
  // CidE, while the stored Cid goes out as Did.
  SettingsStorage::_instance()->SetCidE("815");
  portal.score.Answer({200, gametest::RowsAnswer("PutResultForProductAndClient", {})});
  PlayTimedGame(*run, 25.5);
  const engine::LocalDateTime start = run->gm().StartGameTime();
  const engine::LocalDateTime end = run->gm().EndGameTime();
  // A settings change after the end does not alter what is sent.
  SettingsStorage::_instance()->SetNickName(std::string("Changed"));
  ASSERT_TRUE(
      WaitFor([&] { return !portal.ScoreRequests("PutResultForProductAndClient").empty(); }));
  // The wait above ends once the server has the request; the game's side may still be handling the
  // answer, and the checks on dialogs and the log need that done.
  engine::BackgroundWork::WaitAll(std::chrono::seconds(5));

  const std::string body = portal.ScoreRequests("PutResultForProductAndClient").at(0).body;
  SettingsStorage* s = SettingsStorage::_instance();
  using BaseService::Utils::DateTime;
  const auto xml = [](const engine::LocalDateTime& t) {
    return DateTime::FromTicks(t.ticks, BaseService::Utils::DateTimeKind::Local, t.utcOffsetMinutes)
        .ToXmlString();
  };
  // Duration is in milliseconds, 25.5 s being 25500. NickName is the one held when the game ended,
  // not the later "Changed". DeviceType passes through an integer, so a stored "07" would be
  // expected as "7".
  const std::pair<const char*, std::string> expected[] = {
      {"Cid", "815"},
      {"CidE", "815"},
      {"DateEnd", xml(end)},
      {"DateStart", xml(start)},
      {"DeviceDescription", s->DeviceDescription()},
      {"DeviceType", std::to_string(std::stoi(s->DeviceType()))},
      {"Did", s->Cid()},
      {"Duration", "25500"},
      {"NickName", "Milkmaid"},
      {"Pid", "pid-7"},
      {"Result", "974.5"},
      {"Top", "10"},
  };
  for (const auto& [name, value] : expected)
    EXPECT_EQ(gametest::ElementText(body, name), value) << name;
  // Lets the dispatcher deliver whatever the upload posted, so the lack of a dialog means
  // something.
  run->Frame(2);
  EXPECT_TRUE(engine::MessagePopup::Pending().empty());
  EXPECT_NE(std::find(run->log.begin(), run->log.end(),
                      "topResultsForProductAndClientResponse status =OK"),
            run->log.end());
}

TEST_F(GameUploadTest, AFailedUploadShowsItsDialogAtTheNextFrameEvenOverANewGame) {
  run->Frame();
  // The handler blocks at the gate, which keeps the first game's request unanswered until the test
  // opens it.
  Connect();
  // The server answers late, so the next game is already under way when the failure arrives.
  portal.score.Respond([&](const pailtap::test::ReceivedRequest&) {
    portal.gate.Wait();
    return pailtap::test::CannedAnswer{500, pailtap::test::SoapFaultEnvelope("down")};
  });
  PlayTimedGame(*run, 25.5);
  GlideBack(*run);
  ASSERT_TRUE(Open("GameEndRecordPanel"));
  ASSERT_TRUE(run->Press(run->Path("Canvas/GameEndRecordPanel/Card/ButtonPlayAgain")));
  ASSERT_TRUE(run->gm().GameIsPrepared());
  portal.gate.Open();
  // Waits for the failed upload without running a frame, so the failure has arrived but its dialog
  // has not been shown.
  engine::BackgroundWork::WaitAll(std::chrono::seconds(5));
  EXPECT_TRUE(engine::MessagePopup::Pending().empty()) << "shown by the frame dispatcher only";
  run->Frame();
  const auto popups = engine::MessagePopup::Pending();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Pailtap");
  EXPECT_EQ(popups[0].text, "Error sending result to server.");
  EXPECT_EQ(popups[0].button, "Ok");
  EXPECT_TRUE(run->gm().GameIsPrepared()) << "the dialog opens over the running game";
  run->Frame(3);
  EXPECT_EQ(engine::MessagePopup::Pending().size(), 1u) << "one failure, one dialog";
  EXPECT_EQ(EncryptedPrefs::GetString("LastTimeTable"), "25.5 s") << "the local record stays";
}

TEST_F(GameUploadTest, TwoFailuresBeforeAFrameShowOneDialog) {
  run->Frame();
  Connect();
  portal.score.Answer({500, pailtap::test::SoapFaultEnvelope("down")});
  // Called directly, with no game played. Both uploads finish before the next frame, so two
  // failures are waiting when the dispatcher runs.
  run->gm().SendScoreOnServer();
  run->gm().SendScoreOnServer();
  engine::BackgroundWork::WaitAll(std::chrono::seconds(5));
  // Proves that both requests went out, so the single dialog comes from joining two failures and
  // not from a skipped send.
  ASSERT_EQ(portal.ScoreRequests("PutResultForProductAndClient").size(), 2u);
  run->Frame(3);
  const auto popups = engine::MessagePopup::Pending();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].text, "Error sending result to server.");
}

TEST_F(GameUploadTest, NotConnectedNothingIsSentAndNoErrorShows) {
  run->Frame();
  // With an answer of 500 in place, a result sent by mistake would show up twice: as a request and
  // as a dialog.
  portal.score.Answer({500, "no"});
  PlayTimedGame(*run, 25.5);
  GlideBack(*run);
  engine::BackgroundWork::WaitAll(std::chrono::seconds(5));
  run->Frame(3);
  EXPECT_TRUE(portal.score.Requests().empty());
  EXPECT_TRUE(engine::MessagePopup::Pending().empty());
}

TEST_F(GameUploadTest, QuittingRightAfterTheEndStillDeliversTheUpload) {
  run->Frame();
  Connect();
  // Raised in the server's handler and read by the test, hence atomic.
  std::atomic<int> answered{0};
  portal.score.Respond([&](const pailtap::test::ReceivedRequest&) {
    // The delay makes it likely that the scene is torn down while the upload is still unanswered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ++answered;
    return pailtap::test::CannedAnswer{200,
                                       gametest::RowsAnswer("PutResultForProductAndClient", {})};
  });
  PlayTimedGame(*run, 25.5);
  run.reset();  // the player closes the game as the result goes out
  // Read straight after the teardown with no wait in between, so destroying the scene must itself
  // hold on until the upload is answered.
  EXPECT_EQ(answered.load(), 1);
  EXPECT_EQ(engine::BackgroundWork::Running(), 0);
}

}  // namespace
