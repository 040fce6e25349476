// The preference store on disk: persistence, deletion, recovery from damage and from a bad folder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::PreferenceFile;
using engine::PreferenceStore;
using pailtap::test::TempDir;

namespace {

// Collects log lines for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    // SetSink hands back the sink it replaces, which is kept for the destructor to put back.
    m_old = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      std::lock_guard lock(m_mutex);
      // The line is copied, as a string_view need not outlive the call.
      m_lines.push_back({level, std::string(line)});
    });
  }
  // The installed sink holds `this`, so it must be gone before the members are.
  ~LogCapture() { engine::Log::SetSink(std::move(m_old)); }
  int Count(engine::LogLevel level) {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (auto& l : m_lines) n += l.first == level;
    return n;
  }
  std::string All() {
    std::lock_guard lock(m_mutex);
    std::string s;
    for (auto& l : m_lines) s += l.second + "\n";
    return s;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<engine::LogLevel, std::string>> m_lines;
  engine::Log::Sink m_old;
};

std::string ReadFile(const fs::path& p) {
  // Binary mode keeps the bytes as they are on disk for exact comparison. A file that does not
  // open reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<fs::path> AsideFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".corrupt-") != std::string::npos)
      out.push_back(e.path());
  }
  return out;
}

class PreferenceFileTest : public ::testing::Test {
 protected:
  // Runs `body(store, room)` in a child process whose files may not grow (a full disk, as the
  // kernel shows one to a process: EFBIG in place of ENOSPC) until it calls `room()`. The child's
  // exit status, or -1 when it did not exit.
  template <class Body>
  int OnAFullDisk(Body body) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
      // The default action of SIGXFSZ ends the process. Ignored, it lets the write return EFBIG,
      // which the store can then report.
      std::signal(SIGXFSZ, SIG_IGN);
      // Opened before the limit is set, so that setting up the database is not what fails.
      auto store = PreferenceFile::Open(file);
      // Only the soft limit is lowered. The hard one stays unlimited, so room() can raise the soft
      // one again without privileges.
      rlimit full{1024, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &full);
      const auto room = [] {
        rlimit any{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &any);
      };
      // _exit runs no destructors and none of the parent's inherited exit handlers, so the file
      // keeps just what `body` brought about.
      _exit(body(*store, room));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  TempDir dir{"prefs"};
  // Built from `dir`, which must therefore be declared first.
  fs::path file = dir / "prefs.sqlite3";
};

TEST_F(PreferenceFileTest, ValuesSurviveClosingAndReopening) {
  // 1 MiB is more than the largest SQLite page of 64 KiB, so this value has to span several pages.
  const std::string big(1 << 20, 'x');
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"GlobalSound", "1"},
      {"empty", ""},
      {"", "value under the empty key"},
      {"Nickname", "Kráva Milka \xF0\x9F\x90\x84"},
      {std::string("nul\0inside", 10), std::string("a\0b", 3)},
      {"'); DROP TABLE prefs; --", "\"quoted\" %s ?1"},
      {"big", big},
  };
  {
    auto store = PreferenceFile::Open(file);
    ASSERT_TRUE(store->IsPersistent());
    for (auto& [k, v] : entries) ASSERT_TRUE(store->SetString(k, v));
  }
  auto store = PreferenceFile::Open(file);
  for (auto& [k, v] : entries) {
    SCOPED_TRACE(k.substr(0, 30));
    EXPECT_TRUE(store->HasKey(k));
    EXPECT_EQ(store->GetString(k), v);
  }
  // The count shows that the empty key and the key with a NUL inside are entries of their own,
  // neither dropped nor merged.
  EXPECT_EQ(store->Entries().size(), entries.size());
}

TEST_F(PreferenceFileTest, AbsentKeyReadsAsNothing) {
  auto store = PreferenceFile::Open(file);
  EXPECT_FALSE(store->HasKey("never"));
  // An absent key gives nullopt, which sets it apart from a key holding an empty string.
  EXPECT_EQ(store->GetString("never"), std::nullopt);
  store->SetString("some", "thing");
  EXPECT_FALSE(store->HasKey("Some"));  // keys are case-sensitive
}

