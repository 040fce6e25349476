// The in-process portal of the server tests, and the certificate it serves.
#include "tests/server/PortalTestServer.h"

#include <sodium.h>

#include "BaseService/WebServices/MD5Hash.h"

namespace pailtap::test {

server::PasswordHasher::Cost CheapHashCost() { return {crypto_pwhash_OPSLIMIT_MIN, 64}; }

PortalTestServer::PortalTestServer(const std::function<void(server::PortalServerOptions&)>& tune,
                                   server::LoginThrottle::Limits limits) {
  certFile = (dir / "cert.pem").string();
  keyFile = (dir / "key.pem").string();
  WriteSelfSignedCertificate(certFile, keyFile);
  store = std::make_unique<server::SqlitePortalStore>((dir / "portal.sqlite3").string(), 4);
  throttle = std::make_unique<server::LoginThrottle>(limits);
  score = std::make_unique<server::ScoreService>(*store);
  client = std::make_unique<server::ClientAccountService>(*store, hasher, *throttle);
  server::PortalServerOptions o;
  o.port = 0;
  o.certFile = certFile;
  o.keyFile = keyFile;
  o.workers = 8;
  o.scorePassword = kTestScorePassword;
  o.clientPassword = kTestClientPassword;
  if (tune) tune(o);
  http = std::make_unique<server::PortalServer>(o, score->Soap(), client->Soap());
  http->Start();
  m_env[0] = std::make_unique<ScopedEnv>("PAILTAP_CA_FILE", certFile);
  m_env[1] = std::make_unique<ScopedEnv>("PAILTAP_PRODUCT_SERVICE_URL", Url(server::kScorePath));
  m_env[2] = std::make_unique<ScopedEnv>("PAILTAP_CLIENT_SERVICE_URL", Url(server::kClientPath));
  m_env[3] = std::make_unique<ScopedEnv>("PAILTAP_PRODUCT_SERVICE_PASSWORD", kTestScorePassword);
  m_env[4] = std::make_unique<ScopedEnv>("PAILTAP_CLIENT_SERVICE_PASSWORD", kTestClientPassword);
  m_env[5] = std::make_unique<ScopedEnv>("PAILTAP_HTTP_TIMEOUT_MS", "10000");
}

PortalTestServer::~PortalTestServer() { http.reset(); }

std::string PortalTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(http->Port()) + path;
}

std::int32_t PortalTestServer::AddAccount(const std::string& name, const std::string& password,
                                          std::optional<std::string> email,
                                          std::optional<std::string> country) {
  server::Account a;
  a.userName = name;
  a.passwordHash = hasher.Hash(BaseService::WebServices::MD5Hash::GetMD5hashFromString(password));
  a.email = std::move(email);
  a.country = std::move(country);
  a.dateCreated = server::DateTime::UtcNow();
  return store->AddAccount(a);
}

}  // namespace pailtap::test
