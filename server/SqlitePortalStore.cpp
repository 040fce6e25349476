// SQLite storage: the schema and its migrations, a pool of connections with cached statements, and
// the ranking queries, each of which walks an index from the top so a page costs the same however
// many results there are.
#include "server/SqlitePortalStore.h"

#include <sqlite3.h>

#include <charconv>
#include <exception>
#include <map>
#include <system_error>
#include <utility>

namespace server {
namespace {

// Each entry moves the schema one version up; a file is migrated in one transaction at start.
constexpr const char* kMigrations[] = {
    // 1: results with their ranking indexes, each client's best, parameters, accounts.
    R"sql(
CREATE TABLE results (
  id INTEGER PRIMARY KEY,
  pid TEXT NOT NULL,
  cid TEXT NOT NULL,
  rank_key TEXT NOT NULL,
  result TEXT NOT NULL,
  duration TEXT,
  cid_e TEXT,
  nick_name TEXT,
  country TEXT,
  did TEXT,
  device_description TEXT,
  device_type INTEGER,
  date_start TEXT,
  date_end TEXT,
  date_created INTEGER NOT NULL
);
CREATE INDEX results_by_rank ON results (pid, rank_key DESC, id);
CREATE INDEX results_by_client ON results (pid, cid, rank_key DESC, id);
CREATE TABLE best (
  pid TEXT NOT NULL,
  cid TEXT NOT NULL,
  rank_key TEXT NOT NULL,
  result_id INTEGER NOT NULL,
  PRIMARY KEY (pid, cid)
) WITHOUT ROWID;
CREATE INDEX best_by_rank ON best (pid, rank_key DESC, result_id);
CREATE TABLE params (
  pid TEXT NOT NULL,
  cid TEXT NOT NULL,
  name TEXT NOT NULL,
  value TEXT,
  PRIMARY KEY (pid, cid, name)
) WITHOUT ROWID;
CREATE TABLE accounts (
  client_id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_name TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  first_name TEXT,
  last_name TEXT,
  email TEXT,
  tel TEXT,
  country TEXT,
  date_created INTEGER NOT NULL
);
)sql",
};
// The version equals the number of entries, and entry v takes a file from version v to v + 1. A
// schema change is therefore a new entry at the end; an edit to an existing entry would not reach
// files already past it.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// ReadRow reads these by position, so the order here and its column numbers change together. Each
// query using the list must name the results table r.
constexpr const char* kRowColumns =
    "r.id, r.cid, r.country, r.date_created, r.duration, r.nick_name, r.result";

// sqlite3_errmsg describes the latest call on the handle, so this has to run before anything else
// uses that connection.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

// One open database handle with its prepared statements.
class SqlitePortalStore::Connection {
 public:
  // NOMUTEX turns off SQLite's own locking of the handle, so one thread at a time may use a
  // connection; the pool provides that by lending each one out exclusively.
  explicit Connection(const std::string& path) {
    const int rc = sqlite3_open_v2(
        path.c_str(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
        nullptr);
    // A failed open usually still yields a handle, which holds the error text and must be closed.
    // The message is built before the close, and the close happens here because a constructor that
    // throws gets no destructor call.
    if (rc != SQLITE_OK) {
      std::string msg = "cannot open " + path;
      if (m_db) msg += std::string(": ") + sqlite3_errmsg(m_db);
      sqlite3_close(m_db);
      m_db = nullptr;
      throw StoreError(msg);
    }
    // A statement that meets another connection's lock retries for up to 10 seconds before it
    // fails as busy. It is set first so that the switch to WAL can wait too.
    sqlite3_busy_timeout(m_db, 10000);
    // WAL lets readers go on while one writer commits; FULL syncs the log on every commit, so an
    // acknowledged upload survives a crash of the process and of the machine.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA foreign_keys=ON");
  }
  // Statements go before the handle: sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  ~Connection() {
    for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
    sqlite3_close(m_db);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* Db() const { return m_db; }

  void Exec(const char* sql) {
    char* err = nullptr;
    // SQLite allocates the error text, so it is copied into msg and then released with
    // sqlite3_free before the throw.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errmsg(m_db);
      sqlite3_free(err);
      throw StoreError(std::string("SQLite: ") + msg);
    }
  }

