// Bad servers against the whole game: every way the score or the client service can fail, met at
// each place the game calls one (the upload at the end of a game, the high-score panel's portal
// pages, the settings panel's account connection). For each pair the player sees the message meant
// for that place and nothing else, the stored game and settings are intact, and frames go on while
// a call hangs. One pair of loopback services serves the whole suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/Dispatcher.h"
#include "engine/Popup.h"
#include "engine/UI.h"
#include "game/SettingsTable.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "tests/game/support/PortalServers.h"
#include "tests/game/support/TimedGame.h"

using game::EncryptedPrefs;
using game::SettingsStorage;
using pailtap::test::CannedAnswer;
using pailtap::test::LoopbackHttpsServer;
using pailtap::test::ReceivedRequest;
using pailtap::test::ScopedEnv;

namespace {

using Overrides = std::vector<std::unique_ptr<ScopedEnv>>;

// The operation a request asks for, so a well-formed answer can name it.
std::string Operation(const ReceivedRequest& r) {
  for (const char* op :
       {"PutResultForProductAndClient", "GetPagedResultsForProduct", "GetClientContactInfo"})
    if (r.soapAction.find(std::string("/") + op + "\"") != std::string::npos) return op;
  return "Unknown";
}

// A hanging handler lets go when the test that started it ends, so the shared servers' threads
// are free for the next test.
std::atomic<int> g_releaseEpoch{0};

CannedAnswer HoldUntilTheTestEnds() {
  const int epoch = g_releaseEpoch.load();
  while (g_releaseEpoch.load() == epoch) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return {200, "", "text/xml", false};
}

// ---- The failures ----------------------------------------------------------------------------

struct Failure {
  const char* name;
  /// Sets both services up to fail this way; environment changes go into `env`.
  std::function<void(gametest::PortalServers&, Overrides& env)> arrange;
  bool reachesServer = true;  ///< the request arrives at the server (false: refused before HTTP)
  bool hangs = false;         ///< the server holds the request until the client gives up
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

void AnswerBoth(gametest::PortalServers& p, const CannedAnswer& a) {
  p.score.Answer(a);
  p.client.Answer(a);
}

const Failure kFailures[] = {
    {"UnknownStatusText",
     [](gametest::PortalServers& p, Overrides&) {
       auto respond = [](const ReceivedRequest& r) {
         const std::string op = Operation(r);
         return CannedAnswer{200, op == "GetClientContactInfo"
                                      ? gametest::ContactAnswer("MAYBE", 815)
                                      : gametest::RowsAnswer(op, {}, "MAYBE")};
       };
       p.score.Respond(respond);
       p.client.Respond(respond);
     }},
    {"SoapFault",
     [](gametest::PortalServers& p, Overrides&) {
       AnswerBoth(p, {500, pailtap::test::SoapFaultEnvelope("The service is down")});
     }},
    {"Http500Page",
     [](gametest::PortalServers& p, Overrides&) {
       AnswerBoth(p, {500, "<html><body>Runtime Error</body></html>", "text/html"});
     }},
    {"MalformedXml",
     [](gametest::PortalServers& p, Overrides&) {
       AnswerBoth(p, {200, std::string("<s:Envelope xmlns:s=\"") + pailtap::test::kSoapEnvelopeNs +
                               "\"><s:Body><PutResultForProductAndClientResponse"});
     }},
    {"UnsatisfiedLogin",
     [](gametest::PortalServers& p, Overrides&) {
       p.score.RequireBasic("gameservice", "not-the-build-password");
       p.client.RequireBasic("clientservice", "not-the-build-password");
       AnswerBoth(p, {200, "never reached"});
     }},
    {"RefusedConnection",
     [](gametest::PortalServers&, Overrides& env) {
       const std::string closed =
           "https://127.0.0.1:" + std::to_string(pailtap::test::ClosedLoopbackPort());
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_PRODUCT_SERVICE_URL",
                                                 closed + "/service/ProductResultService.svc"));
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_CLIENT_SERVICE_URL",
                                                 closed + "/service/ClientService.svc"));
     },
     false},
    {"ServerNeverAnswers",
     [](gametest::PortalServers& p, Overrides& env) {
       // Short enough for a quick suite, long enough for a few frames while the call is out.
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_HTTP_TIMEOUT_MS", "1000"));
       p.score.Respond([](const ReceivedRequest&) { return HoldUntilTheTestEnds(); });
       p.client.Respond([](const ReceivedRequest&) { return HoldUntilTheTestEnds(); });
     },
     true, true},
    {"UntrustedCertificate",
     [](gametest::PortalServers& p, Overrides& env) {
       static pailtap::test::UnrelatedCaFile other;
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_CA_FILE", other.Path()));
       AnswerBoth(p, {200, "never reached"});
     },
     false},
};

