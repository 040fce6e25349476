// The settings panel in the game scene, driven through its controls: the nickname, the account
// connection against a loopback client service with each of its answers, disconnecting, the
// master edition, and the portal page opened in the browser.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/Dispatcher.h"
#include "engine/Popup.h"
#include "game/HighscoreTable.h"
#include "game/SettingsTable.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "tests/game/support/PortalServers.h"
#include "tests/game/support/TimedGame.h"

using game::EncryptedPrefs;
using game::SettingsStorage;
using game::SettingsTable;
using gametest::SceneRun;

namespace {

// Each test gets its own environment, loopback services and running scene, and works the panel
// through the same clicks and typing a player would use. Control names are relative to the
// settings card.
class SettingsTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This frame has to come first: the controller's start-up runs in it and would overwrite an
    // edition set earlier.
    run.Frame();
    // The controller's start-up copies its edition into the store; the normal edition here.
    Settings().SetIsMaster(false);
  }

  engine::SceneObject* Control(const std::string& name) {
    return run.Path("Canvas/SettingsPanel/Card/" + name);
  }
  // The control must exist, as the lookup is not checked for null here. A control counts as shown
  // only if its parents are active too, so a closed panel hides them all.
  bool Shown(const std::string& name) { return Control(name)->IsActiveInTree(); }
  // A failed ASSERT leaves only this helper and the calling test runs on, so the name is added to
  // the message to tell which press failed.
  void Press(const std::string& name) {
    engine::SceneObject* c = Control(name);
    ASSERT_NE(c, nullptr) << name;
    ASSERT_TRUE(c->IsActiveInTree()) << name;
    ASSERT_TRUE(run.Press(c)) << name;
  }
  // Clicks the field to focus it, then types as the keyboard would. The text goes after what the
  // field already holds, so callers empty it first where an earlier value may remain.
  void Type(const std::string& field, const std::string& text) {
    Press(field);
    engine::InputField* focused = engine::InputField::Focused();
    ASSERT_EQ(focused, Control(field)->GetComponent<engine::InputField>());
    focused->AppendTyped(text);
    run.Frame();
  }
  void OpenPanel() {
    ASSERT_TRUE(run.Press(run.Path("Canvas/ButtonSettings")));
    ASSERT_TRUE(run.Object("SettingsPanel")->IsActiveSelf());
  }
  // Nothing is dismissed here: a test that goes on to another round must clear the popups itself,
  // or the old messages are counted again.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& p : engine::MessagePopup::Pending()) {
      EXPECT_EQ(p.title, "Pailtap");
      EXPECT_EQ(p.button, "Ok");
      texts.push_back(p.text);
    }
    return texts;
  }
  // Frames until the account check has come back (or five seconds pass).
  bool AwaitAnswer() {
    for (int i = 0; i < 500; ++i) {
      run.Frame();
      // If no call was started, the progress page is not up and this returns true after the first
      // frame.
      if (!Shown("ProgressPage")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The edition matters only when connected: the master edition then shows the connected text but
  // no disconnect button.
  void ExpectAccountPage(bool connected, bool master = false) {
    EXPECT_TRUE(Shown("BackgroundAppKestroneON"));
    EXPECT_FALSE(Shown("NicknameInput"));
    EXPECT_FALSE(Shown("SaveButton"));
    EXPECT_EQ(Shown("AccountText"), !connected);
    EXPECT_EQ(Shown("ConnectedText"), connected);
    EXPECT_EQ(Shown("UserInput"), !connected);
    EXPECT_EQ(Shown("PasswordInput"), !connected);
    EXPECT_EQ(Shown("ConnectButton"), !connected);
    EXPECT_EQ(Shown("DisconnectButton"), connected && !master);
    EXPECT_TRUE(Shown("VisitButton"));
  }
  SettingsStorage& Settings() { return *SettingsStorage::_instance(); }

  gametest::GameEnvironment env;
  gametest::PortalServers portal;
  SceneRun run;
};

TEST_F(SettingsTableTest, OpensOnThePlayerPageWithTheStoredNicknameAndSavesANewOne) {
  OpenPanel();
  EXPECT_EQ(Control("NicknameInput")->GetComponent<engine::InputField>()->text(), "Milkmaid");
  EXPECT_TRUE(Shown("BackgroundLocalON"));
  EXPECT_TRUE(Shown("BackgroundAppKestroneOFF"));
  EXPECT_TRUE(Shown("SaveButton"));
  EXPECT_FALSE(Shown("UserInput"));
  EXPECT_FALSE(Shown("ConnectButton"));
  // Looks at the text component itself, not at whether its object is active.
  EXPECT_FALSE(Control("AccountText")->GetComponent<engine::Text>()->IsEnabled());

  for (const char* typed : {"Daisy", ""}) {
    SCOPED_TRACE(typed);
    Control("NicknameInput")->GetComponent<engine::InputField>()->SetText("");
    // An empty nickname needs no typing: the field was just cleared, and saving it must store the
    // empty string.
    if (*typed) Type("NicknameInput", typed);
    Press("SaveButton");
    EXPECT_EQ(Settings().NickName(), typed);
    EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), typed);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Data saved."});
    engine::MessagePopup::Clear();
  }
}