  // A cached statement, reset and unbound, ready for new parameters.
  sqlite3_stmt* Prepare(const char* sql) {
    // The key is the SQL text, not the pointer, so equal texts share one statement. Two users of
    // the same text on one connection at once would disturb each other's cursor, and values belong
    // in parameters, or the cache would grow with each new value.
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
      sqlite3_reset(it->second);
      sqlite3_clear_bindings(it->second);
      return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      Fail(m_db, "SQLite prepare");
    m_statements.emplace(sql, stmt);
    return stmt;
  }

 private:
  sqlite3* m_db = nullptr;
  std::map<std::string, sqlite3_stmt*> m_statements;
};

// A borrowed connection, given back when the lease ends.
class SqlitePortalStore::Lease {
 public:
  Lease(SqlitePortalStore& store, std::unique_ptr<Connection> c)
      : m_store(&store), m_connection(std::move(c)) {}
  // Moving empties the source's pointer, so of the two leases only the new one gives the
  // connection back.
  Lease(Lease&& other) noexcept = default;
  // Locals die in reverse order, so a Statement or Transaction declared after the lease is reset
  // or rolled back before another thread can get the connection.
  ~Lease() {
    if (m_connection) m_store->Give(std::move(m_connection));
  }
  Connection* operator->() const { return m_connection.get(); }
  Connection& operator*() const { return *m_connection; }