TEST_F(PreferenceFileTest, SettingAgainReplacesAndKeepsFirstWriteOrder) {
  auto store = PreferenceFile::Open(file);
  store->SetString("b", "1");
  store->SetString("a", "2");
  store->SetString("b", "3");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // Replacing "b" changes its value but not its place ahead of "a". The replacement still counts
  // as a write, hence three below.
  EXPECT_EQ(store->Entries(), (Entries{{"b", "3"}, {"a", "2"}}));
  EXPECT_EQ(store->WriteCount(), 3u);
  store->DeleteKey("b");
  store->SetString("b", "4");
  // Deletion gives up the place: set again, "b" comes after "a".
  EXPECT_EQ(store->Entries(), (Entries{{"a", "2"}, {"b", "4"}}));
}

TEST_F(PreferenceFileTest, DeletionsAreKeptOnDisk) {
  {
    auto store = PreferenceFile::Open(file);
    for (const char* k : {"one", "two", "three"}) store->SetString(k, k);
    EXPECT_TRUE(store->DeleteKey("two"));
    // True means that the deletion went through, not that there was something to delete.
    EXPECT_TRUE(store->DeleteKey("not there"));
  }
  {
    auto store = PreferenceFile::Open(file);
    EXPECT_TRUE(store->HasKey("one"));
    EXPECT_FALSE(store->HasKey("two"));
    EXPECT_TRUE(store->HasKey("three"));
    EXPECT_TRUE(store->DeleteAll());
    EXPECT_TRUE(store->Entries().empty());
  }
  // Opened a third time, so that the emptiness is read from disk and not from the memory of the
  // store that did the deleting.
  auto store = PreferenceFile::Open(file);
  EXPECT_TRUE(store->Entries().empty());
}

TEST_F(PreferenceFileTest, AnEntrySetBeforeACrashIsThere) {
  // The store is opened after the fork, in the child, because a SQLite connection must not be
  // carried across one.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = PreferenceFile::Open(file);
    store->SetString("before crash", "kept");
    std::abort();  // no close, no checkpoint, no destructor
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  auto store = PreferenceFile::Open(file);
  EXPECT_EQ(store->GetString("before crash"), "kept");
}

// On a full disk writes fail, the values stay in memory and get through once there is room again.
TEST_F(PreferenceFileTest, WritesThatFailOnAFullDiskAreKeptAndRetried) {
  { PreferenceFile::Open(file)->SetString("before", "old"); }
  const int status = OnAFullDisk([](PreferenceFile& store, auto room) {
    int failures = 0;
    failures += !store.SetString("value", "kept");
    failures += !store.DeleteKey("before");
    failures += !store.DeleteAll();
    failures += !store.SetString("after", "all");
    // Four calls fail but one change is counted: DeleteAll makes the earlier set of "value" and
    // deletion of "before" pointless, and only "after" follows it. Save() must fail too while the
    // limit holds.
    const bool reported = failures == 4 && store.UnsavedCount() == 1 && !store.Save();
    const bool inMemory = store.GetString("after") == "all" && !store.HasKey("value");
    room();
    const bool retried = store.Save() && store.UnsavedCount() == 0;
    // The status names the first stage that went wrong, since the child's own expectations would
    // not reach the parent's test result.
    return reported ? (inMemory ? (retried ? 0 : 3) : 2) : 1;
  });
  EXPECT_EQ(status, 0) << "1: failures not reported, 2: memory wrong, 3: no retry";
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // "before" was on disk from the start, so its absence shows that the pending deletion of
  // everything was retried as well, not just the counted entry.
  EXPECT_EQ(PreferenceFile::Open(file)->Entries(), (Entries{{"after", "all"}}));
}

