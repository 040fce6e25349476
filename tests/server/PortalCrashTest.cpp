// The built server killed with SIGKILL in the middle of a stream of uploads, again and again:
// every upload it answered OK must be in the ranking once it is back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "server/PortalServer.h"
#include "server/SqlitePortalStore.h"
#include "tests/server/PortalTestServer.h"
#include "tests/server/PostgresCluster.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace ws = BaseService::WebServices;
using pailtap::test::ScopedEnv;

const std::string kBinary = std::string(PAILTAP_TEST_BINARY_DIR) + "/apps/pailtap-portal";

// One run of the server as a child process on a free port.
class ChildServer {
 public:
  ChildServer(const std::string& dataDir, const std::string& database, const std::string& cert,
              const std::string& key)
      : m_portFile(dataDir + "/port") {
    // All rounds share one data folder, so a port file left by the killed server would be read as
    // the new server's port.
    std::remove(m_portFile.c_str());
    m_pid = fork();
    if (m_pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      // Port 0 lets the system pick a free port, which the server then reports through the port
      // file. The list is variadic and must end with a null pointer of the right type, hence the
      // cast.
      execl(kBinary.c_str(), "pailtap-portal", "--data-dir", dataDir.c_str(), "--database",
            database.c_str(), "serve", "--cert", cert.c_str(), "--key", key.c_str(), "--port", "0",
            "--port-file", m_portFile.c_str(), static_cast<char*>(nullptr));
      // Reached only if the program could not be started. A plain exit would run the test
      // program's exit handlers and flush its copied output buffers in the child.
      _exit(127);
    }
    // Polls for up to about ten seconds (1000 waits of 10 ms). A missing or still empty file
    // leaves the port at 0, and so does a server that never starts, which the caller must check.
    for (int i = 0; i < 1000 && m_port == 0; ++i) {
      std::ifstream in(m_portFile);
      if (!(in >> m_port)) m_port = 0;
      if (m_port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~ChildServer() { Kill(SIGKILL); }
  int Port() const { return m_port; }
  void Kill(int sig) {
    // Makes a second call harmless, such as the destructor after the test's own kill. It also
    // covers a failed fork, where signalling process -1 would reach every process the user may
    // signal.
    if (m_pid <= 0) return;
    kill(m_pid, sig);
    int status = 0;
    // Waits until the child is really gone, so the next round never starts beside a server still
    // holding the database.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

 private:
  std::string m_portFile;
  pid_t m_pid = -1;
  int m_port = 0;
};

class PortalCrashTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PortalCrashTest, EveryAcknowledgedUploadSurvivesAKillDuringAStreamOfUploads) {
  ASSERT_EQ(access(kBinary.c_str(), X_OK), 0) << kBinary;
  pailtap::test::TempDir dir{"crash"};
  std::string database = "sqlite";
  if (GetParam() == "postgresql") {
    auto* cluster = pailtap::test::PostgresCluster::Get();
    if (!cluster)
      GTEST_SKIP() << "PostgreSQL cannot start here: " << pailtap::test::PostgresCluster::Reason();
    database = cluster->NewDatabase();
    ASSERT_FALSE(database.empty());
  }
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  // The certificate is self-signed, so the same file serves as the server's certificate and as the
  // authority the clients trust.
  pailtap::test::WriteSelfSignedCertificate(cert, key);
  ScopedEnv trust("PAILTAP_CA_FILE", cert);
  // Set before any server is forked, because the child inherits the environment as it is at that
  // moment. The uploaders log in with the same password.
  ScopedEnv password("PAILTAP_PRODUCT_SERVICE_PASSWORD", pailtap::test::kTestScorePassword);
  ScopedEnv timeout("PAILTAP_HTTP_TIMEOUT_MS", "3000");

  std::mt19937 rng(7);
  std::mutex ackMutex;
  std::set<int> acknowledged;
  // Counts on through all rounds, so a number is never sent twice and a stored result identifies
  // exactly one upload.
  std::atomic<int> next{0};
  constexpr int kRounds = 6, kUploaders = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChildServer child(dir.path().string(), database, cert, key);
    // Must fail before the uploaders start: leaving the scope with threads not yet joined would
    // end the whole test program.
    ASSERT_GT(child.Port(), 0) << "the server came up";
    const std::string url =
        "https://127.0.0.1:" + std::to_string(child.Port()) + server::kScorePath;
    std::atomic<bool> stop{false};
    std::atomic<int> roundAcks{0};
    std::vector<std::thread> uploaders;
    for (int t = 0; t < kUploaders; ++t)
      uploaders.emplace_back([&] {
        ws::ProductResultService proxy(
            url, ws::HttpCredential{"gameservice", pailtap::test::kTestScorePassword});
        while (!stop) {
          const int n = next++;
          ws::SaveResultRequest r;
          r.Pid = "pail";
          // Spreads the uploads over seven clients, c0 to c6; numbers 2, 9 and 16 all go to c2.
          // This gives the grouped ranking several results per client to choose from.
          r.Cid = "c" + std::to_string(n % 7);
          r.NickName = "n" + std::to_string(n);
          r.Result = ws::Decimal::FromInt64(n);
          r.ResultSpecified = true;
          try {
            const auto answer = proxy.PutResultForProductAndClient(r);
            if (answer && answer->Status == ws::EnumsServiceStatus::OK) {
              std::lock_guard lock(ackMutex);
              // Recorded only after an OK answer has arrived, so the set holds exactly what the
              // server promised to keep.
              acknowledged.insert(n);
              ++roundAcks;
            }
          } catch (const std::exception&) {
            // The server went away mid-call: this upload was never acknowledged.
          }
        }
      });
    // Let some uploads land, then kill at a moment the test does not choose exactly.
    while (roundAcks < 5) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Adds 20 to 169 ms. The fixed seed repeats the delays, but where the kill lands among the
    // uploads still depends on scheduling.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 150));
    // The kill comes before the stop flag so that uploaders are still sending when it strikes.
    // They use this round's local variables and must be joined before the round ends.
    child.Kill(SIGKILL);
    stop = true;
    for (auto& t : uploaders) t.join();
  }

  auto opened = server::OpenPortalStore(database, dir.path().string(), 1);
  server::PortalStore& store = *opened;
  std::set<int> stored;
  std::map<std::string, int> bestOf;
  for (const server::RankedRow& row : store.AllResults("pail", 1'000'000)) {
    const int n = std::stoi(row.result.ToString());
    stored.insert(n);
    // Uploads start at 0, so -1 is below any real result and the first row of a client always
    // replaces it.
    bestOf[row.cid] = std::max(bestOf.count(row.cid) ? bestOf[row.cid] : -1, n);
  }
  std::vector<int> lost;
  // The check goes one way only. A kill can fall between storing an upload and answering it, so
  // stored results without an acknowledgement are allowed.
  for (int n : acknowledged)
    if (!stored.count(n)) lost.push_back(n);
  EXPECT_TRUE(lost.empty()) << lost.size() << " acknowledged uploads are missing, first "
                            << (lost.empty() ? -1 : lost.front());
  // Each of the six rounds waits for five acknowledgements before its kill, so at least 30 must be
  // there; an empty set would pass the check above without proving anything.
  EXPECT_GE(acknowledged.size(), static_cast<std::size_t>(kRounds * 5));
  ::testing::Test::RecordProperty("acknowledged", static_cast<int>(acknowledged.size()));
  ::testing::Test::RecordProperty("stored", static_cast<int>(stored.size()));
  // The grouped ranking agrees with the results that are there.
  for (const server::RankedRow& row : store.BestPerClient("pail", 1, 100))
    EXPECT_EQ(std::stoi(row.result.ToString()), bestOf[row.cid]) << row.cid;
}

// Runs the test once per backend and uses the backend's name as the test's suffix, so a failure
// shows which one lost data.
INSTANTIATE_TEST_SUITE_P(Backends, PortalCrashTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
