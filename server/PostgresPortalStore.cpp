// PostgreSQL storage: the same schema as the SQLite file (rank keys compared byte by byte under
// the "C" collation), migrations under an advisory lock, parameters always sent apart from the
// statement text.
#include "server/PostgresPortalStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

namespace server {
namespace {

// Runs the portal's storage over a fixed pool of libpq connections. The constructor opens the pool
// and brings the schema up to date in one transaction before any call can borrow. After that a
// public method takes a Lease, sends its SQL through Run, reads the Result by column position, and
// gives the connection back when the lease is destroyed. Failed statements surface as StoreError
// from Run. AddResult writes `results` and `best` together, because BestPerClient and ClientCount
// trust `best` to hold one current row per client and product.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE results (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  pid TEXT NOT NULL,
  cid TEXT NOT NULL,
  rank_key TEXT COLLATE "C" NOT NULL,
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
  date_created BIGINT NOT NULL
);
CREATE INDEX results_by_rank ON results (pid, rank_key DESC, id);
CREATE INDEX results_by_client ON results (pid, cid, rank_key DESC, id);
CREATE TABLE best (
  pid TEXT NOT NULL,
  cid TEXT NOT NULL,
  rank_key TEXT COLLATE "C" NOT NULL,
  result_id BIGINT NOT NULL,
  PRIMARY KEY (pid, cid)
);
CREATE INDEX best_by_rank ON best (pid, rank_key DESC, result_id);
CREATE TABLE params (
  pid TEXT NOT NULL,
  cid TEXT NOT NULL,
  name TEXT NOT NULL,
  value TEXT,
  PRIMARY KEY (pid, cid, name)
);
CREATE TABLE accounts (
  client_id INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  user_name TEXT COLLATE "C" NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  first_name TEXT,
  last_name TEXT,
  email TEXT,
  tel TEXT,
  country TEXT,
  date_created BIGINT NOT NULL
);
)sql",
};
// Entry i of kMigrations takes a database from version i to i + 1, so the entry count is the
// newest version. Schema changes go in as new entries at the end: a database that has already
// passed an entry never runs it again, so editing that entry would not reach it.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// One result set, cleared when it goes.
class Result {
 public:
  explicit Result(PGresult* r) : m_r(r) {}
  ~Result() { PQclear(m_r); }
  // The moved-from object is left with null, which PQclear accepts, so the rows are freed once.
  Result(Result&& other) noexcept : m_r(std::exchange(other.m_r, nullptr)) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* Raw() const { return m_r; }
  int Rows() const { return PQntuples(m_r); }
  bool Null(int row, int col) const { return PQgetisnull(m_r, row, col); }
  // A NULL column reads as an empty string here; use OptText where the two must differ.
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(m_r, row, col),
                       static_cast<std::size_t>(PQgetlength(m_r, row, col)));
  }
  std::optional<std::string> OptText(int row, int col) const {
    if (Null(row, col)) return std::nullopt;
    return Text(row, col);
  }
  // Stays 0 for NULL, for text that does not start with a number and for a number beyond 64 bits.
  std::int64_t Int(int row, int col) const {
    std::int64_t v = 0;
    const char* p = PQgetvalue(m_r, row, col);
    std::from_chars(p, p + std::strlen(p), v);
    return v;
  }

 private:
  PGresult* m_r;
};

using Param = std::optional<std::string>;

// Runs `sql` with its parameters sent apart as text; throws StoreError unless it succeeded, with
// `uniqueMessage` for a broken unique constraint when one is given.
Result Run(PGconn* c, const char* sql, const std::vector<Param>& params = {},
           const std::string& uniqueMessage = {}) {
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers refer into `params`, which outlives the call. A null pointer sends SQL NULL,
  // while an empty string stays an empty string.
  for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
  // With no types given, the server infers each one from where the parameter is used, which is why
  // numbers can travel as text. The final 0 asks for text results, the form Result reads.
  Result r(PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                        nullptr, 0));
  const ExecStatusType status = PQresultStatus(r.Raw());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
  const char* state = PQresultErrorField(r.Raw(), PG_DIAG_SQLSTATE);
  // 23505 is the SQLSTATE for a broken unique constraint; testing the code works whatever language
  // the server's messages are in.
  if (!uniqueMessage.empty() && state && std::string_view(state) == "23505")
    throw StoreError(uniqueMessage);
  throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(c));
}

