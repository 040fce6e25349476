// A real portal in the test process: a certificate made for 127.0.0.1 and localhost, a fresh
// SQLite store, both services and the HTTPS server on a free port, with the clients' settings
// pointed at it.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "server/ClientAccountService.h"
#include "server/LoginThrottle.h"
#include "server/PasswordHasher.h"
#include "server/PortalServer.h"
#include "server/ScoreService.h"
#include "server/SqlitePortalStore.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace pailtap::test {

/// Writes a self-signed certificate (also its own authority) and its key as PEM files.
void WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile);

/// The cheapest Argon2id cost libsodium takes, so tests spend no time hashing.
server::PasswordHasher::Cost CheapHashCost();

/// The HTTP passwords the test server and the clients agree on.
inline constexpr const char* kTestScorePassword = "1111-2222-3333";
inline constexpr const char* kTestClientPassword = "4444-5555-6666";

/// An in-process portal; the built-in endpoints, passwords and CA file of the clients point at it
/// for the fixture's lifetime.
class PortalTestServer {
 public:
  /// `tune` may change the server's options before it starts.
  explicit PortalTestServer(std::function<void(server::PortalServerOptions&)> tune = {},
                            server::LoginThrottle::Limits limits = {});
  ~PortalTestServer();

  /// "https://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const;
  int Port() const { return http->Port(); }
  /// Adds an account with this password (hashed as the command does) and returns its number.
  std::int32_t AddAccount(const std::string& name, const std::string& password,
                          std::optional<std::string> email = std::nullopt,
                          std::optional<std::string> country = std::nullopt);

  TempDir dir{"portal"};
  std::string certFile;
  std::string keyFile;
  std::unique_ptr<server::SqlitePortalStore> store;
  server::PasswordHasher hasher{CheapHashCost()};
  std::unique_ptr<server::LoginThrottle> throttle;
  std::unique_ptr<server::ScoreService> score;
  std::unique_ptr<server::ClientAccountService> client;
  std::unique_ptr<server::PortalServer> http;

 private:
  std::unique_ptr<ScopedEnv> m_env[6];
};

}  // namespace pailtap::test