// A batch killed before its outermost commit leaves the file as it was before the batch; one
// killed right after it has every change, deletions and a nested batch's included.
TEST_F(PreferenceFileTest, ABatchReachesTheFileWholeOrNotAtAll) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  const Entries before = {{"row1", "old 1"}, {"row2", "old 2"}, {"row3", "old 3"}};
  // "row3" keeps its old place with a new value, and the new keys follow in the order they were
  // set.
  const Entries after = {{"row1", "old 1"}, {"row3", "new 3"}, {"row4", "new 4"}, {"last", "new"}};
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "killed after the commit" : "killed before the commit");
    fs::remove(file);
    // The write-ahead log belongs to the database just removed and must not meet the new one.
    // fs::remove accepts an absent file, so the first pass gets by too.
    fs::remove(file.string() + "-wal");
    {
      auto store = PreferenceFile::Open(file);
      for (auto& [k, v] : before) store->SetString(k, v);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto store = PreferenceFile::Open(file);
      store->BeginBatch();
      store->DeleteKey("row2");
      store->SetString("row3", "new 3");
      store->BeginBatch();
      store->SetString("row4", "new 4");
      // The inner commit returns true though nothing is on disk yet: only the outermost commit
      // writes. The four unsaved changes checked below are the deletion of "row2" and the sets of
      // "row3", "row4" and "last".
      const bool inner = store->CommitBatch();
      store->SetString("last", "new");
      // Reads see the batch at once; the file has none of it yet.
      const bool seen = store->GetString("row3") == "new 3" && !store->HasKey("row2") &&
                        store->UnsavedCount() == 4;
      if (!inner || !seen) _exit(1);
      if (commit && (!store->CommitBatch() || store->UnsavedCount() != 0)) _exit(2);
      raise(SIGKILL);  // no close, no destructor
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that failed its own checks exits with 1 or 2 instead of dying by the signal, and is
    // caught here before the file is looked at.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(PreferenceFile::Open(file)->Entries(), commit ? after : before);
  }
}

// A batch whose commit fails for want of room stays whole in memory and gets through at Save().
TEST_F(PreferenceFileTest, ABatchThatFailsOnAFullDiskIsWrittenLater) {
  { PreferenceFile::Open(file)->SetString("before", "old"); }
  const int status = OnAFullDisk([](PreferenceFile& store, auto room) {
    store.BeginBatch();
    // Each value alone is longer than the 1024 bytes a file may reach, so the commit cannot fit.
    store.SetString("a", std::string(5000, 'a'));
    store.SetString("b", std::string(5000, 'b'));
    store.DeleteKey("before");
    // The three are "a", "b" and the deletion of "before". The failed commit has still ended the
    // batch, and Save() alone writes it later.
    const bool reported = !store.CommitBatch() && store.UnsavedCount() == 3;
    room();
    const bool retried = store.Save() && store.UnsavedCount() == 0;
    return reported ? (retried ? 0 : 2) : 1;
  });
  EXPECT_EQ(status, 0) << "1: failure not reported, 2: not written later";
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(PreferenceFile::Open(file)->Entries(),
            (Entries{{"a", std::string(5000, 'a')}, {"b", std::string(5000, 'b')}}));
}

TEST_F(PreferenceFileTest, StoreHeldByOneProcessIsRefusedToAnother) {
  // Reads come from memory, so nobody else may change the file while it is open here.
  auto store = PreferenceFile::Open(file);
  store->SetString("owner", "parent");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    // This is a second store on a path the parent still holds open. It starts empty and in memory
    // instead of showing the parent's entries.
    auto other = PreferenceFile::Open(file);
    bool refused = !other->IsPersistent() && !other->HasKey("owner");
    // Goes to the child's memory only; the parent's value found at the end proves that it never
    // reached the file.
    other->SetString("owner", "child");
    // The child also has a copy of the parent's open store from the fork, and _exit leaves that
    // copy undestroyed.
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Gives up the hold on the file so that the next line can open it.
  store.reset();
  EXPECT_EQ(PreferenceFile::Open(file)->GetString("owner"), "parent");
}

TEST_F(PreferenceFileTest, SaveFoldsTheLogIntoTheFile) {
  auto store = PreferenceFile::Open(file);
  store->SetString("k", std::string(std::size_t{64} * 1024, 'v'));
  EXPECT_TRUE(store->Save());
  // Measured while the store is still open, so the growth is due to Save() and not to closing. The
  // 64 KiB value must be in the main file, not just in the log beside it.
  EXPECT_GT(fs::file_size(file), 64u * 1024u);
}

