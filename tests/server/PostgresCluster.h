// A throwaway PostgreSQL cluster for the storage tests: Debian's server binaries, a private
// folder, a Unix socket only (no TCP port), run as an unprivileged user when the tests run as root.
#pragma once
#include <string>

namespace pailtap::test {

/// The cluster of this test process, started on first use and stopped at exit.
class PostgresCluster {
 public:
  /// The running cluster, or nullptr when none can start here; Reason() then says why.
  static PostgresCluster* Get();
  /// Why no cluster could start.
  static const std::string& Reason();

  /// A new empty database; returns its postgresql:// address (empty when it could not be made).
  std::string NewDatabase();

  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

 private:
  PostgresCluster() = default;
  bool Start(std::string& why);

  std::string m_dir;
  std::string m_bin;
  std::string m_runAs;  // "runuser -u nobody -- " when we are root, else empty
  int m_databases = 0;
};

}  // namespace pailtap::test