// Runs a script of several statements (a migration), which only the simple protocol takes.
void RunScript(PGconn* c, const char* sql) {
  // PQexec stops at the first failing statement and returns the last result, so one status check
  // covers the script. A script must end in a statement that returns no rows, or the check below
  // rejects it. Run inside an open transaction, it is undone with that transaction.
  Result r(PQexec(c, sql));
  if (PQresultStatus(r.Raw()) != PGRES_COMMAND_OK)
    throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(c));
}

std::string Num(std::int64_t v) { return std::to_string(v); }

// Gives none for NULL and also for text that does not parse as a decimal.
std::optional<Decimal> OptDecimal(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Decimal::Parse(*text);
}

DateTime UtcFromTicks(std::int64_t ticks) {
  // Ticks outside the DateTime range become the default DateTime instead of reaching FromTicks.
  if (ticks < 0 || ticks > DateTime::kMaxTicks) return DateTime();
  return DateTime::FromTicks(ticks, BaseService::Utils::DateTimeKind::Utc);
}

// Rows reads these by position, 0 to 6, so the order here and the indexes there must change
// together. The `r.` prefix obliges each query to name its results table `r`.
constexpr const char* kRowColumns =
    "r.id, r.cid, r.country, r.date_created, r.duration, r.nick_name, r.result";
// ReadAccounts depends on this order in the same way, positions 0 to 8.
constexpr const char* kAccountColumns =
    "client_id, user_name, password_hash, first_name, last_name, email, tel, country, "
    "date_created";