TEST_F(SettingsTableTest, TheAccountAnswersDecideWhatIsStoredAndSaid) {
  struct Case {
    const char* name;
    pailtap::test::CannedAnswer answer;
    const char* user;
    const char* password;
    std::vector<std::string> messages;
    bool connected;
    // Whether a request should reach the client service; an empty user or password is refused
    // before one is sent.
    bool asked;
  } cases[] = {
      {"EmptyPassword", {}, "mia", "", {"User and password must be filled."}, false, false},
      {"EmptyUser", {}, "", "secret", {"User and password must be filled."}, false, false},
      {"Err",
       {200, gametest::ContactAnswer("ERR", std::nullopt)},
       "mia",
       "secret",
       {"Connect error."},
       false,
       true},
      {"LoginFailed",
       {200, gametest::ContactAnswer("LOGIN_FAILED", std::nullopt, "Wrong user or password.")},
       "mia",
       "wrong",
       {"Wrong user or password."},
       false,
       true},
      {"Unreachable", {500, "down"}, "mia", "secret", {SettingsTable::kUnreachable}, false, true},
      {"Ok",
       {200, gametest::ContactAnswer("OK", 815)},
       "mia",
       "secret",
       {"Connected successfully."},
       true,
       true},
  };
  // Taken before any connection, since a failed attempt must leave this identity in place.
  const std::string device = Settings().Cid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded requests are counted per case, so those of the previous case have to go.
    portal.client.ClearRequests();
    portal.client.Answer(c.answer);
    OpenPanel();
    Press("TabAccount");
    ExpectAccountPage(false);
    EXPECT_EQ(Control("PasswordInput")->GetComponent<engine::InputField>()->text(), "")
        << "a closed panel keeps no password";
    // Unlike the password, the user name may still be there from the previous case, and typing
    // would add to it.
    Control("UserInput")->GetComponent<engine::InputField>()->SetText("");
    if (*c.user) Type("UserInput", c.user);
    if (*c.password) Type("PasswordInput", c.password);
    // The field shows one asterisk per character: "secret" appears as six, an empty password as
    // nothing.
    EXPECT_EQ(Control("PasswordInput")->GetComponent<engine::InputField>()->DisplayText(),
              std::string(std::strlen(c.password), '*'));
    Press("ConnectButton");
    if (c.asked) {
      EXPECT_TRUE(Shown("ProgressPage"));
    }
    ASSERT_TRUE(AwaitAnswer());
    // Lets remaining background work end and gives it one more frame, so that a late second
    // message would show up in the comparison below.
    engine::BackgroundWork::WaitAll(std::chrono::seconds(5));
    run.Frame();
    EXPECT_EQ(Messages(), c.messages);
    const auto requests = portal.client.Requests();
    EXPECT_EQ(requests.size(), c.asked ? 1u : 0u);
    for (const auto& r : requests) {
      EXPECT_EQ(gametest::ElementText(r.body, "UserName"), c.user);
      // An empty password would be found in any body, but the cases with one send no request and
      // never get here.
      EXPECT_EQ(r.body.find(c.password), std::string::npos) << "the password never goes out";
    }
    EXPECT_EQ(Settings().IsServer(), c.connected ? 1 : 0);
    // Only the OK case, which comes last, replaces the device identity with 815; the earlier cases
    // rely on starting disconnected.
    EXPECT_EQ(Settings().CidE(), c.connected ? "815" : device);
    EXPECT_EQ(EncryptedPrefs::GetString("CidE"), c.connected ? "815" : device);
    ExpectAccountPage(c.connected);
    engine::MessagePopup::Clear();
    Press("Close");
    EXPECT_FALSE(run.Object("SettingsPanel")->IsActiveSelf());
  }

  // Connected, the high-score panel opens on its portal tab.
  portal.score.Answer({200, gametest::RowsAnswer("GetPagedResultsForProduct", {})});
  ASSERT_TRUE(run.Press(run.Path("Canvas/ButtonHighScores")));
  EXPECT_FALSE(run.Find<game::HighscoreTable>()->ShowLocal());
  EXPECT_TRUE(run.Path("Canvas/HighScoresPanel/Card/BackgroundAppKestroneON")->IsActiveSelf());
}

