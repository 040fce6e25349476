// The portal's storage in a PostgreSQL database, through libpq, behind the same interface as the
// SQLite store.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/PortalStore.h"

struct pg_conn;

namespace server {

/// PortalStore over PostgreSQL. A small pool of connections; every write is one transaction
/// committed (and so flushed, with the server's default synchronous commit) before it returns.
class PostgresPortalStore final : public PortalStore {
 public:
  /// Connects to `conninfo` (a postgresql:// URI or key=value text) and migrates the schema;
  /// throws StoreError.
  explicit PostgresPortalStore(const std::string& conninfo, int connections = 4);
  ~PostgresPortalStore() override;
  PostgresPortalStore(const PostgresPortalStore&) = delete;
  PostgresPortalStore& operator=(const PostgresPortalStore&) = delete;

  // The PortalStore operations, as documented there.
  std::int64_t AddResult(const NewResult& result) override;
  std::vector<RankedRow> BestPerClient(const std::string& pid, std::int64_t firstRank,
                                       std::int32_t count) override;
  std::vector<RankedRow> AllResults(const std::string& pid, std::int32_t count) override;
  std::vector<RankedRow> ClientResults(const std::string& pid, const std::string& cid,
                                       std::int32_t count) override;
  std::int64_t ClientCount(const std::string& pid) override;
  std::vector<StoredParam> Params(const std::string& pid, const std::string& cid) override;
  void SetParam(const std::string& pid, const std::string& cid, const std::string& name,
                const std::optional<std::string>& value) override;
  std::int32_t AddAccount(const Account& account) override;
  bool RemoveAccount(const std::string& userName) override;
  std::optional<Account> FindAccount(const std::string& userName) override;
  std::optional<Account> FindAccountById(std::int32_t clientId) override;
  std::vector<Account> Accounts() override;

 private:
  class Lease;
  Lease Borrow();
  void Give(pg_conn* connection);

  std::string m_conninfo;
  std::mutex m_mutex;
  std::condition_variable m_free;
  std::vector<pg_conn*> m_idle;
  std::vector<pg_conn*> m_all;
};

}  // namespace server