std::vector<RankedRow> Rows(const Result& r) {
  std::vector<RankedRow> rows;
  rows.reserve(static_cast<std::size_t>(r.Rows()));
  for (int i = 0; i < r.Rows(); ++i) {
    RankedRow row;
    row.id = r.Int(i, 0);
    row.cid = r.Text(i, 1);
    row.country = r.OptText(i, 2);
    row.dateCreated = UtcFromTicks(r.Int(i, 3));
    row.duration = OptDecimal(r.OptText(i, 4));
    row.nickName = r.OptText(i, 5);
    row.result = Decimal::Parse(r.Text(i, 6)).value_or(Decimal());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Account> ReadAccounts(const Result& r) {
  std::vector<Account> out;
  for (int i = 0; i < r.Rows(); ++i) {
    Account a;
    a.clientId = static_cast<std::int32_t>(r.Int(i, 0));
    a.userName = r.Text(i, 1);
    a.passwordHash = r.Text(i, 2);
    a.firstName = r.OptText(i, 3);
    a.lastName = r.OptText(i, 4);
    a.email = r.OptText(i, 5);
    a.tel = r.OptText(i, 6);
    a.country = r.OptText(i, 7);
    a.dateCreated = UtcFromTicks(r.Int(i, 8));
    out.push_back(std::move(a));
  }
  return out;
}

// A transaction that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(PGconn* c) : m_c(c) { Run(m_c, "BEGIN"); }
  ~Transaction() {
    // Calls PQexec directly because Run can throw, and an exception leaving a destructor would end
    // the process.
    if (!m_done) PQclear(PQexec(m_c, "ROLLBACK"));
  }
  void Commit() {
    Run(m_c, "COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still sends ROLLBACK.
    m_done = true;
  }

 private:
  PGconn* m_c;
  bool m_done = false;
};

PGconn* Connect(const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (!c || PQstatus(c) != CONNECTION_OK) {
    // The message names the host and user but never a password.
    std::string msg = c ? PQerrorMessage(c) : "out of memory";
    // A failed connection still has to be released, and PQfinish accepts null. The message was
    // copied first because its text belongs to the connection.
    PQfinish(c);
    throw StoreError("cannot connect to PostgreSQL: " + msg);
  }
  // Keeps notices, such as the one for a table that exists already, from being printed by libpq.
  PQclear(PQexec(c, "SET client_min_messages = warning"));
  return c;
}

}  // namespace

// Holds one borrowed connection and returns it on every way out, exceptions included. Moving
// passes on the duty to return it. A lease must end before its store does.
class PostgresPortalStore::Lease {
 public:
  Lease(PostgresPortalStore& store, PGconn* c) : m_store(&store), m_c(c) {}
  Lease(Lease&& other) noexcept : m_store(other.m_store), m_c(std::exchange(other.m_c, nullptr)) {}
  ~Lease() {
    if (m_c) m_store->Give(m_c);
  }
  PGconn* get() const { return m_c; }

 private:
  PostgresPortalStore* m_store;
  PGconn* m_c;
};

PostgresPortalStore::PostgresPortalStore(const std::string& conninfo, int connections)
    : m_conninfo(conninfo) {
  // With an empty pool, Borrow would wait forever.
  if (connections < 1) connections = 1;
  try {
    for (int i = 0; i < connections; ++i) {
      // m_all owns the connections for the life of the store; m_idle lists those free to borrow.
      m_all.push_back(Connect(conninfo));
      m_idle.push_back(m_all.back());
    }
    // Used without a lease, since no other thread can reach the store before the constructor
    // returns.
    PGconn* c = m_all.front();
    Transaction tx(c);
    // Two servers starting on one database must not both migrate it.
    Run(c, "SELECT pg_advisory_xact_lock(7201)");
    // Runs after the lock is held, so a second server waits above until the first has committed
    // and then sees the finished schema. The lock ends with the transaction.
    Run(c, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    Result v = Run(c, "SELECT version FROM schema_version");
    int version = v.Rows() > 0 ? static_cast<int>(v.Int(0, 0)) : 0;
    // The UPDATE below has no WHERE and inserts nothing, so the single version row must exist
    // first.
    if (v.Rows() == 0) Run(c, "INSERT INTO schema_version (version) VALUES (0)");
    if (version > kSchemaVersion)
      throw StoreError("the database was made by a newer build (schema " + std::to_string(version) +
                       ")");
    // A new database at version 0 runs entry 0 and ends at 1; one already at 1 runs nothing.
    // PostgreSQL rolls back table creation too, so a failing script leaves the old schema and
    // version.
    for (; version < kSchemaVersion; ++version) RunScript(c, kMigrations[version]);
    Run(c, "UPDATE schema_version SET version = $1", {Num(kSchemaVersion)});
    tx.Commit();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the connections are closed here.
    // By now `tx` has been destroyed, so its ROLLBACK went out on an open connection.
    for (PGconn* c : m_all) PQfinish(c);
    throw;
  }
}

PostgresPortalStore::~PostgresPortalStore() {
  for (PGconn* c : m_all) PQfinish(c);
}

// Blocks until a connection is free. A method holding a lease must not borrow again: with a pool
// of one it would wait for itself.
PostgresPortalStore::Lease PostgresPortalStore::Borrow() {
  std::unique_lock lock(m_mutex);
  m_free.wait(lock, [&] { return !m_idle.empty(); });
  PGconn* c = m_idle.back();
  m_idle.pop_back();
  // Released before the check below because PQreset may wait on the network, which must not hold
  // up other callers. PQstatus knows only of losses libpq has already met, so the call that meets
  // a drop still fails and a later borrower reconnects. If the reset fails, the next Run throws.
  lock.unlock();
  // A connection the server dropped is made again rather than failing every later call.
  if (PQstatus(c) != CONNECTION_OK) PQreset(c);
  return Lease(*this, c);
}

void PostgresPortalStore::Give(PGconn* connection) {
  {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(connection);
  }
  // Notified after the lock is released, so the woken thread can take the mutex at once.
  m_free.notify_one();
}

std::int64_t PostgresPortalStore::AddResult(const NewResult& r) {
  Lease lease = Borrow();
  PGconn* c = lease.get();
  // Declared after the lease, so it is destroyed first: any ROLLBACK is sent before another thread
  // can get the connection.
  Transaction tx(c);
  std::optional<std::string> country;
  std::int32_t clientId = 0;
  const auto [ptr, ec] = std::from_chars(r.cid.data(), r.cid.data() + r.cid.size(), clientId);
  // Only a cid that is a 32-bit number from end to end is looked up: "12" is, while "12a" and an
  // empty cid are not. Without a matching account the country stays NULL. The country is copied
  // into the result, so removing the account later does not change it.
  if (ec == std::errc{} && ptr == r.cid.data() + r.cid.size()) {
    Result a = Run(c, "SELECT country FROM accounts WHERE client_id = $1", {Num(clientId)});
    if (a.Rows() > 0) country = a.OptText(0, 0);
  }
  // Ordering uses this key, not the result text: as text "9.5" would sort above "10", but the
  // padded keys put 10 higher. Both tables get the same key.
  const std::string key = RankKey(r.result);
  Result id =
      Run(c,
          "INSERT INTO results (pid, cid, rank_key, result, duration, cid_e, nick_name, "
          "country, did, device_description, device_type, date_start, date_end, "
          "date_created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, "
          "$14) RETURNING id",
          {r.pid, r.cid, key, r.result.ToString(),
           r.duration ? Param(r.duration->ToString()) : std::nullopt, r.cidE, r.nickName, country,
           r.did, r.deviceDescription, r.deviceType ? Param(Num(*r.deviceType)) : std::nullopt,
           r.dateStart ? Param(r.dateStart->ToXmlString()) : std::nullopt,
           r.dateEnd ? Param(r.dateEnd->ToXmlString()) : std::nullopt, Num(r.dateCreated.Ticks())});
  const std::int64_t newId = id.Int(0, 0);
  // The strict comparison keeps the earlier upload on a tie. Results 10, 10 and 12 insert a row
  // for the first, leave it alone for the second and move it to the third. The comparison happens
  // inside the statement, so two uploads for one client cannot overwrite a better result through a
  // stale read.
  Run(c,
      "INSERT INTO best AS b (pid, cid, rank_key, result_id) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (pid, cid) DO UPDATE SET rank_key = excluded.rank_key, "
      "result_id = excluded.result_id WHERE excluded.rank_key > b.rank_key",
      {r.pid, r.cid, key, Num(newId)});
  tx.Commit();
  return newId;
}

std::vector<RankedRow> PostgresPortalStore::BestPerClient(const std::string& pid,
                                                          std::int64_t firstRank,
                                                          std::int32_t count) {
  // PostgreSQL rejects a negative LIMIT or OFFSET, so such requests get an empty answer here.
  if (count <= 0 || firstRank < 1) return {};
  // The page is cut from `best` before the join, so only its rows are fetched from `results`. The
  // outer ORDER BY repeats the order because a join does not promise to keep it.
  static const std::string sql =
      std::string("SELECT ") + kRowColumns +
      " FROM (SELECT rank_key, result_id FROM best WHERE pid = $1 "
      "ORDER BY rank_key DESC, result_id LIMIT $2 OFFSET $3) b "
      "JOIN results r ON r.id = b.result_id ORDER BY b.rank_key DESC, b.result_id";
  Lease lease = Borrow();
  // Ranks start at 1 and OFFSET at 0: firstRank 11 with count 10 skips 10 rows and returns ranks
  // 11 to 20.
  return Rows(Run(lease.get(), sql.c_str(), {pid, Num(count), Num(firstRank - 1)}));
}

std::vector<RankedRow> PostgresPortalStore::AllResults(const std::string& pid, std::int32_t count) {
  if (count <= 0) return {};
  // Reads `results` directly, so one client can appear several times. The order matches the index
  // results_by_rank.
  static const std::string sql = std::string("SELECT ") + kRowColumns +
                                 " FROM results r WHERE r.pid = $1 "
                                 "ORDER BY r.rank_key DESC, r.id LIMIT $2";
  Lease lease = Borrow();
  return Rows(Run(lease.get(), sql.c_str(), {pid, Num(count)}));
}

std::vector<RankedRow> PostgresPortalStore::ClientResults(const std::string& pid,
                                                          const std::string& cid,
                                                          std::int32_t count) {
  if (count <= 0) return {};
  static const std::string sql = std::string("SELECT ") + kRowColumns +
                                 " FROM results r WHERE r.pid = $1 AND r.cid = $2 "
                                 "ORDER BY r.rank_key DESC, r.id LIMIT $3";
  Lease lease = Borrow();
  return Rows(Run(lease.get(), sql.c_str(), {pid, cid, Num(count)}));
}

std::int64_t PostgresPortalStore::ClientCount(const std::string& pid) {
  Lease lease = Borrow();
  // The primary key of `best` is (pid, cid), so counting rows counts clients; a product without
  // results gives 0.
  Result r = Run(lease.get(), "SELECT COUNT(*) FROM best WHERE pid = $1", {pid});
  return r.Int(0, 0);
}

std::vector<StoredParam> PostgresPortalStore::Params(const std::string& pid,
                                                     const std::string& cid) {
  Lease lease = Borrow();
  // An empty cid is sent as an empty string, not NULL, so the equality test finds the product's
  // own parameters. The "C" collation keeps the order the same whatever the database's locale.
  Result r = Run(lease.get(),
                 "SELECT name, value FROM params WHERE pid = $1 AND cid = $2 ORDER BY name "
                 "COLLATE \"C\"",
                 {pid, cid});
  std::vector<StoredParam> out;
  out.reserve(static_cast<size_t>(std::max(0, r.Rows())));
  for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Text(i, 0), r.OptText(i, 1)});
  return out;
}