// ---- The fixture -----------------------------------------------------------------------------

class ServiceFailureTest;

/// A place in the game that calls a service; it makes the servers fail (`t.Fail(f)`) when the
/// call that should fail is next.
struct Situation {
  const char* name;
  void (*play)(ServiceFailureTest& t, const Failure& f);
};

void PrintTo(const Situation& s, std::ostream* os) { *os << s.name; }

class ServiceFailureTest : public ::testing::TestWithParam<std::tuple<Failure, Situation>> {
 public:  // the situations are plain functions over the fixture
  static void SetUpTestSuite() { s_portal = new gametest::PortalServers(); }
  static void TearDownTestSuite() {
    ++g_releaseEpoch;
    delete s_portal;
    s_portal = nullptr;
  }

  void SetUp() override {
    portal().score.ClearRequests();
    portal().client.ClearRequests();
    run->Frame();
    SettingsStorage::_instance()->SetIsMaster(false);
  }
  void TearDown() override {
    run.reset();
    ++g_releaseEpoch;
    env.clear();
    portal().score.AcceptAnyAuthorization();
    portal().client.AcceptAnyAuthorization();
  }

  static gametest::PortalServers& portal() { return *s_portal; }
  /// From now on the services fail as `f` says.
  void Fail(const Failure& f) { f.arrange(portal(), env); }

