// The game against our own server, both as the built programs: a `pailtap-portal` child on a free
// loopback port with a fresh data folder, a certificate made for the test and an account added
// through its command line; the game headless, driven by input scripts, trusting that
// certificate through PAILTAP_CA_FILE. A wrong password, the connection of two accounts in turn
// with a round each, the results on the server and the server tab of the high-score panel; and
// the configuration entry that cannot reach the portal.
//
// The game's frames run on a fixed clock as fast as the machine allows while the network runs in
// real time, so each run of the game is one step whose outcome the test checks before the next
// (the data folder carries the game from one run to the next, as a player's device would), and
// a script leaves the answer of a call many frames to arrive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "game/SettingsTable.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SelfSignedCertificate.h"
#include "tests/support/ShellText.h"
#include "tests/support/TempDir.h"

namespace {

using pailtap::test::ReadWholeFile;
using pailtap::test::ShellQuote;

namespace ws = BaseService::WebServices;
using pailtap::test::ScopedEnv;

const std::string kBinDir = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/";
const std::string kScorePassword = "7301-5518-2264";
const std::string kClientPassword = "9042-6637-1185";
// The server's answer to a wrong password, shown to the player as it comes.
const std::string kLoginFailed = "Wrong user name or password.";

// Every line of `log` that starts with `prefix`, without it.
std::vector<std::string> LinesAfter(const std::string& log, const std::string& prefix) {
  std::vector<std::string> r;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) r.push_back(line.substr(prefix.size()));
  return r;
}

// The built server as a child process, stopped with SIGTERM when the object goes.
class PortalChild {
 public:
  PortalChild(const std::filesystem::path& dataDir, const std::string& cert, const std::string& key)
      : m_portFile((dataDir / "port").string()), m_log((dataDir / "serve.log").string()) {
    const std::string binary = kBinDir + "pailtap-portal";
    const std::string data = dataDir.string();
    m_pid = fork();
    if (m_pid == 0) {
      const int out = open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(binary.c_str(), "pailtap-portal", "--data-dir", data.c_str(), "serve", "--cert",
            cert.c_str(), "--key", key.c_str(), "--port", "0", "--port-file", m_portFile.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 1000 && m_port == 0; ++i) {
      std::ifstream in(m_portFile);
      if (!(in >> m_port)) m_port = 0;
      if (m_port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~PortalChild() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  PortalChild(const PortalChild&) = delete;
  PortalChild& operator=(const PortalChild&) = delete;

  int Port() const { return m_port; }
  std::string Url(const std::string& path) const {
    return "https://localhost:" + std::to_string(m_port) + path;
  }
  std::string Log() const { return ReadWholeFile(m_log); }

 private:
  std::string m_portFile;
  std::string m_log;
  pid_t m_pid = -1;
  int m_port = 0;
};

class PortalGameEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kBinDir + "pailtap")) << "build the pailtap target";
    ASSERT_TRUE(std::filesystem::exists(kBinDir + "pailtap-portal"))
        << "build the pailtap-portal target";
    std::filesystem::create_directories(portalData);
    std::filesystem::create_directories(gameData);
    pailtap::test::WriteSelfSignedCertificate(cert, key);
  }

