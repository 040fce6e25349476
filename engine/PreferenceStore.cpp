// SQLite behind the preference store: WAL, full sync on commit, bound parameters only, and
// recovery from a damaged file or an unwritable folder without taking the game down.
#include "engine/PreferenceStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {

struct PreferenceFile::Statements {
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* delAll = nullptr;
  sqlite3_stmt* entries = nullptr;
  sqlite3_stmt* checkpoint = nullptr;

  void FinalizeAll() {
    for (sqlite3_stmt** s : {&set, &del, &delAll, &entries, &checkpoint}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
  }
};

namespace {

constexpr const char* kLogPrefix = "preference store: ";

enum class Outcome { Ok, NotADatabase, CannotWrite, Busy };

struct Attempt {
  sqlite3* db = nullptr;
  std::unique_ptr<PreferenceFile::Statements> stmts;  // filled on Ok
  Outcome outcome = Outcome::Ok;
  std::string message;
};

bool IsCorruption(int rc) {
  int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

Outcome Classify(int rc) {
  if (IsCorruption(rc)) return Outcome::NotADatabase;
  int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Outcome::Busy : Outcome::CannotWrite;
}

// Runs one statement of our own text (no outside input ever reaches SQL text).
int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

Attempt Fail(sqlite3* db, Outcome outcome, std::string message) {
  sqlite3_close_v2(db);
  Attempt a;
  a.outcome = outcome;
  a.message = std::move(message);
  return a;
}

Attempt TryOpen(const std::string& target) {
  sqlite3* db = nullptr;
  // No mutex inside SQLite: every use of the connection is under the store's own.
  int rc =
      sqlite3_open_v2(target.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Fail(db, Classify(rc), msg);
  }
  sqlite3_extended_result_codes(db, 1);
  // A second process (the game and the developer tool) waits briefly for the owner to let go.
  sqlite3_busy_timeout(db, 2000);
  // One process owns the store while it runs: with the lock held from open to close nobody else can
  // change the file, so the copy in memory stays true and reads never touch the disk; a second copy
  // of the game or the developer tool is told the store is busy instead of racing.
  for (const char* sql :
       {"PRAGMA locking_mode=EXCLUSIVE", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"}) {
    rc = Exec(db, sql);
    if (rc != SQLITE_OK) return Fail(db, Classify(rc), sqlite3_errmsg(db));
  }
  {
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(check, 0);
      verdict = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(check);
    if (verdict != "ok") {
      return Fail(db, Outcome::NotADatabase,
                  verdict.empty() ? std::string(sqlite3_errmsg(db)) : verdict);
    }
  }
  auto stmts = std::make_unique<PreferenceFile::Statements>();
  const std::pair<sqlite3_stmt**, const char*> sqls[] = {
      {&stmts->set,
       "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
       "excluded.value"},
      {&stmts->del, "DELETE FROM prefs WHERE key = ?1"},
      {&stmts->delAll, "DELETE FROM prefs"},
      {&stmts->entries, "SELECT key, value, rowid FROM prefs ORDER BY rowid"},
      {&stmts->checkpoint, "PRAGMA wal_checkpoint(PASSIVE)"},
  };
  for (const auto& [slot, sql] : sqls) {
    rc = sqlite3_prepare_v2(db, sql, -1, slot, nullptr);
    if (rc != SQLITE_OK) {
      // A database of some other shape (our table with other columns): not ours to use.
      std::string msg = sqlite3_errmsg(db);
      stmts->FinalizeAll();
      return Fail(db, Outcome::NotADatabase, msg);
    }
  }
  Attempt a;
  a.db = db;
  a.stmts = std::move(stmts);
  return a;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

// Moves the damaged file (and its log side files) out of the way; returns where it went.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::string& error) {
  namespace fs = std::filesystem;
  std::string base = file.string() + ".corrupt-" + Timestamp();
  fs::path aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
  fs::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  // A stale log next to a fresh file must never be replayed into it.
  fs::path wal = file.string() + "-wal";
  if (fs::exists(wal, ec)) fs::rename(wal, aside.string() + "-wal", ec);
  fs::remove(file.string() + "-shm", ec);
  return aside;
}

bool BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty text must stay a text.
  const char* data = text.data() ? text.data() : "";
  return sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
         SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* p = sqlite3_column_text(stmt, column);
  int n = sqlite3_column_bytes(stmt, column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// Leaves a statement clean for the next call whatever happened.
struct StatementReset {
  sqlite3_stmt* stmt;
  ~StatementReset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

// The holder lock: an advisory lock on a file beside the store, taken before SQLite opens it, with
// a note of who holds it ("session PID" or "brief PID"). SQLite's own busy handling alone turned
// simultaneous short runs away instead of queueing them.
struct HolderLock {
  int fd = -1;
  std::string refusal;  // set when the lock was not taken
};

std::string ReadNote(int fd) {
  char buf[64] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// A note naming a running session (the game) whose process is still alive.
std::optional<long> RunningSession(const std::string& note) {
  if (note.rfind("session ", 0) != 0) return std::nullopt;
  const long pid = std::strtol(note.c_str() + 8, nullptr, 10);
  if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return std::nullopt;
  return pid;
}

HolderLock TakeHolderLock(const std::filesystem::path& file, StoreUse use) {
  HolderLock lock;
  const std::string path = file.string() + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    lock.refusal = std::string("cannot open '") + path + "': " + std::strerror(errno);
    return lock;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(PreferenceFile::kBriefWaitMs);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      lock.refusal = std::string("cannot lock '") + path + "': " + std::strerror(errno);
      close(fd);
      return lock;
    }
    if (auto pid = RunningSession(ReadNote(fd))) {
      lock.refusal = "a running game (process " + std::to_string(*pid) + ") holds it";
      close(fd);
      return lock;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      lock.refusal = "another run held it for more than " +
                     std::to_string(PreferenceFile::kBriefWaitMs / 1000) + " s";
      close(fd);
      return lock;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string note =
      std::string(use == StoreUse::Session ? "session " : "brief ") + std::to_string(getpid());
  if (ftruncate(fd, 0) != 0 || pwrite(fd, note.data(), note.size(), 0) < 0) {
    // Without its note the lock still serialises; a waiter then just waits instead of refusing.
  }
  lock.fd = fd;
  return lock;
}

void ReleaseHolderLock(int fd) {
  if (fd < 0) return;
  if (ftruncate(fd, 0) != 0) {
    // A stale note names a process that has ended, which readers check.
  }
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace

std::unique_ptr<PreferenceFile> PreferenceFile::OpenInMemory() {
  // The copy in memory is the whole store; there is no file to write through to.
  return std::unique_ptr<PreferenceFile>(new PreferenceFile);
}

std::unique_ptr<PreferenceFile> PreferenceFile::Open(const std::filesystem::path& file,
                                                     StoreUse use) {
  namespace fs = std::filesystem;
  int lockFd = -1;
  auto inMemory = [&](const std::string& why) {
    ReleaseHolderLock(lockFd);
    Log::Error(std::string(kLogPrefix) + "cannot write '" + file.string() + "' (" + why +
               "); settings are kept in memory and will be lost when the game quits");
    auto store = OpenInMemory();
    store->m_problem = why;
    return store;
  };

  std::error_code ec;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return inMemory("cannot create its folder: " + ec.message());
  }
  HolderLock holder = TakeHolderLock(file, use);
  if (holder.fd < 0) return inMemory(holder.refusal);
  lockFd = holder.fd;
  Attempt a = TryOpen(file.string());
  if (a.outcome == Outcome::NotADatabase) {
    std::string moveError;
    auto aside = MoveAside(file, moveError);
    if (!aside)
      return inMemory("it is not a readable store (" + a.message +
                      ") and could not be moved aside: " + moveError);
    Log::Warning(std::string(kLogPrefix) + "'" + file.string() + "' is not a readable store (" +
                 a.message + "); moved it to '" + aside->string() + "' and started a new one");
    a = TryOpen(file.string());
  }
  if (a.outcome == Outcome::Busy) return inMemory("another process is using it: " + a.message);
  if (a.outcome != Outcome::Ok) return inMemory(a.message);

  std::unique_ptr<PreferenceFile> store(new PreferenceFile);
  store->m_db = a.db;
  store->m_stmts = std::move(a.stmts);
  store->m_file = file;
  store->m_persistent = true;
  store->m_lockFd = lockFd;
  lockFd = -1;
  if (!store->LoadMirror()) {
    std::string why = sqlite3_errmsg(store->m_db);
    store.reset();
    return inMemory("cannot read its entries: " + why);
  }
  return store;
}

PreferenceFile::~PreferenceFile() { Release(); }

void PreferenceFile::Release() {
  // A batch still open when the store closes is written rather than dropped.
  if (m_batchDepth > 0) {
    m_batchDepth = 1;
    CommitBatch();
  }
  if (m_stmts) m_stmts->FinalizeAll();
  m_stmts.reset();
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
  ReleaseHolderLock(m_lockFd);  // only once SQLite has let go of the file
  m_lockFd = -1;
}

bool PreferenceFile::LoadMirror() {
  sqlite3_stmt* s = m_stmts->entries;
  StatementReset reset{s};
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    uint64_t order = static_cast<uint64_t>(sqlite3_column_int64(s, 2));
    m_mirror[ColumnText(s, 0)] = Slot{ColumnText(s, 1), order};
    m_nextOrder = std::max(m_nextOrder, order + 1);
  }
  return rc == SQLITE_DONE;
}

bool PreferenceFile::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(m_mutex);
  auto it = m_mirror.find(key);
  if (it == m_mirror.end()) {
    m_mirror.emplace(std::string(key), Slot{std::string(value), m_nextOrder++});
  } else {
    it->second.value.assign(value);
  }
  ++m_writes;
  if (!m_stmts) return !m_persistent;
  if (m_batchDepth > 0) {
    if (!m_batchAll) m_batchKeys.emplace(key);
    return true;
  }
  RetryUnsaved();
  return Track(key, m_unsavedAll ? false : WriteKey(key));
}

// Makes the file's entry for `key` what the mirror says: the value, or no entry.
bool PreferenceFile::WriteKey(std::string_view key) {
  auto it = m_mirror.find(key);
  sqlite3_stmt* s = it == m_mirror.end() ? m_stmts->del : m_stmts->set;
  StatementReset reset{s};
  bool ok = BindText(s, 1, key) && (it == m_mirror.end() || BindText(s, 2, it->second.value)) &&
            sqlite3_step(s) == SQLITE_DONE;
  if (!ok)
    Log::Error(std::string(kLogPrefix) + "could not store an entry: " + sqlite3_errmsg(m_db) +
               "; it is kept in memory and written again at the next change");
  return ok;
}

// After a failed DeleteAll the file may hold anything the mirror no longer has, so it is emptied
// and the whole mirror written again, in one transaction.
bool PreferenceFile::WriteEverything() {
  bool ok = Exec(m_db, "BEGIN IMMEDIATE") == SQLITE_OK;
  if (ok) {
    StatementReset reset{m_stmts->delAll};
    ok = sqlite3_step(m_stmts->delAll) == SQLITE_DONE;
  }
  for (const auto& [key, slot] : m_mirror) {
    if (!ok) break;
    sqlite3_stmt* s = m_stmts->set;
    StatementReset reset{s};
    ok = BindText(s, 1, key) && BindText(s, 2, slot.value) && sqlite3_step(s) == SQLITE_DONE;
  }
  ok = ok && Exec(m_db, "COMMIT") == SQLITE_OK;
  if (!ok) {
    Log::Error(std::string(kLogPrefix) + "could not rewrite the entries: " + sqlite3_errmsg(m_db));
    if (!sqlite3_get_autocommit(m_db)) Exec(m_db, "ROLLBACK");
  }
  return ok;
}

bool PreferenceFile::RetryUnsaved() {
  if (m_unsavedAll) {
    if (!WriteEverything()) return false;
    m_unsavedAll = false;
    m_unsaved.clear();
    return true;
  }
  if (m_unsaved.empty()) return true;
  if (m_unsaved.size() == 1) {
    if (!WriteKey(*m_unsaved.begin())) return false;
    m_unsaved.clear();
    return true;
  }
  // Several keys are a batch (or one that failed before): they go to the file together, in the
  // order they were first written so the file's row order stays that order; deletions first.
  std::vector<std::pair<uint64_t, const std::string*>> keys;
  keys.reserve(m_unsaved.size());
  for (const std::string& key : m_unsaved) {
    const auto it = m_mirror.find(key);
    keys.emplace_back(it == m_mirror.end() ? 0 : it->second.order, &key);
  }
  std::sort(keys.begin(), keys.end());
  bool ok = Exec(m_db, "BEGIN IMMEDIATE") == SQLITE_OK;
  for (auto it = keys.begin(); ok && it != keys.end(); ++it) ok = WriteKey(*it->second);
  ok = ok && Exec(m_db, "COMMIT") == SQLITE_OK;
  if (!ok) {
    Log::Error(std::string(kLogPrefix) + "could not store a group of entries: " +
               sqlite3_errmsg(m_db) + "; they are kept in memory and written again together");
    if (!sqlite3_get_autocommit(m_db)) Exec(m_db, "ROLLBACK");
    return false;
  }
  m_unsaved.clear();
  return true;
}

void PreferenceFile::BeginBatch() {
  std::lock_guard lock(m_mutex);
  ++m_batchDepth;
}

bool PreferenceFile::CommitBatch() {
  std::lock_guard lock(m_mutex);
  if (m_batchDepth == 0 || --m_batchDepth > 0) return true;
  return WriteBatch();
}

// Hands the batch over to what the file does not have yet and writes all of that in one
// transaction, so keys that failed earlier cannot split the group either.
bool PreferenceFile::WriteBatch() {
  if (m_batchAll) {
    m_unsavedAll = true;
    m_unsaved.clear();
  } else if (!m_unsavedAll) {
    m_unsaved.merge(m_batchKeys);
  }
  m_batchKeys.clear();
  m_batchAll = false;
  if (!m_stmts) return !m_persistent;
  return RetryUnsaved();
}

bool PreferenceFile::Track(std::string_view key, bool written) {
  if (written) {
    if (auto it = m_unsaved.find(key); it != m_unsaved.end()) m_unsaved.erase(it);
  } else if (!m_unsavedAll) {
    m_unsaved.emplace(key);
  }
  return written;
}

std::optional<std::string> PreferenceFile::GetString(std::string_view key) const {
  std::lock_guard lock(m_mutex);
  auto it = m_mirror.find(key);
  if (it == m_mirror.end()) return std::nullopt;
  return it->second.value;
}

bool PreferenceFile::HasKey(std::string_view key) const {
  std::lock_guard lock(m_mutex);
  return m_mirror.find(key) != m_mirror.end();
}

bool PreferenceFile::DeleteKey(std::string_view key) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_mirror.find(key); it != m_mirror.end()) m_mirror.erase(it);
  ++m_writes;
  if (!m_stmts) return !m_persistent;
  if (m_batchDepth > 0) {
    if (!m_batchAll) m_batchKeys.emplace(key);
    return true;
  }
  RetryUnsaved();
  return Track(key, m_unsavedAll ? false : WriteKey(key));
}

bool PreferenceFile::DeleteAll() {
  std::lock_guard lock(m_mutex);
  m_mirror.clear();
  ++m_writes;
  if (!m_stmts) return !m_persistent;
  if (m_batchDepth > 0) {
    // The whole mirror is written anew at the commit, which empties the file's table first.
    m_batchAll = true;
    m_batchKeys.clear();
    return true;
  }
  sqlite3_stmt* s = m_stmts->delAll;
  StatementReset reset{s};
  if (sqlite3_step(s) != SQLITE_DONE) {
    Log::Error(std::string(kLogPrefix) + "could not delete the entries: " + sqlite3_errmsg(m_db) +
               "; tried again at the next change");
    m_unsavedAll = true;
    m_unsaved.clear();
    return false;
  }
  m_unsavedAll = false;
  m_unsaved.clear();
  return true;
}

bool PreferenceFile::Save() {
  std::lock_guard lock(m_mutex);
  if (!m_stmts) return !m_persistent;
  const bool stored = RetryUnsaved();
  sqlite3_stmt* s = m_stmts->checkpoint;
  StatementReset reset{s};
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
  }
  return stored && rc == SQLITE_DONE;
}

size_t PreferenceFile::UnsavedCount() const {
  std::lock_guard lock(m_mutex);
  if (m_unsavedAll || m_batchAll) return std::max<size_t>(1, m_mirror.size());
  size_t count = m_unsaved.size();
  for (const std::string& key : m_batchKeys) count += m_unsaved.count(key) == 0;
  return count;
}

std::vector<std::pair<std::string, std::string>> PreferenceFile::Entries() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::pair<uint64_t, const std::pair<const std::string, Slot>*>> ordered;
  ordered.reserve(m_mirror.size());
  for (const auto& entry : m_mirror) ordered.emplace_back(entry.second.order, &entry);
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(ordered.size());
  for (const auto& [order, entry] : ordered) out.emplace_back(entry->first, entry->second.value);
  return out;
}

uint64_t PreferenceFile::WriteCount() const {
  std::lock_guard lock(m_mutex);
  return m_writes;
}

// ---------------------------------------------------------------------------------------------
// PreferenceStore: the process-wide store, opened on first use.

namespace {

struct Global {
  std::mutex mutex;
  std::unique_ptr<PreferenceFile> store;
};

Global& TheGlobal() {
  static Global* g =
      new Global;  // never destroyed: a late call during exit must not touch a dead mutex
  return *g;
}

PreferenceFile& EnsureOpen(Global& g) {
  if (!g.store) g.store = PreferenceFile::Open(PreferenceStore::DefaultFile());
  return *g.store;
}

template <typename Fn>
auto WithStore(Fn&& fn) {
  Global& g = TheGlobal();
  std::lock_guard lock(g.mutex);
  return fn(EnsureOpen(g));
}

}  // namespace

std::filesystem::path PreferenceStore::DefaultFile() { return Paths::DataDir() / "prefs.sqlite3"; }

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
  return WithStore([&](PreferenceFile& s) { return s.SetString(key, value); });
}
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
  return WithStore(
      [&](PreferenceFile& s) { return s.GetString(key).value_or(std::string(defaultValue)); });
}
std::optional<std::string> PreferenceStore::Find(std::string_view key) {
  return WithStore([&](PreferenceFile& s) { return s.GetString(key); });
}
bool PreferenceStore::HasKey(std::string_view key) {
  return WithStore([&](PreferenceFile& s) { return s.HasKey(key); });
}
bool PreferenceStore::DeleteKey(std::string_view key) {
  return WithStore([&](PreferenceFile& s) { return s.DeleteKey(key); });
}
bool PreferenceStore::DeleteAll() {
  return WithStore([](PreferenceFile& s) { return s.DeleteAll(); });
}
bool PreferenceStore::Save() {
  return WithStore([](PreferenceFile& s) { return s.Save(); });
}
size_t PreferenceStore::UnsavedCount() {
  return WithStore([](PreferenceFile& s) { return s.UnsavedCount(); });
}
PreferenceStore::Batch::Batch() {
  WithStore([](PreferenceFile& s) { s.BeginBatch(); });
}
PreferenceStore::Batch::~Batch() {
  if (m_open) Commit();
}
bool PreferenceStore::Batch::Commit() {
  if (!m_open) return true;
  m_open = false;
  return WithStore([](PreferenceFile& s) { return s.CommitBatch(); });
}
std::vector<std::pair<std::string, std::string>> PreferenceStore::Entries() {
  return WithStore([](PreferenceFile& s) { return s.Entries(); });
}
uint64_t PreferenceStore::WriteCount() {
  return WithStore([](PreferenceFile& s) { return s.WriteCount(); });
}
bool PreferenceStore::IsPersistent() {
  return WithStore([](PreferenceFile& s) { return s.IsPersistent(); });
}

void PreferenceStore::Open(const std::filesystem::path& file, StoreUse use) {
  Global& g = TheGlobal();
  std::lock_guard lock(g.mutex);
  g.store.reset();  // close the old file before a test may reopen the same one
  g.store = PreferenceFile::Open(file, use);
}

std::string PreferenceStore::Problem() {
  return WithStore([](PreferenceFile& s) { return s.Problem(); });
}

void PreferenceStore::OpenInMemory() {
  Global& g = TheGlobal();
  std::lock_guard lock(g.mutex);
  g.store = PreferenceFile::OpenInMemory();
}

void PreferenceStore::Close() {
  Global& g = TheGlobal();
  std::lock_guard lock(g.mutex);
  g.store.reset();
}

}  // namespace engine