 private:
  SqlitePortalStore* m_store;
  std::unique_ptr<Connection> m_connection;
};

namespace {

// Binding and reading columns of one statement; resets it when done so its locks go at once.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
  // Reset, not finalized: the connection's cache owns the statement and hands it out again.
  ~Statement() { sqlite3_reset(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of ToString()
  // may be gone by the time the statement runs.
  Statement& Bind(int i, const std::string& text) {
    Check(
        sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // An absent value is stored as NULL and an empty string as empty text; OptText keeps the same
  // distinction when reading.
  Statement& Bind(int i, const std::optional<std::string>& text) {
    if (!text) {
      Check(sqlite3_bind_null(m_stmt, i));
      return *this;
    }
    return Bind(i, *text);
  }
  Statement& Bind(int i, std::int64_t value) {
    Check(sqlite3_bind_int64(m_stmt, i, value));
    return *this;
  }
  Statement& BindNull(int i) {
    Check(sqlite3_bind_null(m_stmt, i));
    return *this;
  }

  // True while a row is there to read.
  bool Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(m_db, "SQLite");
  }
  // Stepping is what executes a statement, so a write takes effect here; rows it might return are
  // dropped.
  void Run() {
    while (Step()) {
    }
  }

  // The text is fetched before its length, because sqlite3_column_text may convert the value and
  // change the byte count. NULL reads as an empty string.
  std::string Text(int col) const {
    const auto* p = sqlite3_column_text(m_stmt, col);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
             : std::string();
  }
  std::optional<std::string> OptText(int col) const {
    // The type is asked before the text is read, since it is no longer defined once a conversion
    // has taken place.
    if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) return std::nullopt;
    return Text(col);
  }
  std::int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(m_db, "SQLite bind");
  }
  sqlite3* m_db;
  sqlite3_stmt* m_stmt;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start. A plain BEGIN that reads first and writes later
  // can fail as busy without waiting, if another connection has committed in between.
  explicit Transaction(sqlite3* db, bool immediate) : m_db(db) {
    Exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  }
  ~Transaction() {
    // The outcome is ignored because this may run while an exception is unwinding, where a second
    // throw would end the process.
    if (!m_done) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Exec("COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    m_done = true;
  }

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(m_db, sql);
  }
  sqlite3* m_db;
  bool m_done = false;
};

std::optional<Decimal> OptDecimal(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Decimal::Parse(*text);
}

// Ticks outside 0 to kMaxTicks give a default DateTime instead of reaching FromTicks. The column
// holds no kind, so values are marked UTC here.
DateTime UtcFromTicks(std::int64_t ticks) {
  if (ticks < 0 || ticks > DateTime::kMaxTicks) return DateTime();
  return DateTime::FromTicks(ticks, BaseService::Utils::DateTimeKind::Utc);
}

// Column numbers follow kRowColumns. A result that does not parse becomes a default Decimal, yet
// the row keeps its place, as the order comes from rank_key.
RankedRow ReadRow(const Statement& s) {
  RankedRow row;
  row.id = s.Int(0);
  row.cid = s.Text(1);
  row.country = s.OptText(2);
  row.dateCreated = UtcFromTicks(s.Int(3));
  row.duration = OptDecimal(s.OptText(4));
  row.nickName = s.OptText(5);
  row.result = Decimal::Parse(s.Text(6)).value_or(Decimal());
  return row;
}

// Column numbers follow kAccountColumns, from client_id at 0 to date_created at 8.
Account ReadAccount(const Statement& s) {
  Account a;
  a.clientId = static_cast<std::int32_t>(s.Int(0));
  a.userName = s.Text(1);
  a.passwordHash = s.Text(2);
  a.firstName = s.OptText(3);
  a.lastName = s.OptText(4);
  a.email = s.OptText(5);
  a.tel = s.OptText(6);
  a.country = s.OptText(7);
  a.dateCreated = UtcFromTicks(s.Int(8));
  return a;
}

constexpr const char* kAccountColumns =
    "client_id, user_name, password_hash, first_name, last_name, email, tel, country, "
    "date_created";

// Decimals are kept as text because a REAL column would round them to binary floating point.
std::optional<std::string> OptDecimalText(const std::optional<Decimal>& d) {
  if (!d) return std::nullopt;
  return d->ToString();
}

std::optional<std::string> OptDateText(const std::optional<DateTime>& d) {
  if (!d) return std::nullopt;
  return d->ToXmlString();
}

// Needs an open transaction: the result and the client's best are written by separate statements,
// and a failure between them must undo both. The result goes first because the best row refers to
// its id.
void InsertResult(sqlite3* db, sqlite3_stmt* insert, sqlite3_stmt* best, sqlite3_stmt* country,
                  const NewResult& r, std::int64_t& idOut) {
  std::optional<std::string> countryText;
  {
    // The row shows the account's country when the client is one of ours.
    std::int64_t clientId = 0;
    const auto [ptr, ec] = std::from_chars(r.cid.data(), r.cid.data() + r.cid.size(), clientId);
    // The whole cid must be a number. "42" looks up account 42, while "42a", an empty cid or a
    // value too large for 64 bits skips the lookup and leaves the country NULL.
    if (ec == std::errc{} && ptr == r.cid.data() + r.cid.size()) {
      Statement s(db, country);
      s.Bind(1, clientId);
      if (s.Step()) countryText = s.OptText(0);
    }
  }
  // Both tables get the same key, which SQLite compares as text, so the ranking indexes and the
  // test for a better result agree.
  const std::string key = RankKey(r.result);
  {
    Statement s(db, insert);
    s.Bind(1, r.pid).Bind(2, r.cid).Bind(3, key).Bind(4, r.result.ToString());
    s.Bind(5, OptDecimalText(r.duration)).Bind(6, r.cidE).Bind(7, r.nickName).Bind(8, countryText);
    s.Bind(9, r.did).Bind(10, r.deviceDescription);
    if (r.deviceType) {
      s.Bind(11, static_cast<std::int64_t>(*r.deviceType));
    } else {
      s.BindNull(11);
    }
    s.Bind(12, OptDateText(r.dateStart)).Bind(13, OptDateText(r.dateEnd));
    s.Bind(14, r.dateCreated.Ticks());
    s.Run();
    // The id is per connection and is read right after the insert, while the statement just run is
    // still ours.
    idOut = sqlite3_last_insert_rowid(db);
  }
  // If a client uploads 10, 25 and 25 as ids 1, 2 and 3, and 25 has the greater key, best points
  // to 1, then 2, and stays at 2.
  Statement s(db, best);
  s.Bind(1, r.pid).Bind(2, r.cid).Bind(3, key).Bind(4, idOut);
  s.Run();
}

constexpr const char* kInsertResult =
    "INSERT INTO results (pid, cid, rank_key, result, duration, cid_e, nick_name, country, did, "
    "device_description, device_type, date_start, date_end, date_created) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
// A result replaces the client's best only when strictly better, so of equal results the earlier
// upload keeps its place.
constexpr const char* kUpsertBest =
    "INSERT INTO best (pid, cid, rank_key, result_id) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (pid, cid) DO UPDATE SET rank_key = excluded.rank_key, "
    "result_id = excluded.result_id WHERE excluded.rank_key > best.rank_key";
constexpr const char* kAccountCountry = "SELECT country FROM accounts WHERE client_id = ?1";

}  // namespace

SqlitePortalStore::SqlitePortalStore(const std::string& path, int connections) : m_path(path) {
  // An empty pool would leave Borrow waiting forever.
  if (connections < 1) connections = 1;
  auto first = std::make_unique<Connection>(path);
  {
    // The version is read under the write lock, so of two processes opening a new file the second
    // waits, then finds version 1 and migrates nothing.
    Transaction tx(first->Db(), true);
    int version = 0;
    {
      Statement s(first->Db(), first->Prepare("PRAGMA user_version"));
      if (s.Step()) version = static_cast<int>(s.Int(0));
    }
    // The throw leaves the transaction uncommitted, so the newer schema stays as it was.
    if (version > kSchemaVersion)
      throw StoreError("the database " + path + " was made by a newer build (schema " +
                       std::to_string(version) + ")");
    // A new file reads version 0 and runs entry 0; a file at version 1 skips the loop.
    for (int v = version; v < kSchemaVersion; ++v) first->Exec(kMigrations[v]);
    if (version != kSchemaVersion)
      first->Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    tx.Commit();
  }
  m_idle.push_back(std::move(first));
  for (int i = 1; i < connections; ++i) m_idle.push_back(std::make_unique<Connection>(path));
}

// Defined here because destroying m_idle needs the complete Connection type. Leases point back to
// the store, so they must end before it does.
SqlitePortalStore::~SqlitePortalStore() = default;

// Blocks until a connection is idle, so a thread must not borrow a second one while holding the
// first: with a pool of one it would wait for itself.
SqlitePortalStore::Lease SqlitePortalStore::Borrow() {
  std::unique_lock lock(m_mutex);
  m_free.wait(lock, [&] { return !m_idle.empty(); });
  auto c = std::move(m_idle.back());
  m_idle.pop_back();
  return Lease(*this, std::move(c));
}

void SqlitePortalStore::Give(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(connection));
  }
  // One returned connection serves one waiter, and notifying after the unlock spares that thread a
  // wait for the mutex.
  m_free.notify_one();
}