  // Runs a command line through the shell with `input` on standard input; returns its status and
  // keeps what it wrote.
  int Shell(const std::string& command, const std::string& input = "") {
    std::ofstream(dir / "in") << input;
    const std::string line = command + " < " + ShellQuote((dir / "in").string()) + " > " +
                             ShellQuote((dir / "out").string()) + " 2> " +
                             ShellQuote((dir / "err").string());
    const int raw = std::system(line.c_str());
    out = ReadWholeFile(dir / "out");
    err = ReadWholeFile(dir / "err");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // One headless run of the game in its data folder: `frames` frames of the script, the scene
  // dumped after the last one. A small screen draws fast; the layout and the scripts do not
  // depend on its size. Returns the exit status; the log is in `err`.
  int RunGame(const std::string& script, int frames, const std::string& extra = "") {
    const std::filesystem::path scriptFile = dir / "script.txt";
    std::ofstream(scriptFile) << script;
    dumpFile = (dir / "scene.json").string();
    std::filesystem::remove(dumpFile);
    return Shell(ShellQuote(kBinDir + "pailtap") +
                 " --headless --size 270x480 --scene GameScene --frames " + std::to_string(frames) +
                 " --data-dir " + ShellQuote(gameData.string()) + " --input " +
                 ShellQuote(scriptFile.string()) + " --dump-scene " + std::to_string(frames - 1) +
                 ":" + ShellQuote(dumpFile) + extra);
  }

  nlohmann::json Dump() const { return nlohmann::json::parse(ReadWholeFile(dumpFile)); }

  static std::string TextAt(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
      if (o.value("path", std::string()) == path && o.value("activeInTree", false))
        for (const auto& c : o["components"])
          if (c.value("type", std::string()) == "Text") return c.value("text", std::string());
    return "<none>";
  }

  pailtap::test::TempDir dir{"portal-e2e"};
  std::filesystem::path portalData = dir / "portal";
  std::filesystem::path gameData = dir / "game";
  std::string cert = (dir / "cert.pem").string();
  std::string key = (dir / "key.pem").string();
  std::string dumpFile;
  std::string out, err;
  // The server and the game agree on the HTTP passwords through the same settings; the cheapest
  // password hash keeps the account command and the log-in quick.
  ScopedEnv scorePassword{"PAILTAP_PRODUCT_SERVICE_PASSWORD", kScorePassword};
  ScopedEnv clientPassword{"PAILTAP_CLIENT_SERVICE_PASSWORD", kClientPassword};
  ScopedEnv hashPasses{"PAILTAP_PORTAL_HASH_PASSES", "1"};
  ScopedEnv hashMemory{"PAILTAP_PORTAL_HASH_MEMORY_KIB", "64"};
  ScopedEnv trust{"PAILTAP_CA_FILE", cert};
  // The store is the fresh SQLite file in the test's folder, whatever the caller's setting.
  ScopedEnv database{"PAILTAP_PORTAL_DATABASE", std::nullopt};
  ScopedEnv timeout{"PAILTAP_HTTP_TIMEOUT_MS", "10000"};
};

// Frames a script leaves a call to the server for its answer (seconds of real time here).
constexpr int kAnswerFrames = 600;

// The account page of the settings panel from the main screen: `user` typed into the user field
// (after three backspaces, for a name left there), `password` into the password field, Connect,
// and the message that follows dismissed. Returns the frame after.
int ConnectLines(std::ostringstream& s, int at, const std::string& user,
                 const std::string& password) {
  s << at << " press Canvas/ButtonSettings\n"
    << at + 10 << " press Canvas/SettingsPanel/Card/TabAccount\n"
    << at + 20 << " press Canvas/SettingsPanel/Card/UserInput\n";
  for (int i = 0; i < 3; ++i) s << at + 21 + i << " key backspace\n";
  s << at + 25 << " text \"" << user << "\"\n"
    << at + 30 << " press Canvas/SettingsPanel/Card/PasswordInput\n"
    << at + 32 << " text \"" << password << "\"\n"
    << at + 35 << " press Canvas/SettingsPanel/Card/ConnectButton\n"
    << at + 35 + kAnswerFrames << " key return\n"
    << at + 45 + kAnswerFrames << " press Canvas/SettingsPanel/Card/Close\n";
  return at + 55 + kAnswerFrames;
}

// A whole game from the main screen's start tap: strokes over the four udders in turn, a few more
// than the milk needs (those land on a game already over). `hold` keeps the first stroke's finger
// down that many frames longer, for a slower game. Returns the frame after the end panel is up.
int GameLines(std::ostringstream& s, int at, int hold) {
  s << at << " click world 0 6\n";
  int f = at + 150;
  const char* xs[] = {"-0.23", "0.27", "0.77", "1.27"};
  for (int stroke = 0; stroke < 180; ++stroke) {
    const std::string x = xs[stroke % 4];
    const int extra = stroke == 0 ? hold : 0;
    s << f << " down 0 world " << x << " -3.45\n"
      << f + 1 << " move 0 world " << x << " -4.7\n"
      << f + 2 << " move 0 world " << x << " -5.9\n"
      << f + 3 + extra << " up 0 world " << x << " -5.9\n";
    f += 4 + extra;
  }
  return f + 200;
}

// The pid and result of every result the game logged.
std::vector<std::pair<std::string, std::string>> SentResults(const std::string& log) {
  std::vector<std::pair<std::string, std::string>> r;
  const std::regex field("pid ([^,]+), result ([0-9.]+)");
  for (const std::string& line : LinesAfter(log, "result: ")) {
    std::smatch m;
    if (std::regex_search(line, m, field)) r.emplace_back(m[1], m[2]);
  }
  return r;
}

TEST_F(PortalGameEndToEndTest, AccountsConnectedThroughThePanelPlayAndAreRankedOnTheServerTab) {
  for (const auto& [user, password] :
       {std::pair{"ann", "hay-and-clover"}, {"bob", "oats-and-barley"}})
    ASSERT_EQ(Shell(ShellQuote(kBinDir + "pailtap-portal") + " --data-dir " +
                        ShellQuote(portalData.string()) + " account add " + user + " --email " +
                        user + "@example.org",
                    std::string(password) + "\n"),
              0)
        << err;
  PortalChild portal(portalData, cert, key);
  ASSERT_GT(portal.Port(), 0) << portal.Log();
  ScopedEnv scoreUrl{"PAILTAP_PRODUCT_SERVICE_URL",
                     portal.Url("/service/ProductResultService.svc")};
  ScopedEnv clientUrl{"PAILTAP_CLIENT_SERVICE_URL", portal.Url("/service/ClientService.svc")};

  // A wrong password: the server's refusal in the popup, and no connection. Then the right one,
  // typed again (closing the panel forgot the first).
  {
    std::ostringstream s;
    int f = ConnectLines(s, 5, "ann", "hay-and-thistle");
    f = ConnectLines(s, f, "ann", "hay-and-clover");
    ASSERT_EQ(RunGame(s.str(), f + 5), 0) << err;
    EXPECT_EQ(LinesAfter(err, "popup: "), (std::vector<std::string>{
                                              "Pailtap: " + kLoginFailed,
                                              "Pailtap: Connected successfully.",
                                          }))
        << err;
  }

  // A round as ann; the run ends with the end panel up, and quitting waits for the upload.
  std::vector<std::pair<std::string, std::string>> sent;
  {
    std::ostringstream s;
    const int f = GameLines(s, 5, 0);
    ASSERT_EQ(RunGame(s.str(), f), 0) << err;
    EXPECT_NE(TextAt(Dump(), "Canvas/GameEndRecordPanel/Card/TimeText"), "<none>")
        << "the record panel is up";
    const auto round = SentResults(err);
    ASSERT_EQ(round.size(), 1u) << err;
    sent.push_back(round[0]);
    EXPECT_EQ(LinesAfter(err, "popup: "), std::vector<std::string>{}) << err;
  }

  // Disconnected and connected as bob, who plays a slower round.
  {
    std::ostringstream s;
    s << "5 press Canvas/ButtonSettings\n15 press Canvas/SettingsPanel/Card/TabAccount\n"
         "25 press Canvas/SettingsPanel/Card/DisconnectButton\n35 key return\n"
         "45 press Canvas/SettingsPanel/Card/Close\n";
    int f = ConnectLines(s, 55, "bob", "oats-and-barley");
    f = GameLines(s, f, 90);
    ASSERT_EQ(RunGame(s.str(), f), 0) << err;
    EXPECT_EQ(LinesAfter(err, "popup: "), (std::vector<std::string>{
                                              "Pailtap: Account disconnected.",
                                              "Pailtap: Connected successfully.",
                                          }))
        << err;
    const auto round = SentResults(err);
    ASSERT_EQ(round.size(), 1u) << err;
    sent.push_back(round[0]);
  }
  ASSERT_EQ(sent[0].first, sent[1].first) << "one product";
  ASSERT_GT(std::stod(sent[0].second), std::stod(sent[1].second)) << "ann's round was faster";

  // The server holds both, asked through our own client with the game's HTTP login.
  ws::ProductResultService proxy(portal.Url("/service/ProductResultService.svc"),
                                 ws::HttpCredential{"gameservice", kScorePassword});
  ws::TopResultsForProductRequest query;
  query.Pid = sent[0].first;
  query.Top = 10;
  query.TopSpecified = true;
  const auto held = proxy.GetTopResultsForProductNotGroupped(query);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->Status, ws::EnumsServiceStatus::OK);
  ASSERT_TRUE(held->Data);
  std::vector<std::string> stored;
  for (const ws::ProductResultExport& row : *held->Data) stored.push_back(row.Result.ToString());
  EXPECT_EQ(stored, (std::vector<std::string>{sent[0].second, sent[1].second}));

