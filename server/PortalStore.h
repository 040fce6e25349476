// What the portal keeps: results, the product and client parameters, and the accounts; one
// interface over SQLite and PostgreSQL.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseService/Utils/DateTime.h"
#include "BaseService/Utils/Decimal.h"

namespace server {

using BaseService::Utils::DateTime;
using BaseService::Utils::Decimal;

/// One finished game as uploaded.
struct NewResult {
  std::string pid;
  std::string cid;
  Decimal result;
  std::optional<Decimal> duration;
  std::optional<std::string> cidE;
  std::optional<std::string> nickName;
  std::optional<std::string> did;
  std::optional<std::string> deviceDescription;
  std::optional<std::int32_t> deviceType;
  std::optional<DateTime> dateStart;
  std::optional<DateTime> dateEnd;
  DateTime dateCreated;  ///< UTC, set by the service
};

/// One row of a ranking as the store returns it; rows come best first.
struct RankedRow {
  std::int64_t id = 0;  ///< upload order: a smaller id was stored earlier
  std::string cid;
  std::optional<std::string> country;
  DateTime dateCreated;
  std::optional<Decimal> duration;
  std::optional<std::string> nickName;
  Decimal result;
};

/// A named parameter of a product (game parameter) or of a client for a product.
struct StoredParam {
  std::string name;
  std::optional<std::string> value;
};

/// A portal account. `passwordHash` is the memory-hard hash of the MD5 text the client sends.
struct Account {
  std::int32_t clientId = 0;
  std::string userName;
  std::string passwordHash;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> email;
  std::optional<std::string> tel;
  std::optional<std::string> country;
  DateTime dateCreated;
};

/// A storage failure (cannot open, schema from a newer build, constraint broken); the services turn
/// it into an ERR answer or a server fault.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The portal's storage. Every method is safe to call from several threads at once. A method that
/// writes returns only once the change is durable.
class PortalStore {
 public:
  virtual ~PortalStore() = default;

  /// Stores one result; returns its id. The client's best result of the product is kept up to date
  /// in the same transaction.
  virtual std::int64_t AddResult(const NewResult& result) = 0;
  /// Each client's best result of `pid` once, best first (ties: earlier upload first), ranks
  /// `firstRank` (from 1) to `firstRank + count - 1`.
  virtual std::vector<RankedRow> BestPerClient(const std::string& pid, std::int64_t firstRank,
                                               std::int32_t count) = 0;
  /// Every result of `pid`, best first, at most `count`.
  virtual std::vector<RankedRow> AllResults(const std::string& pid, std::int32_t count) = 0;
  /// The results of one client for `pid`, best first, at most `count`.
  virtual std::vector<RankedRow> ClientResults(const std::string& pid, const std::string& cid,
                                               std::int32_t count) = 0;
  /// Number of clients with a result for `pid`.
  virtual std::int64_t ClientCount(const std::string& pid) = 0;

  /// The parameters of `pid` for `cid`; an empty cid gives the product's own (game) parameters.
  virtual std::vector<StoredParam> Params(const std::string& pid, const std::string& cid) = 0;
  /// Sets one parameter (empty cid: a game parameter); none removes it.
  virtual void SetParam(const std::string& pid, const std::string& cid, const std::string& name,
                        const std::optional<std::string>& value) = 0;

  /// Adds an account and returns its client number; throws StoreError when the name is taken.
  virtual std::int32_t AddAccount(const Account& account) = 0;
  /// Removes an account; false when there was none of that name.
  virtual bool RemoveAccount(const std::string& userName) = 0;
  /// The account of that user name (exact match), or none.
  virtual std::optional<Account> FindAccount(const std::string& userName) = 0;
  /// The account with that client number, or none.
  virtual std::optional<Account> FindAccountById(std::int32_t clientId) = 0;
  /// Every account, by client number.
  virtual std::vector<Account> Accounts() = 0;
};

/// Opens the store named by `database`: empty or "sqlite" gives "portal.sqlite3" in `dataDir`;
/// "sqlite:PATH" a file; "postgresql://…" a PostgreSQL database. Creates or migrates the schema.
/// Throws StoreError.
std::unique_ptr<PortalStore> OpenPortalStore(const std::string& database,
                                             const std::string& dataDir, int connections = 4);

/// The text form of `value` that sorts like the number: equal widths, so byte order is numeric
/// order in both databases.
std::string RankKey(const Decimal& value);

}  // namespace server