void PostgresPortalStore::SetParam(const std::string& pid, const std::string& cid,
                                   const std::string& name,
                                   const std::optional<std::string>& value) {
  Lease lease = Borrow();
  // No value deletes the row, and deleting a missing one is no error. An empty string is a value
  // and is stored.
  if (!value) {
    Run(lease.get(), "DELETE FROM params WHERE pid = $1 AND cid = $2 AND name = $3",
        {pid, cid, name});
    return;
  }
  Run(lease.get(),
      "INSERT INTO params (pid, cid, name, value) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (pid, cid, name) DO UPDATE SET value = excluded.value",
      {pid, cid, name, value});
}

std::int32_t PostgresPortalStore::AddAccount(const Account& a) {
  Lease lease = Borrow();
  // Uniqueness is left to the constraint instead of a lookup beforehand, so two simultaneous adds
  // of one name cannot both succeed. The server assigns the number; `a.clientId` is ignored.
  Result r = Run(lease.get(),
                 "INSERT INTO accounts (user_name, password_hash, first_name, last_name, email, "
                 "tel, country, date_created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
                 "RETURNING client_id",
                 {a.userName, a.passwordHash, a.firstName, a.lastName, a.email, a.tel, a.country,
                  Num(a.dateCreated.Ticks())},
                 "an account named " + a.userName + " exists already");
  return static_cast<std::int32_t>(r.Int(0, 0));
}