int SqlitePortalStore::SchemaVersion() {
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare("PRAGMA user_version"));
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

// Lives on the stack of the thread inside AddResult, while m_pending and the leader hold pointers
// to it. That thread must not return before done is set.
struct SqlitePortalStore::PendingUpload {
  const NewResult* result;
  std::int64_t id = 0;
  std::exception_ptr error;
  bool done = false;
};

// If A finds no commit under way, it leads with its own upload. B and C arrive meanwhile and wait;
// once A is done, whichever wakes first commits both, and the other finds its upload done.
std::int64_t SqlitePortalStore::AddResult(const NewResult& result) {
  PendingUpload me{&result, 0, nullptr, false};
  std::unique_lock lock(m_groupMutex);
  m_pending.push_back(&me);
  while (!me.done) {
    if (m_committing) {
      m_groupDone.wait(lock);
      continue;
    }
    m_committing = true;
    std::vector<PendingUpload*> batch;
    batch.swap(m_pending);
    // Released during the disk work so that further uploads can queue for the next batch.
    lock.unlock();
    std::exception_ptr batchError;
    try {
      // The write mutex comes before the connection, as in the other writers. A writer waiting its
      // turn then holds no connection, which leaves the pool to readers.
      std::lock_guard writer(m_writeMutex);
      Lease c = Borrow();
      Transaction tx(c->Db(), true);
      for (PendingUpload* p : batch) {
        // A savepoint per upload, so one that fails does not take the others with it.
        c->Exec("SAVEPOINT upload");
        try {
          InsertResult(c->Db(), c->Prepare(kInsertResult), c->Prepare(kUpsertBest),
                       c->Prepare(kAccountCountry), *p->result, p->id);
          c->Exec("RELEASE upload");
        } catch (...) {
          p->error = std::current_exception();
          // ROLLBACK TO undoes the upload but keeps the savepoint open, so RELEASE has to follow.
          // If either throws, the outer handler fails the whole batch.
          c->Exec("ROLLBACK TO upload");
          c->Exec("RELEASE upload");
        }
      }
      tx.Commit();
    } catch (...) {
      // Caught rather than let through, because m_committing must be cleared and the batch marked
      // done, or the waiting threads would never return.
      batchError = std::current_exception();
    }
    lock.lock();
    for (PendingUpload* p : batch) {
      // A batch error replaces the individual ones, since nothing of the batch was committed. Once
      // the lock is released after this loop, the waiters may return and these pointers dangle.
      if (batchError) p->error = batchError;
      p->done = true;
    }
    m_committing = false;
    // Finished uploads and the next leader wait on the same condition, so all of them are woken.
    m_groupDone.notify_all();
  }
  if (me.error) std::rethrow_exception(me.error);
  return me.id;
}

