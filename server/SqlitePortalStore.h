// The portal's storage in one SQLite file: WAL, every write synced before it is acknowledged.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/PortalStore.h"

struct sqlite3;

namespace server {

/// PortalStore over SQLite. Readers run in parallel on a small pool of connections; writers take
/// turns (SQLite has one writer at a time) and each commit is synced to disk first. Uploads that
/// arrive while a commit is being synced go together in the next one (group commit), and each is
/// acknowledged only once that commit is on disk.
class SqlitePortalStore final : public PortalStore {
 public:
  /// Opens or creates `path` and brings its schema to the current version; throws StoreError.
  explicit SqlitePortalStore(const std::string& path, int connections = 4);
  ~SqlitePortalStore() override;
  SqlitePortalStore(const SqlitePortalStore&) = delete;
  SqlitePortalStore& operator=(const SqlitePortalStore&) = delete;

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

  /// Stores many results in one transaction (benchmarks and imports fill large rankings with it).
  void AddResults(const std::vector<NewResult>& results);
  /// The schema version the file is at.
  int SchemaVersion();

 private:
  class Connection;
  class Lease;

  Lease Borrow();
  void Give(std::unique_ptr<Connection> connection);

  std::string m_path;
  std::mutex m_mutex;
  std::condition_variable m_free;
  std::vector<std::unique_ptr<Connection>> m_idle;
  std::mutex m_writeMutex;  // one writer at a time, so writers queue here rather than spin on BUSY

  // Group commit: uploads wait in m_pending; the first one to find no commit under way becomes the
  // leader and commits everything pending in one transaction.
  struct PendingUpload;
  std::mutex m_groupMutex;
  std::condition_variable m_groupDone;
  std::vector<PendingUpload*> m_pending;
  bool m_committing = false;
};

}  // namespace server