bool PostgresPortalStore::RemoveAccount(const std::string& userName) {
  Lease lease = Borrow();
  Result r = Run(lease.get(), "DELETE FROM accounts WHERE user_name = $1", {userName});
  // PQcmdTuples gives the number of deleted rows as text, "0" or "1" since names are unique. The
  // client's results and parameters stay, as no foreign key ties them to the account.
  return std::string_view(PQcmdTuples(r.Raw())) != "0";
}

std::optional<Account> PostgresPortalStore::FindAccount(const std::string& userName) {
  static const std::string sql =
      std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE user_name = $1";
  Lease lease = Borrow();
  // The unique name allows at most one row, so the first is the whole answer.
  auto found = ReadAccounts(Run(lease.get(), sql.c_str(), {userName}));
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::optional<Account> PostgresPortalStore::FindAccountById(std::int32_t clientId) {
  static const std::string sql =
      std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE client_id = $1";
  Lease lease = Borrow();
  auto found = ReadAccounts(Run(lease.get(), sql.c_str(), {Num(clientId)}));
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<Account> PostgresPortalStore::Accounts() {
  static const std::string sql =
      std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY client_id";
  Lease lease = Borrow();
  return ReadAccounts(Run(lease.get(), sql.c_str()));
}

}  // namespace server