// All or nothing: with no savepoints, one failing result rolls back the whole list.
void SqlitePortalStore::AddResults(const std::vector<NewResult>& results) {
  std::lock_guard writer(m_writeMutex);
  Lease c = Borrow();
  Transaction tx(c->Db(), true);
  std::int64_t id = 0;
  for (const NewResult& r : results)
    InsertResult(c->Db(), c->Prepare(kInsertResult), c->Prepare(kUpsertBest),
                 c->Prepare(kAccountCountry), r, id);
  tx.Commit();
}

// Of equal keys the lower result id ranks first. The outer ORDER BY repeats the inner one because
// a join does not promise to keep a subquery's order.
std::vector<RankedRow> SqlitePortalStore::BestPerClient(const std::string& pid,
                                                        std::int64_t firstRank,
                                                        std::int32_t count) {
  // The ranks before the page are skipped in the covering index alone; only the page's rows are
  // joined to their results, so a page costs the same however many results there are.
  static const std::string sql =
      std::string("SELECT ") + kRowColumns +
      " FROM (SELECT rank_key, result_id FROM best WHERE pid = ?1 "
      "ORDER BY rank_key DESC, result_id LIMIT ?2 OFFSET ?3) b "
      "JOIN results r ON r.id = b.result_id ORDER BY b.rank_key DESC, b.result_id";
  std::vector<RankedRow> rows;
  // SQLite takes a negative LIMIT as no limit at all, so such counts must stop here.
  if (count <= 0 || firstRank < 1) return rows;
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare(sql.c_str()));
  // Ranks start at 1: firstRank 11 with count 10 skips 10 rows and returns ranks 11 to 20.
  s.Bind(1, pid).Bind(2, static_cast<std::int64_t>(count)).Bind(3, firstRank - 1);
  while (s.Step()) rows.push_back(ReadRow(s));
  return rows;
}

// A client appears once per upload here, not once in all. The order matches results_by_rank, so no
// sort is needed.
std::vector<RankedRow> SqlitePortalStore::AllResults(const std::string& pid, std::int32_t count) {
  static const std::string sql = std::string("SELECT ") + kRowColumns +
                                 " FROM results r WHERE r.pid = ?1 "
                                 "ORDER BY r.rank_key DESC, r.id LIMIT ?2";
  std::vector<RankedRow> rows;
  if (count <= 0) return rows;
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare(sql.c_str()));
  s.Bind(1, pid).Bind(2, static_cast<std::int64_t>(count));
  while (s.Step()) rows.push_back(ReadRow(s));
  return rows;
}

// With pid and cid fixed, results_by_client already yields the rows in this order.
std::vector<RankedRow> SqlitePortalStore::ClientResults(const std::string& pid,
                                                        const std::string& cid,
                                                        std::int32_t count) {
  static const std::string sql = std::string("SELECT ") + kRowColumns +
                                 " FROM results r WHERE r.pid = ?1 AND r.cid = ?2 "
                                 "ORDER BY r.rank_key DESC, r.id LIMIT ?3";
  std::vector<RankedRow> rows;
  if (count <= 0) return rows;
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare(sql.c_str()));
  s.Bind(1, pid).Bind(2, cid).Bind(3, static_cast<std::int64_t>(count));
  while (s.Step()) rows.push_back(ReadRow(s));
  return rows;
}

// best holds one row per client and pid, so this counts clients with a result, not uploads.
std::int64_t SqlitePortalStore::ClientCount(const std::string& pid) {
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare("SELECT COUNT(*) FROM best WHERE pid = ?1"));
  s.Bind(1, pid);
  return s.Step() ? s.Int(0) : 0;
}