struct Damage {
  const char* name;
  // Returns void because gtest's ASSERT macros, used by one of these functions, need a void
  // function.
  void (*make)(const fs::path& file);
};

void Garbage(const fs::path& file) {
  WriteFile(file, std::string(5000, '\x5A') + "not a database at all");
}

// 300 values of 2000 bytes make about 600 KB, so the half that is left has an intact header and
// lacks many of the pages it counts. The cut comes after the inner scope has closed the store.
void Truncated(const fs::path& file) {
  {
    auto store = PreferenceFile::Open(file);
    for (int i = 0; i < 300; ++i)
      store->SetString("key" + std::to_string(i),
                       std::string(2000, static_cast<char>('a' + i % 26)));
  }
  fs::resize_file(file, fs::file_size(file) / 2);
}

void HeaderOnly(const fs::path& file) {
  Truncated(file);
  // Shorter than the 100-byte SQLite header, so not even that can be read whole.
  fs::resize_file(file, 60);
}

// The result is a sound SQLite database, so opening it succeeds and only a look at the table's
// columns can tell that it is not ours.
void ForeignDatabase(const fs::path& file) {
  {
    auto store = PreferenceFile::Open(file);
    store->SetString("k", "v");
  }
  // Our table's name with another shape: a file of some other program.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE prefs; CREATE TABLE prefs (id INTEGER);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

class DamagedStoreTest : public PreferenceFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStoreTest, IsMovedAsideWithAWarningAndAFreshStoreStarts) {
  GetParam().make(file);
  // Taken before the store opens the file, to show later that the file set aside has the same
  // bytes.
  std::string damaged = ReadFile(file);
  LogCapture log;
  {
    auto store = PreferenceFile::Open(file);
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(store->Entries().empty());
    EXPECT_TRUE(store->SetString("fresh", "start"));
  }
  // One warning for the whole recovery, with no further ones from the write to the fresh store.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1) << log.All();
  EXPECT_NE(log.All().find("moved it to"), std::string::npos);
  auto aside = AsideFiles(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), damaged);
  auto store = PreferenceFile::Open(file);
  EXPECT_EQ(store->GetString("fresh"), "start");
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStoreTest,
                         ::testing::Values(Damage{"Garbage", Garbage},
                                           Damage{"Truncated", Truncated},
                                           Damage{"HeaderOnly", HeaderOnly},
                                           Damage{"ForeignDatabase", ForeignDatabase}),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite takes a file of no bytes for an empty database, so this is not damage: no warning, and
// nothing moved aside.
TEST_F(PreferenceFileTest, EmptyFileIsAnEmptyStore) {
  WriteFile(file, "");
  LogCapture log;
  auto store = PreferenceFile::Open(file);
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
  EXPECT_TRUE(AsideFiles(dir.path()).empty());
}

TEST_F(PreferenceFileTest, UnwritableFolderGivesAnErrorAndAStoreInMemory) {
  // A regular file where a folder should be: not writable even for root.
  WriteFile(dir / "blocker", "x");
  fs::path unusable = dir / "blocker" / "sub" / "prefs.sqlite3";
  LogCapture log;
  auto store = PreferenceFile::Open(unusable);
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << log.All();
  EXPECT_NE(log.All().find("kept in memory"), std::string::npos);
  // A store in memory reports success, so the return value alone does not tell whether the entry
  // will last; IsPersistent() does.
  EXPECT_TRUE(store->SetString("still", "works"));
  EXPECT_EQ(store->GetString("still"), "works");
}

TEST_F(PreferenceFileTest, FolderInPlaceOfTheFileGivesAStoreInMemory) {
  // Makes a folder at the path of the database itself. Unlike a damaged file it is an error, and
  // the store falls back to memory.
  fs::create_directories(file);
  LogCapture log;
  auto store = PreferenceFile::Open(file);
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << log.All();
  EXPECT_TRUE(store->SetString("k", "v"));
}