  // The high-score panel's server tab ranks both, bob's row (the player's now) as "YOU".
  {
    std::ostringstream s;
    s << "5 press Canvas/ButtonHighScores\n15 press Canvas/HighScoresPanel/Card/TabServer\n";
    ASSERT_EQ(RunGame(s.str(), 15 + kAnswerFrames), 0) << err;
    const nlohmann::json scene = Dump();
    const std::string rows = "Canvas/HighScoresPanel/HighscoreEntryContainer/HighscoreEntry";
    const std::vector<std::vector<std::string>> expected = {
        {"1ST", "Milkmaid", sent[0].second},
        {"2ND", "YOU", sent[1].second},
        {"<none>", "<none>", "<none>"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      const std::string row = rows + std::to_string(i + 1) + "/";
      EXPECT_EQ(
          (std::vector<std::string>{TextAt(scene, row + "PosText"), TextAt(scene, row + "NameText"),
                                    TextAt(scene, row + "ScoreText")}),
          expected[i]);
    }
  }
}

// A configuration entry that names the server turns HTTP authentication off, and the portal
// refuses a call without it: the account cannot connect that way (the README says to use the
// environment's endpoints instead).
TEST_F(PortalGameEndToEndTest, AServicesEntryNamingThePortalIsRefusedForWantOfItsLogin) {
  ASSERT_EQ(Shell(ShellQuote(kBinDir + "pailtap-portal") + " --data-dir " +
                      ShellQuote(portalData.string()) + " account add ann",
                  "hay-and-clover\n"),
            0)
      << err;
  PortalChild portal(portalData, cert, key);
  ASSERT_GT(portal.Port(), 0) << portal.Log();
  const std::string config = (dir / "AppConfig.xml").string();
  std::ofstream(config) << "<AppConfig><GameInfo><Pid>pid-e2e</Pid><Nickname>Milkmaid</Nickname>"
                           "<MaxHighScores>10</MaxHighScores></GameInfo><Services>"
                           "<Service name=\"ClientService\" url=\""
                        << portal.Url("/service/ClientService.svc")
                        << "\" user=\"clientservice\" password=\"" << kClientPassword
                        << "\"/></Services></AppConfig>";
  std::ostringstream s;
  const int f = ConnectLines(s, 5, "ann", "hay-and-clover");
  ASSERT_EQ(RunGame(s.str(), f + 5, " --config " + ShellQuote(config)), 0) << err;
  EXPECT_EQ(LinesAfter(err, "popup: "),
            std::vector<std::string>{std::string("Pailtap: ") + game::SettingsTable::kUnreachable})
      << err;
}

}  // namespace
