// The whole game killed at a chosen frame and started again on the same data folder: what the
// player had done before the kill must be there after it. A headless `pailtap` child plays an
// input script; its screenshot (or scene dump) of the chosen frame tells the test that the frame
// has run, and the test then kills it with SIGKILL (no exit handlers, no destructors).
//
// A finished game is recorded in the frame whose stroke passes 100 %, before that frame is drawn:
// the local top-5 rows and the last result go to the store in one write. A kill from then on keeps
// the game; a kill before that write completes loses the game whole, the player never having seen
// "100%". No kill may leave anything in between (a row lost or doubled by the table's shift, a last
// time that is not the table's newest game). PAILTAP_GAME_KILL_ROUNDS adds that many kills at
// random moments around the write (a long run by hand; 0 by default), drawn from
// PAILTAP_GAME_KILL_SEED when set. Only a real process can be killed this way, so every kill costs
// a game run to its end frame, a restart and a tool run (well under a second each): the fourteen
// kills around the end take ten to twenty seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kGame = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap";
const std::string kTool = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-tool";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `program` with `args`, output to `log`; `dataDir` is the data folder of game and tool.
pid_t Start(const std::string& program, std::vector<std::string> args, const fs::path& dataDir,
            const fs::path& log) {
  args.insert(args.begin(), program);
  std::vector<std::string> env = {"PAILTAP_DATA_DIR=" + dataDir.string(), "PAILTAP_LOCALE=en-US",
                                  "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                  "PATH=/usr/bin:/bin"};
  // The sanitizer builds' settings (suppressions among them) hold for the children too.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& v : env) envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// One whole round at 60 frames a second: the start tap, then from frame 150 (the camera has glided
// in by then) one stroke every two frames, each from an udder's top to below its lower limit, the
// udders in turn. The 156th stroke passes 100 % as its finger lifts.
constexpr int kFirstStrokeFrame = 150;
constexpr int kStrokes = 156;
constexpr int kEndFrame = kFirstStrokeFrame + 2 * (kStrokes - 1) + 1;
// The first frame that shows the end panel: the camera has glided back.
constexpr int kPanelFrame = 526;
const std::string kSize = "135x240";  // small: the kill runs draw every frame

std::string WholeRound() {
  const char* xs[] = {"-0.23", "0.27", "0.77", "1.27"};
  std::ostringstream script;
  script << "2 click world 0 6\n";
  for (int i = 0; i < kStrokes; ++i) {
    const int frame = kFirstStrokeFrame + 2 * i;
    script << frame << " down 0 world " << xs[i % 4] << " -3.3\n"
           << frame + 1 << " up 0 world " << xs[i % 4] << " -5.6\n";
  }
  return script.str();
}

// A full local table from earlier games, and the last of them. The round scores about 994.8, so
// it goes in as row 3: rows 3 and 4 move down and row 5 drops out, the write that a kill part-way
// would tear.
struct SeedRow {
  const char* name;
  const char* score;
  const char* cid;
};
constexpr SeedRow kSeedRows[] = {{"Ann", "999", "cid-ann"},
                                 {"Ben", "996.5", "cid-ben"},
                                 {"Cy", "990.01", "cid-cy"},
                                 {"Dee", "985", "cid-dee"},
                                 {"Eve", "980", "cid-eve"}};
const std::vector<std::pair<std::string, std::string>> kSeedLast = {
    {"LastScore", "990.01"},
    {"LastScoreTable", "990.01"},
    {"LastTimeTable", "9.99 s"},
    {"LastTime", "Last time:\n9.99 s"}};

using Entries = std::map<std::string, std::string>;

// The entries a finished game writes: the five local rows and the last result.
bool IsResultKey(const std::string& key) {
  for (int i = 1; i <= 5; ++i)
    for (const char* field : {"name", "score", "cid"})
      if (key == "HighScore" + std::to_string(i) + field) return true;
  return key.rfind("Last", 0) == 0;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::string At(const Entries& e, const std::string& key) {
  const auto it = e.find(key);
  return it == e.end() ? "<absent>" : it->second;
}

std::string Describe(const Entries& e) {
  std::string out;
  for (const auto& [k, v] : e) out.append("  ").append(k).append(" = ").append(v).append("\n");
  return out;
}

// The text of the Text component of the object at `path` in a scene dump; "?" when there is none.
std::string TextOf(const fs::path& dump, const std::string& path) {
  const nlohmann::json scene = nlohmann::json::parse(ReadFile(dump), nullptr, false);
  if (scene.is_discarded()) return "?";
  for (const auto& object : scene.value("objects", nlohmann::json::array()))
    if (object.value("path", "") == path)
      for (const auto& component : object.value("components", nlohmann::json::array()))
        if (component.value("type", "") == "Text") return component.value("text", "?");
  return "?";
}

bool ActiveIn(const fs::path& dump, const std::string& path) {
  const nlohmann::json scene = nlohmann::json::parse(ReadFile(dump), nullptr, false);
  if (scene.is_discarded()) return false;
  for (const auto& object : scene.value("objects", nlohmann::json::array()))
    if (object.value("path", "") == path) return object.value("activeInTree", false);
  return false;
}

// Runs `program` to its end; true when it exited with 0.
bool RunToEnd(const std::string& program, const std::vector<std::string>& args,
              const fs::path& data, const fs::path& log) {
  const pid_t child = Start(program, args, data, log);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The result entries as the developer tool reads them from `data`; nullopt when it cannot.
std::optional<Entries> StoredResult(const fs::path& data, const fs::path& out) {
  fs::remove(out);
  if (!RunToEnd(kTool, {"prefs", "dump"}, data, out)) return std::nullopt;
  Entries entries;
  std::istringstream lines(ReadFile(out));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string key = Unescape(line.substr(0, tab));
    if (IsResultKey(key)) entries[key] = Unescape(line.substr(tab + 1));
  }
  return entries;
}

long FileSize(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Where a kill lands. After a frame: once that frame has been drawn. Around the end: counted from
// the moment frame kEndFrame - 1 has been drawn, either once the store's write-ahead log has grown
// by `walBytes` (the result's write has reached the file that far) or after `delayMicros` (inside
// the end frame's own work); whichever is asked, at the latest once the end frame has been drawn.
struct KillMoment {
  std::string what;
  int afterFrame = -1;
  long walBytes = -1;
  int delayMicros = -1;
};

std::string Name(const KillMoment& m) {
  if (m.afterFrame >= 0) return m.what + " (after frame " + std::to_string(m.afterFrame) + ")";
  if (m.walBytes >= 0) return m.what + " (log grown by " + std::to_string(m.walBytes) + " bytes)";
  return m.what + " (" + std::to_string(m.delayMicros) + " us into the end frame)";
}

// The seeded data folder and the same round played to its end panel without a kill, made once for
// every test of the suite.
struct FinishedRound {
  std::unique_ptr<pailtap::test::TempDir> root;
  fs::path seeded;      // first-run defaults, the seed rows and the seed last result
  Entries seed;         // its result entries
  Entries finished;     // the result entries once the round has ended
  fs::path finishedAt;  // the folder of the uninterrupted round, with its scene dumps
  std::string problem;  // why the above could not be made
};

FinishedRound MakeFinishedRound() {
  FinishedRound r;
  r.root = std::make_unique<pailtap::test::TempDir>("game-kill-round");
  const fs::path& root = r.root->path();
  r.seeded = root / "seeded";
  std::ofstream(root / "round.txt") << WholeRound();
  if (!RunToEnd(kGame,
                {"--headless", "--scene", "GameScene", "--size", kSize, "--frames", "3",
                 "--data-dir", r.seeded.string()},
                r.seeded, root / "seed.log")) {
    r.problem = "the first run failed: " + ReadFile(root / "seed.log");
    return r;
  }
  std::vector<std::pair<std::string, std::string>> seed = kSeedLast;
  for (int i = 0; i < 5; ++i) {
    const std::string row = "HighScore" + std::to_string(i + 1);
    seed.push_back({row + "name", kSeedRows[i].name});
    seed.push_back({row + "score", kSeedRows[i].score});
    seed.push_back({row + "cid", kSeedRows[i].cid});
  }
  // Written from here, through the same facade and settings as the game: one process, not one
  // tool run per entry.
  engine::PreferenceStore::Open(r.seeded / "prefs.sqlite3", engine::StoreUse::Brief);
  for (const auto& [key, value] : seed) {
    game::EncryptedPrefs::SetString(key, value);
    r.seed[key] = value;
  }
  const bool seeded =
      engine::PreferenceStore::IsPersistent() && engine::PreferenceStore::UnsavedCount() == 0;
  engine::PreferenceStore::Close();
  if (!seeded) {
    r.problem = "the seed entries did not reach " + r.seeded.string();
    return r;
  }
  r.finishedAt = root / "finished";
  fs::copy(r.seeded, r.finishedAt, fs::copy_options::recursive);
  std::vector<std::string> args = {"--headless",
                                   "--scene",
                                   "GameScene",
                                   "--size",
                                   kSize,
                                   "--frames",
                                   std::to_string(kPanelFrame + 1),
                                   "--data-dir",
                                   r.finishedAt.string(),
                                   "--input",
                                   (root / "round.txt").string()};
  for (int frame : {kEndFrame - 1, kEndFrame, kPanelFrame - 1, kPanelFrame}) {
    args.push_back("--dump-scene");
    args.push_back(std::to_string(frame) + ":" +
                   (r.finishedAt / ("frame-" + std::to_string(frame) + ".json")).string());
  }
  if (!RunToEnd(kGame, args, r.finishedAt, root / "finished.log")) {
    r.problem = "the uninterrupted round failed: " + ReadFile(root / "finished.log");
    return r;
  }
  const auto stored = StoredResult(r.finishedAt, root / "tool.out");
  if (!stored) {
    r.problem = "the tool could not read the finished round: " + ReadFile(root / "tool.out");
    return r;
  }
  r.finished = *stored;
  return r;
}

class GameKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kGame)) << "build pailtap first: " << kGame;
    ASSERT_TRUE(fs::exists(kTool)) << "build pailtap-tool first: " << kTool;
  }

  // Plays `script` in the game scene and kills the game with `signal` once frame `frame` has
  // run. True when it died of that signal.
  bool PlayAndKillAt(const std::string& script, int frame, int signal = SIGKILL) {
    fs::remove(dir / ("frame-" + std::to_string(frame) + ".png"));
    std::ofstream(dir / "input.txt") << script;
    const fs::path shot = dir / ("frame-" + std::to_string(frame) + ".png");
    const pid_t game =
        Start(kGame,
              {"--headless", "--scene", "GameScene", "--size", "270x480", "--frames", "100000",
               "--data-dir", data.string(), "--input", (dir / "input.txt").string(), "--screenshot",
               std::to_string(frame) + ":" + shot.string()},
              data, dir / "game.log");
    if (game <= 0) return false;
    // The screenshot of the chosen frame is written as that frame ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (!fs::exists(shot) && std::chrono::steady_clock::now() < deadline &&
           waitpid(game, &status, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(game, signal);
    if (waitpid(game, &status, 0) != game) return false;
    return fs::exists(shot) && WIFSIGNALED(status) && WTERMSIG(status) == signal;
  }

  // Starts the game again on the same data folder for a few frames and lets it end normally.
  bool Restart() {
    const pid_t game = Start(kGame,
                             {"--headless", "--scene", "GameScene", "--size", "270x480", "--frames",
                              "10", "--data-dir", data.string()},
                             data, dir / "restart.log");
    int status = 0;
    return game > 0 && waitpid(game, &status, 0) == game && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  // The stored, deciphered value under `key`, as the developer tool reads it.
  std::string Stored(const std::string& key) {
    const fs::path out = dir / "tool.out";
    fs::remove(out);
    const pid_t tool = Start(kTool, {"prefs", "get", key}, data, out);
    int status = 0;
    waitpid(tool, &status, 0);
    std::string text = ReadFile(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  // --- a finished game killed around its end ---

  static void TearDownTestSuite() { theRound.reset(); }

  // Makes the seeded folder and the uninterrupted round on first use; false (and a failure) when
  // they could not be made.
  static bool HaveRound() {
    if (!theRound) theRound = std::make_unique<FinishedRound>(MakeFinishedRound());
    EXPECT_EQ(theRound->problem, "");
    return theRound->problem.empty();
  }

  struct KillOutcome {
    bool killed = false;        // died of our SIGKILL, not of anything else
    bool endDrawn = false;      // the end frame had been drawn before the kill
    bool resultLogged = false;  // the game had logged its result (written after it is stored)
  };

  // Plays the round on `folder` and kills it at `m`.
  KillOutcome PlayAndKill(const fs::path& folder, const KillMoment& m, const fs::path& log) {
    KillOutcome outcome;
    const int marker = m.afterFrame >= 0 ? m.afterFrame : kEndFrame - 1;
    const fs::path markerShot = folder / ("frame-" + std::to_string(marker) + ".png");
    const fs::path endShot = folder / ("frame-" + std::to_string(kEndFrame) + ".png");
    fs::remove(log);
    const pid_t game = Start(
        kGame,
        {"--headless", "--scene", "GameScene", "--size", kSize, "--frames", "100000", "--data-dir",
         folder.string(), "--input", (theRound->root->path() / "round.txt").string(),
         "--screenshot", std::to_string(marker) + ":" + markerShot.string(), "--screenshot",
         std::to_string(kEndFrame) + ":" + endShot.string()},
        folder, log);
    if (game <= 0) return outcome;
    const fs::path wal = folder / "prefs.sqlite3-wal";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    auto running = [&] {
      return std::chrono::steady_clock::now() < deadline && waitpid(game, &status, WNOHANG) == 0;
    };
    // Tight polling: the end frame's write lasts a few milliseconds.
    const auto tick = std::chrono::microseconds(20);
    while (!fs::exists(markerShot) && running()) std::this_thread::sleep_for(tick);
    if (m.walBytes >= 0) {
      const long base = FileSize(wal);
      while (FileSize(wal) < base + std::max(1L, m.walBytes) && !fs::exists(endShot) && running())
        std::this_thread::sleep_for(tick);
    } else if (m.delayMicros >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(m.delayMicros));
    }
    outcome.endDrawn = fs::exists(endShot);
    kill(game, SIGKILL);
    if (waitpid(game, &status, 0) != game) return outcome;
    outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && fs::exists(markerShot);
    outcome.resultLogged = ReadFile(log).find("result: cid") != std::string::npos;
    return outcome;
  }

  // Kills the round at `m` on a fresh copy of the seeded folder, starts the game again and checks
  // what the kill left: the store opens without a word, its result entries are either the seeded
  // ones or the whole finished game (nothing in between), the finished game whenever the kill came
  // after it was stored, and the main screen shows the stored last time.
  enum class Left {
    Kept,       // the finished game is stored
    Untouched,  // killed before it was stored: everything as before the game
    Damaged,    // anything else
  };
  Left KillAndCheck(const KillMoment& m, int n) {
    SCOPED_TRACE(Name(m) + ", kill " + std::to_string(n));
    const fs::path folder = dir / ("kill-" + std::to_string(n));
    fs::remove_all(folder);
    fs::copy(theRound->seeded, folder, fs::copy_options::recursive);
    const KillOutcome outcome = PlayAndKill(folder, m, dir / "kill.log");
    EXPECT_TRUE(outcome.killed) << ReadFile(dir / "kill.log");
    const fs::path restartDump = dir / "restart.json";
    fs::remove(restartDump);
    EXPECT_TRUE(
        RunToEnd(kGame,
                 {"--headless", "--scene", "GameScene", "--size", kSize, "--frames", "3",
                  "--data-dir", folder.string(), "--dump-scene", "2:" + restartDump.string()},
                 folder, dir / "restart.log"))
        << ReadFile(dir / "restart.log");
    const std::string restartLog = ReadFile(dir / "restart.log");
    EXPECT_EQ(restartLog.find("preference store:"), std::string::npos) << restartLog;
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
          << entry.path();

    const auto stored = StoredResult(folder, dir / "tool.out");
    EXPECT_TRUE(stored) << ReadFile(dir / "tool.out");
    if (!stored) return Left::Damaged;
    const bool kept = *stored == theRound->finished;
    const bool untouched = *stored == theRound->seed;
    EXPECT_TRUE(kept || untouched) << "a torn result:\n"
                                   << Describe(*stored) << "finished game:\n"
                                   << Describe(theRound->finished) << "before it:\n"
                                   << Describe(theRound->seed);
    const bool mustKeep = outcome.endDrawn || outcome.resultLogged;
    EXPECT_TRUE(kept || !mustKeep) << "lost after it was stored:\n" << Describe(*stored);
    EXPECT_EQ(TextOf(restartDump, "Canvas/LastTimeText"), At(*stored, "LastTime"));
    fs::remove_all(folder);
    if (kept) return Left::Kept;
    return untouched && !mustKeep ? Left::Untouched : Left::Damaged;
  }

  pailtap::test::TempDir dir{"game-kill"};
  fs::path data = dir / "data";
  static inline std::unique_ptr<FinishedRound> theRound;
};

TEST_F(GameKillTest, SoundSwitchedOffJustBeforeAKillIsStillOffAfterTheRestart) {
  // The packaged first-run default is sound on; one press turns it off at frame 20.
  ASSERT_TRUE(PlayAndKillAt("20 press Canvas/ButtonSound\n", 22)) << ReadFile(dir / "game.log");
  ASSERT_TRUE(Restart()) << ReadFile(dir / "restart.log");
  EXPECT_EQ(Stored("GlobalSound"), "0") << ReadFile(dir / "game.log");

  // And on again in the next life, killed as suddenly.
  ASSERT_TRUE(PlayAndKillAt("20 press Canvas/ButtonSound\n", 22)) << ReadFile(dir / "game.log");
  ASSERT_TRUE(Restart());
  EXPECT_EQ(Stored("GlobalSound"), "1");
}

TEST_F(GameKillTest, TheRoundEndsAtItsFrameAndIsRecordedAsTheEndPanelShowsIt) {
  ASSERT_TRUE(HaveRound());
  const fs::path& at = theRound->finishedAt;
  auto dump = [&](int frame) { return at / ("frame-" + std::to_string(frame) + ".json"); };
  // The kill moments of the tests below stand where they say: the end frame is the first to show
  // "100%", and the end panel (the ordinary one, the table's best staying 999) opens at
  // kPanelFrame.
  EXPECT_NE(TextOf(dump(kEndFrame - 1), "Canvas/MilkText"), "100%");
  EXPECT_EQ(TextOf(dump(kEndFrame), "Canvas/MilkText"), "100%");
  EXPECT_FALSE(ActiveIn(dump(kPanelFrame - 1), "Canvas/GameEndPanel"));
  EXPECT_TRUE(ActiveIn(dump(kPanelFrame), "Canvas/GameEndPanel"));

  // 311 frames of 1/60 s from the first stroke's touch-down to the last one's lift.
  const Entries& e = theRound->finished;
  EXPECT_EQ(At(e, "LastTimeTable"), "5.18 s");
  EXPECT_EQ(At(e, "LastTime"), "Last time:\n5.18 s");
  EXPECT_EQ(TextOf(dump(kPanelFrame), "Canvas/GameEndPanel/Card/TimeText"), "5.18 s");
  EXPECT_EQ(TextOf(dump(kPanelFrame), "Canvas/GameEndPanel/Card/ScoreText"),
            At(e, "LastScoreTable"));
  // The new game third, under the player's name and device; the rows below it moved down one and
  // the last dropped out.
  const std::string wholeLog = ReadFile(theRound->root->path() / "finished.log");
  const size_t resultLine = std::min(wholeLog.find("result: cid"), wholeLog.size());
  const std::string log = wholeLog.substr(resultLine, wholeLog.find('\n', resultLine) - resultLine);
  const auto field = [&](const std::string& name) {
    const size_t from = log.find(name + " ");
    if (from == std::string::npos) return std::string("?");
    const size_t start = from + name.size() + 1;
    return log.substr(start, log.find(',', start) - start);
  };
  EXPECT_EQ(At(e, "HighScore3score"), At(e, "LastScore"));
  EXPECT_EQ(At(e, "HighScore3name"), field("nickname"));
  EXPECT_EQ(At(e, "HighScore3cid"), field("result: cid"));
  for (int i : {1, 2, 4, 5}) {
    SCOPED_TRACE("row " + std::to_string(i));
    const std::string row = "HighScore" + std::to_string(i);
    const SeedRow& seed = kSeedRows[i < 3 ? i - 1 : i - 2];
    EXPECT_EQ(At(e, row + "name"), seed.name);
    EXPECT_EQ(At(e, row + "score"), seed.score);
    EXPECT_EQ(At(e, row + "cid"), seed.cid);
  }
}

TEST_F(GameKillTest, AKillFromTheFrameTheGameEndsOnKeepsTheGame) {
  ASSERT_TRUE(HaveRound());
  // Right after the end frame, early in the glide back, and as the end panel appears.
  const KillMoment moments[] = {{"the end frame", kEndFrame},
                                {"the next frame", kEndFrame + 1},
                                {"the glide back", kEndFrame + 20},
                                {"the end panel", kPanelFrame}};
  int n = 0;
  for (const KillMoment& m : moments) EXPECT_EQ(KillAndCheck(m, n++), Left::Kept) << Name(m);
}

TEST_F(GameKillTest, AKillWhileTheResultIsWrittenKeepsTheGameWholeOrNotAtAll) {
  ASSERT_TRUE(HaveRound());
  // From the first byte of the write to well past it, and across the end frame's own work. Each
  // kill is checked on its own, so ten cross the write at several points on any machine; the long
  // run by hand samples the same window, and the frames after it, at random.
  std::vector<KillMoment> moments;
  for (long bytes : {1L, 4096L, 8192L, 16384L, 40000L, 80000L})
    moments.push_back({"while the log grows", -1, bytes});
  for (int micros : {0, 500, 2000, 6000}) moments.push_back({"into the end frame", -1, -1, micros});

  const char* env = std::getenv("PAILTAP_GAME_KILL_ROUNDS");
  const int extra = env ? std::max(0, std::atoi(env)) : 0;
  const char* seed = std::getenv("PAILTAP_GAME_KILL_SEED");  // several long runs side by side
  std::mt19937 random(seed ? static_cast<unsigned>(std::atoi(seed)) : 20261225u);
  std::uniform_int_distribution<int> kind(0, 2);
  std::uniform_int_distribution<long> bytes(1, 60000);
  std::uniform_int_distribution<int> micros(0, 8000);
  std::uniform_int_distribution<int> frames(0, kPanelFrame + 10 - kEndFrame);
  for (int i = 0; i < extra; ++i) {
    const int k = kind(random);
    if (k == 0) moments.push_back({"while the log grows", -1, bytes(random)});
    if (k == 1) moments.push_back({"into the end frame", -1, -1, micros(random)});
    if (k == 2) moments.push_back({"after the end", kEndFrame + frames(random)});
  }

  int kills = 0, kept = 0, damaged = 0;
  for (const KillMoment& m : moments) {
    const Left left = KillAndCheck(m, kills++);
    kept += left == Left::Kept;
    damaged += left == Left::Damaged;
    if (damaged > 0) break;
  }
  RecordProperty("kills", kills);
  RecordProperty("games_kept", kept);
  std::printf("kills: %d, games recorded before the kill: %d, results torn or lost: %d\n", kills,
              kept, damaged);
}

}  // namespace