TEST_F(SettingsTableTest, AnAnswerWithoutAClientNumberStoresZero) {
  portal.client.Answer({200, gametest::ContactAnswer("OK", std::nullopt)});
  OpenPanel();
  Press("TabAccount");
  Type("UserInput", "mia");
  Type("PasswordInput", "secret");
  Press("ConnectButton");
  ASSERT_TRUE(AwaitAnswer());
  // The connection still counts, and the identity becomes "0" instead of staying the device's own.
  EXPECT_EQ(Settings().CidE(), "0");
  EXPECT_EQ(Settings().IsServer(), 1);
}

TEST_F(SettingsTableTest, DisconnectingGoesBackToTheDeviceIdentity) {
  // Connected directly through the store, so no service call is needed.
  Settings().SetIsServer(1);
  Settings().SetCidE("815");
  OpenPanel();
  Press("TabAccount");
  ExpectAccountPage(true);
  Press("DisconnectButton");
  EXPECT_EQ(Settings().IsServer(), 0);
  EXPECT_EQ(Settings().CidE(), Settings().Cid());
  EXPECT_EQ(EncryptedPrefs::GetString("CidE"), Settings().Cid());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Account disconnected."});
  ExpectAccountPage(false);
  // The player dismisses the message; reopening starts on the player page again.
  engine::MessagePopup::DismissTop();
  Press("Close");
  OpenPanel();
  EXPECT_TRUE(Shown("NicknameInput"));
  EXPECT_FALSE(Shown("UserInput"));
}

TEST_F(SettingsTableTest, TheMasterEditionOffersNoLogOut) {
  // Overrides the normal edition chosen in SetUp, and does so before the panel opens.
  Settings().SetIsMaster(true);
  Settings().SetIsServer(1);
  OpenPanel();
  Press("TabAccount");
  ExpectAccountPage(true, true);
}

TEST_F(SettingsTableTest, VisitOpensThePortalPageInTheBrowser) {
  pailtap::test::TempDir bin{"opener"};
  const auto record = bin / "opened.txt";
  {
    std::ofstream opener(bin / "xdg-open");
    // A small script takes the place of the system's opener and writes its first argument, the
    // address, to the record file. The enclosing block closes the script before it is run.
    opener << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << "'\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // The script's folder goes in front so it is found before a real opener; the rest of the path
  // stays for other programs. PATH must already be set.
  pailtap::test::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
  pailtap::test::ScopedEnv portalUrl("PAILTAP_PORTAL_URL", "https://portal.test/pailtap");
  OpenPanel();
  Press("TabAccount");
  Press("VisitButton");
  std::string opened;
  // The opener may write its record a little later, so the file is read again every 10 ms, for
  // about three seconds at most. A file that is missing or still empty leaves the string empty and
  // the loop goes on.
  for (int i = 0; i < 300 && opened.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::getline(in, opened);
  }
  EXPECT_EQ(opened, "https://portal.test/pailtap");
}

}  // namespace