std::vector<StoredParam> SqlitePortalStore::Params(const std::string& pid, const std::string& cid) {
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare("SELECT name, value FROM params WHERE pid = ?1 AND cid = ?2 "
                                  "ORDER BY name"));
  s.Bind(1, pid).Bind(2, cid);
  std::vector<StoredParam> out;
  while (s.Step()) out.push_back({s.Text(0), s.OptText(1)});
  return out;
}

// An absent value deletes the parameter, and deleting one that is not there does nothing; an empty
// string is stored as a value.
void SqlitePortalStore::SetParam(const std::string& pid, const std::string& cid,
                                 const std::string& name, const std::optional<std::string>& value) {
  std::lock_guard writer(m_writeMutex);
  Lease c = Borrow();
  if (!value) {
    Statement s(c->Db(),
                c->Prepare("DELETE FROM params WHERE pid = ?1 AND cid = ?2 AND name = ?3"));
    s.Bind(1, pid).Bind(2, cid).Bind(3, name);
    s.Run();
    return;
  }
  Statement s(c->Db(), c->Prepare("INSERT INTO params (pid, cid, name, value) VALUES (?1, ?2, ?3, "
                                  "?4) ON CONFLICT (pid, cid, name) DO UPDATE SET value = "
                                  "excluded.value"));
  s.Bind(1, pid).Bind(2, cid).Bind(3, name).Bind(4, value);
  s.Run();
}

std::int32_t SqlitePortalStore::AddAccount(const Account& a) {
  std::lock_guard writer(m_writeMutex);
  Lease c = Borrow();
  {
    // Asked first to give a readable error. The write mutex keeps this store's other writers out
    // until the insert, and the UNIQUE column still rejects a duplicate from another process.
    Statement exists(c->Db(), c->Prepare("SELECT 1 FROM accounts WHERE user_name = ?1"));
    exists.Bind(1, a.userName);
    if (exists.Step()) throw StoreError("an account named " + a.userName + " exists already");
  }
  Statement s(c->Db(), c->Prepare("INSERT INTO accounts (user_name, password_hash, first_name, "
                                  "last_name, email, tel, country, date_created) VALUES (?1, ?2, "
                                  "?3, ?4, ?5, ?6, ?7, ?8)"));
  s.Bind(1, a.userName).Bind(2, a.passwordHash).Bind(3, a.firstName).Bind(4, a.lastName);
  s.Bind(5, a.email).Bind(6, a.tel).Bind(7, a.country).Bind(8, a.dateCreated.Ticks());
  s.Run();
  return static_cast<std::int32_t>(sqlite3_last_insert_rowid(c->Db()));
}

// Only the account row goes; results and parameters under its id stay. AUTOINCREMENT does not
// reuse ids, so a later account cannot take them over.
bool SqlitePortalStore::RemoveAccount(const std::string& userName) {
  std::lock_guard writer(m_writeMutex);
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare("DELETE FROM accounts WHERE user_name = ?1"));
  s.Bind(1, userName);
  s.Run();
  return sqlite3_changes(c->Db()) > 0;
}

// The name must match exactly, including case, under SQLite's default text comparison.
std::optional<Account> SqlitePortalStore::FindAccount(const std::string& userName) {
  static const std::string sql =
      std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE user_name = ?1";
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare(sql.c_str()));
  s.Bind(1, userName);
  if (!s.Step()) return std::nullopt;
  return ReadAccount(s);
}

std::optional<Account> SqlitePortalStore::FindAccountById(std::int32_t clientId) {
  static const std::string sql =
      std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE client_id = ?1";
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare(sql.c_str()));
  s.Bind(1, static_cast<std::int64_t>(clientId));
  if (!s.Step()) return std::nullopt;
  return ReadAccount(s);
}

// Ascending ids give the order of creation; the whole table is loaded at once.
std::vector<Account> SqlitePortalStore::Accounts() {
  static const std::string sql =
      std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY client_id";
  Lease c = Borrow();
  Statement s(c->Db(), c->Prepare(sql.c_str()));
  std::vector<Account> out;
  while (s.Step()) out.push_back(ReadAccount(s));
  return out;
}

}  // namespace server