  engine::SceneObject* At(const std::string& path) const { return run->Path("Canvas/" + path); }
  bool Shown(const std::string& path) const {
    engine::SceneObject* o = At(path);
    return o && o->IsActiveInTree();
  }
  std::string TextAt(const std::string& path) const {
    engine::SceneObject* o = At(path);
    auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  void Press(const std::string& path) {
    ASSERT_TRUE(Shown(path)) << path;
    ASSERT_TRUE(run->Press(At(path))) << path;
  }
  static std::vector<std::string> Popups() {
    std::vector<std::string> texts;
    for (const auto& p : engine::MessagePopup::Pending()) {
      EXPECT_EQ(p.button, "Ok");
      texts.push_back(p.title + ": " + p.text);
    }
    return texts;
  }
  static size_t Requests() {
    return portal().score.Requests().size() + portal().client.Requests().size();
  }
  // Frames, with a little real time between them, until `done` (about ten seconds at most).
  template <class Pred>
  bool FramesUntil(Pred done) {
    for (int i = 0; i < 1000; ++i) {
      run->Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // For a hanging server: once the request has arrived and while it is still out, frames go on
  // and `alive` (what the player can do meanwhile) holds. Returns whether that moment was seen.
  template <class Pending, class Alive>
  bool FramesGoOnWhileTheCallIsOut(Pending stillPending, Alive alive) {
    if (!FramesUntil([&] { return Requests() > 0 || !stillPending(); })) return false;
    const int64_t before = run->runtime().frameCount();
    alive([&] { run->Frame(3); });
    EXPECT_GE(run->runtime().frameCount(), before + 3);
    return stillPending() && engine::BackgroundWork::Running() > 0;
  }

  inline static gametest::PortalServers* s_portal = nullptr;
  gametest::GameEnvironment gameEnv;
  Overrides env;
  std::unique_ptr<gametest::SceneRun> run = std::make_unique<gametest::SceneRun>();
};

// ---- The places the game calls a service -------------------------------------------------------

// A connected player finishes a game of 25.5 s; its upload fails.
void UploadAtTheEndOfAGame(ServiceFailureTest& t, const Failure& f) {
  SettingsStorage* settings = SettingsStorage::_instance();
  settings->SetIsServer(1);
  settings->SetCidE("815");
  t.Fail(f);
  gametest::PlayTimedGame(*t.run, 25.5);
  const std::string kUploadFailed = "Pailtap: Error sending result to server.";
  if (f.hangs) {
    // The camera glides back while the result is still on its way.
    EXPECT_TRUE(t.FramesGoOnWhileTheCallIsOut(
        [&] { return t.Popups().empty(); },
        [&](auto frames) {
          const float before = t.run->camera().halfHeight;
          frames();
          EXPECT_TRUE(t.run->camera().halfHeight != before || !t.run->gm().ZoomingToMain())
              << "the glide back stood still";
        }))
        << "the call was never seen out";
  }
  gametest::GlideBack(*t.run);
  ASSERT_TRUE(t.FramesUntil([&] { return !t.Popups().empty(); }));
  t.run->Frame(3);
  EXPECT_EQ(t.Popups(), std::vector<std::string>{kUploadFailed});
  EXPECT_EQ(t.Requests() > 0, f.reachesServer);

  // The game is recorded on the device whatever became of the upload.
  EXPECT_TRUE(t.Shown("GameEndRecordPanel"));
  EXPECT_EQ(t.TextAt("GameEndRecordPanel/Card/TimeText"), "25.5 s");
  EXPECT_EQ(t.TextAt("GameEndRecordPanel/Card/ScoreText"), "974.5");
  EXPECT_EQ(EncryptedPrefs::GetFloat("HighScore1score"), 974.5f);
  EXPECT_EQ(EncryptedPrefs::GetString("HighScore1name"), "Milkmaid");
  EXPECT_EQ(EncryptedPrefs::GetFloat("LastScore"), 974.5f);
  EXPECT_EQ(EncryptedPrefs::GetString("LastTime"), "Last time:\n25.5 s");
  EXPECT_EQ(t.TextAt("LastTimeText"), "Last time:\n25.5 s");
  // A failed upload does not cost the player the account.
  EXPECT_EQ(settings->IsServer(), 1);
  EXPECT_EQ(EncryptedPrefs::GetString("CidE"), "815");

  // The dialog goes with a click and the next game can start.
  engine::MessagePopup::DismissTop();
  t.Press("GameEndRecordPanel/Card/ButtonPlayAgain");
  EXPECT_TRUE(t.run->gm().GameIsPrepared());
}

void StoreLocalTable() {
  const std::pair<float, const char*> rows[] = {{981.25f, "Milkmaid"}, {976.5f, "Daisy"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string key = "HighScore" + std::to_string(i + 1);
    EncryptedPrefs::SetString(key + "name", rows[i].second);
    EncryptedPrefs::SetFloat(key + "score", rows[i].first);
    EncryptedPrefs::SetString(key + "cid", "device");
  }
}

// A connected player opens the high scores; the portal's first page fails.
void HighScoresPortalPage(ServiceFailureTest& t, const Failure& f) {
  StoreLocalTable();
  SettingsStorage::_instance()->SetIsServer(1);
  SettingsStorage::_instance()->SetCidE("815");
  t.Fail(f);
  t.Press("ButtonHighScores");
  const std::string rows = "HighScoresPanel/HighscoreEntryContainer/";
  auto fetching = [&] { return t.Shown("HighScoresPanel/Card/ProgressPage"); };
  if (f.hangs) {
    EXPECT_TRUE(fetching());  // a quick failure may be over within the press's frames
    // The player may leave the waiting page for the local tab; the late failure must not undo it.
    EXPECT_TRUE(t.FramesGoOnWhileTheCallIsOut(fetching, [&](auto frames) {
      frames();
      EXPECT_EQ(t.TextAt("HighScoresPanel/Card/RangeText"), "(1-10)");
      EXPECT_EQ(t.At(rows + "HighscoreEntry1"), nullptr);
    })) << "the call was never seen out";
    t.Press("HighScoresPanel/Card/TabLocal");
    EXPECT_FALSE(fetching());
    EXPECT_EQ(t.TextAt(rows + "HighscoreEntry1/NameText"), "Milkmaid");
    ASSERT_TRUE(t.FramesUntil([] { return engine::BackgroundWork::Running() == 0; }));
    t.run->Frame(3);
    EXPECT_EQ(t.TextAt(rows + "HighscoreEntry1/NameText"), "Milkmaid");
    EXPECT_EQ(t.TextAt(rows + "HighscoreEntry2/NameText"), "Daisy");
    EXPECT_TRUE(t.Popups().empty());
    return;
  }
  ASSERT_TRUE(t.FramesUntil([&] { return !fetching(); }));
  t.run->Frame(3);
  // An empty page, told by nothing else.
  EXPECT_TRUE(t.Popups().empty());
  EXPECT_EQ(t.Requests() > 0, f.reachesServer);
  EXPECT_EQ(t.TextAt("HighScoresPanel/Card/RangeText"), "(1-10)");
  EXPECT_EQ(t.At(rows + "HighscoreEntry1"), nullptr);
  EXPECT_FALSE(t.Shown("HighScoresPanel/Card/NextPageButton"));
  EXPECT_FALSE(t.Shown("HighScoresPanel/Card/PreviousPageButton"));
  EXPECT_FALSE(t.Shown("HighScoresPanel/Card/FirstPageButton"));
  EXPECT_FALSE(EncryptedPrefs::HasKey("HighScoreServer1score")) << "no cached server row";
  // The local table is untouched and one press away.
  t.Press("HighScoresPanel/Card/TabLocal");
  EXPECT_EQ(t.TextAt(rows + "HighscoreEntry1/PosText"), "1ST");
  EXPECT_EQ(t.TextAt(rows + "HighscoreEntry2/NameText"), "Daisy");
  EXPECT_EQ(SettingsStorage::_instance()->IsServer(), 1);
}

// A connected player has the portal's first page; the next page fails. The first page's rows go
// and the paging buttons are those of the second page.
void HighScoresNextPage(ServiceFailureTest& t, const Failure& f) {
  SettingsStorage::_instance()->SetIsServer(1);
  std::vector<gametest::ServerRow> first;
  for (int rank = 1; rank <= 10; ++rank)
    first.push_back({rank, "Player" + std::to_string(rank), std::to_string(990 - rank), "700"});
  t.portal().score.Answer({200, gametest::RowsAnswer("GetPagedResultsForProduct", first)});
  t.Press("ButtonHighScores");
  const std::string rows = "HighScoresPanel/HighscoreEntryContainer/";
  auto fetching = [&] { return t.Shown("HighScoresPanel/Card/ProgressPage"); };
  ASSERT_TRUE(t.FramesUntil([&] { return !fetching(); }));
  ASSERT_EQ(t.TextAt(rows + "HighscoreEntry10/NameText"), "Player10");
  t.portal().score.ClearRequests();

  t.Fail(f);
  t.Press("HighScoresPanel/Card/NextPageButton");
  EXPECT_EQ(t.At(rows + "HighscoreEntry1"), nullptr) << "the first page's rows went at once";
  if (f.hangs) {
    EXPECT_TRUE(fetching());  // a quick failure may be over within the press's frames
    EXPECT_TRUE(t.FramesGoOnWhileTheCallIsOut(fetching, [&](auto frames) { frames(); }))
        << "the call was never seen out";
  }
  ASSERT_TRUE(t.FramesUntil([&] { return !fetching(); }));
  t.run->Frame(3);
  EXPECT_TRUE(t.Popups().empty());
  EXPECT_EQ(t.Requests() > 0, f.reachesServer);
  EXPECT_EQ(t.TextAt("HighScoresPanel/Card/RangeText"), "(11-20)");
  EXPECT_EQ(t.At(rows + "HighscoreEntry1"), nullptr);
  EXPECT_FALSE(t.Shown("HighScoresPanel/Card/NextPageButton"));
  EXPECT_TRUE(t.Shown("HighScoresPanel/Card/PreviousPageButton"));
  EXPECT_FALSE(t.Shown("HighScoresPanel/Card/FirstPageButton"));
}

// A player connects the portal account in the settings; the check fails.
void SettingsAccountConnection(ServiceFailureTest& t, const Failure& f) {
  SettingsStorage* settings = SettingsStorage::_instance();
  settings->SetNickName(std::string("Milkmaid"));
  const std::string cid = settings->Cid();
  t.Fail(f);
  t.Press("ButtonSettings");
  t.Press("SettingsPanel/Card/TabAccount");
  auto* table = t.run->Find<game::SettingsTable>();
  table->_appKestroneUserInputField->SetText("mia");
  table->_appKestronePasswordInputField->SetText("secret");
  t.Press("SettingsPanel/Card/ConnectButton");
  auto checking = [&] { return t.Shown("SettingsPanel/Card/ProgressPage"); };
  if (f.hangs) {
    // Only a call that cannot end yet pins the progress page; a quick refusal may already have
    // taken it down within the press's two frames.
    EXPECT_TRUE(checking());
    // The progress page takes the presses meant for the card: no second attempt starts.
    EXPECT_TRUE(t.FramesGoOnWhileTheCallIsOut(checking, [&](auto frames) {
      t.run->Press(t.At("SettingsPanel/Card/ConnectButton"));  // two frames
      frames();
      EXPECT_EQ(t.Requests(), 1u);
    })) << "the call was never seen out";
  }
  ASSERT_TRUE(t.FramesUntil([&] { return !t.Popups().empty(); }));
  t.run->Frame(3);
  EXPECT_EQ(t.Popups(),
            std::vector<std::string>{std::string("Pailtap: ") + game::SettingsTable::kUnreachable});
  EXPECT_FALSE(checking());
  EXPECT_EQ(t.Requests() > 0, f.reachesServer);
  // Still not connected, nothing stored, and the player may try again.
  EXPECT_EQ(EncryptedPrefs::GetString("isServer"), "0");
  EXPECT_EQ(EncryptedPrefs::GetString("CidE"), cid);
  EXPECT_EQ(settings->NickName(), "Milkmaid");
  EXPECT_TRUE(t.Shown("SettingsPanel/Card/AccountText"));
  EXPECT_FALSE(t.Shown("SettingsPanel/Card/ConnectedText"));
  EXPECT_TRUE(t.Shown("SettingsPanel/Card/ConnectButton"));
  EXPECT_TRUE(t.Shown("SettingsPanel/Card/UserInput"));
}

const Situation kSituations[] = {
    {"UploadAtTheEndOfAGame", &UploadAtTheEndOfAGame},
    {"HighScoresPortalPage", &HighScoresPortalPage},
    {"HighScoresNextPage", &HighScoresNextPage},
    {"SettingsAccountConnection", &SettingsAccountConnection},
};

TEST_P(ServiceFailureTest, ThePlayerSeesThatPlacesMessageAndNothingStoredIsLost) {
  const auto& [failure, situation] = GetParam();
  situation.play(*this, failure);
}

INSTANTIATE_TEST_SUITE_P(EveryFailureEverywhere, ServiceFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kFailures),
                                            ::testing::ValuesIn(kSituations)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) + "_" +
                                  std::get<0>(info.param).name;
                         });

}  // namespace
