// The in-process portal of the server tests, and the certificate it serves.
#include "tests/server/PortalTestServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sodium.h>

#include <cstdio>
#include <stdexcept>

#include "BaseService/WebServices/MD5Hash.h"

namespace pailtap::test {
namespace {

// Failures become exceptions, not GoogleTest assertions, because this code runs inside
// constructors and helpers outside a test body.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// The certificate is passed as both issuer and subject, as it signs itself. The "hash" value is
// computed from its public key, so the key must be set before this is called. X509_add_ext stores
// a copy, hence the free.
void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

void WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Check(key != nullptr, "key");
  X509* cert = X509_new();
  // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago until two days ahead, which tolerates a slightly wrong clock.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert, NID_subject_key_identifier, "hash");
  AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // The signature covers all fields and extensions, so it has to come after them.
  Check(X509_sign(cert, key, EVP_sha256()) > 0, "signing");
  FILE* c = std::fopen(certFile.c_str(), "w");
  FILE* k = std::fopen(keyFile.c_str(), "w");
  Check(c && k, "files");
  // The result is kept until files and OpenSSL objects are released, and checked last.
  const bool ok = PEM_write_X509(c, cert) == 1 &&
                  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(c);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  Check(ok, "writing");
}

// The lowest operation count libsodium accepts keeps account tests quick.
server::PasswordHasher::Cost CheapHashCost() { return {crypto_pwhash_OPSLIMIT_MIN, 64}; }

// The order matters: the certificate must exist before the server loads it, and the store before
// the services that refer to it.
PortalTestServer::PortalTestServer(std::function<void(server::PortalServerOptions&)> tune,
                                   server::LoginThrottle::Limits limits) {
  certFile = (dir / "cert.pem").string();
  keyFile = (dir / "key.pem").string();
  WriteSelfSignedCertificate(certFile, keyFile);
  store = std::make_unique<server::SqlitePortalStore>((dir / "portal.sqlite3").string(), 4);
  throttle = std::make_unique<server::LoginThrottle>(limits);
  score = std::make_unique<server::ScoreService>(*store);
  client = std::make_unique<server::ClientAccountService>(*store, hasher, *throttle);
  server::PortalServerOptions o;
  // Port 0 lets the system pick a free one, so Url gives a usable address just after Start.
  o.port = 0;
  o.certFile = certFile;
  o.keyFile = keyFile;
  o.workers = 8;
  o.scorePassword = kTestScorePassword;
  o.clientPassword = kTestClientPassword;
  // Runs after the defaults, so a test can override any of them, and before the server is built
  // from them.
  if (tune) tune(o);
  http = std::make_unique<server::PortalServer>(o, score->Soap(), client->Soap());
  http->Start();
  // The environment belongs to the whole process, so two portals alive at once would overwrite
  // each other's addresses.
  m_env[0] = std::make_unique<ScopedEnv>("PAILTAP_CA_FILE", certFile);
  m_env[1] = std::make_unique<ScopedEnv>("PAILTAP_PRODUCT_SERVICE_URL", Url(server::kScorePath));
  m_env[2] = std::make_unique<ScopedEnv>("PAILTAP_CLIENT_SERVICE_URL", Url(server::kClientPath));
  m_env[3] = std::make_unique<ScopedEnv>("PAILTAP_PRODUCT_SERVICE_PASSWORD", kTestScorePassword);
  m_env[4] = std::make_unique<ScopedEnv>("PAILTAP_CLIENT_SERVICE_PASSWORD", kTestClientPassword);
  m_env[5] = std::make_unique<ScopedEnv>("PAILTAP_HTTP_TIMEOUT_MS", "10000");
}

// The server goes first, while the services and store its requests use still exist.
PortalTestServer::~PortalTestServer() { http.reset(); }

std::string PortalTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(http->Port()) + path;
}

std::int32_t PortalTestServer::AddAccount(const std::string& name, const std::string& password,
                                          std::optional<std::string> email,
                                          std::optional<std::string> country) {
  server::Account a;
  a.userName = name;
  // The password is reduced to its MD5 text before hashing, the form in which
  // ValidateUsernamePassword sends it.
  a.passwordHash = hasher.Hash(BaseService::WebServices::MD5Hash::GetMD5hashFromString(password));
  a.email = std::move(email);
  a.country = std::move(country);
  a.dateCreated = server::DateTime::UtcNow();
  return store->AddAccount(a);
}

}  // namespace pailtap::test