class PreferenceStoreTest : public PreferenceFileTest {
 protected:
  void TearDown() override {
    // The facade's store is shared by the whole process. It is closed while the temporary folder
    // still exists, and the folder override is cleared so that later tests do not inherit it.
    PreferenceStore::Close();
    engine::Paths::SetDataDir({});
  }
};

TEST_F(PreferenceStoreTest, FacadeOpensTheStoreInTheDataFolder) {
  engine::Paths::SetDataDir(dir / "data");
  // Drops a store that may be open from before, so that the next call opens one under the folder
  // just set.
  PreferenceStore::Close();
  EXPECT_EQ(PreferenceStore::DefaultFile(), dir / "data" / "prefs.sqlite3");
  // The first use opens the store, and it has to create the "data" folder, which does not exist
  // yet.
  PreferenceStore::SetString("Nickname", "Milka");
  EXPECT_TRUE(fs::exists(dir / "data" / "prefs.sqlite3"));
  EXPECT_EQ(PreferenceStore::GetString("Nickname"), "Milka");
  EXPECT_EQ(PreferenceStore::GetString("missing"), "");
  EXPECT_EQ(PreferenceStore::GetString("missing", "fallback"), "fallback");
  PreferenceStore::Close();
  EXPECT_TRUE(PreferenceStore::HasKey("Nickname"));  // reopened on first use
  PreferenceStore::DeleteKey("Nickname");
  EXPECT_FALSE(PreferenceStore::HasKey("Nickname"));
  PreferenceStore::SetString("a", "1");
  PreferenceStore::DeleteAll();
  EXPECT_TRUE(PreferenceStore::Entries().empty());
  PreferenceStore::Save();
}

TEST_F(PreferenceStoreTest, CallsFromSeveralThreadsLoseNothing) {
  // Names the file outright, so the data folder plays no part here.
  PreferenceStore::Open(file);
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        // Thread and index make the keys distinct: 4 threads of 50 give the 200 entries expected
        // below, and none overwrites another.
        std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
        PreferenceStore::SetString(key, key);
        if (PreferenceStore::GetString(key) != key) std::abort();
      }
    });
  }
  for (auto& th : threads) th.join();
  // Closed only after all threads are joined, then read through a new store, so the count is of
  // what reached the disk.
  PreferenceStore::Close();
  auto store = PreferenceFile::Open(file);
  EXPECT_EQ(store->Entries().size(), 200u);
}

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PAILTAP_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // The optional tells a variable that was unset from one set to an empty string, so that
      // TearDown can unset the first and restore the second.
      m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    unsetenv("PAILTAP_DATA_DIR");
    unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    for (auto& [name, v] : m_saved) {
      if (v)
        setenv(name, v->c_str(), 1);
      else
        unsetenv(name);
    }
    // The override lives outside the environment and needs its own reset.
    engine::Paths::SetDataDir({});
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST_F(PathsTest, DataFolderFollowsOverrideThenEnvironmentThenXdg) {
  setenv("HOME", "/home/milker", 1);
  EXPECT_EQ(engine::Paths::DataDir(), fs::path("/home/milker/.local/share/pailtap"));
  // The XDG rules take absolute paths only, so a relative one counts as unset and the folder under
  // HOME stays.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(engine::Paths::DataDir(), fs::path("/home/milker/.local/share/pailtap"));
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(engine::Paths::DataDir(), fs::path("/xdg/pailtap"));
  // Used just as given, whereas the XDG and HOME folders get "pailtap" added.
  setenv("PAILTAP_DATA_DIR", "/env/dir", 1);
  EXPECT_EQ(engine::Paths::DataDir(), fs::path("/env/dir"));
  engine::Paths::SetDataDir("/chosen");
  EXPECT_EQ(engine::Paths::DataDir(), fs::path("/chosen"));
  // The default passes over the folder chosen by SetDataDir and still follows the environment.
  EXPECT_EQ(engine::Paths::DefaultDataDir(), fs::path("/env/dir"));
  // An empty path removes the choice rather than becoming the folder.
  engine::Paths::SetDataDir({});
  EXPECT_EQ(engine::Paths::DataDir(), fs::path("/env/dir"));
}

}  // namespace
