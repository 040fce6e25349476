// The loopback HTTPS test server: certificates made with OpenSSL at start, requests served by
// cpp-httplib.
#include "tests/support/LoopbackHttpsServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pailtap::test {
namespace {

// Serves HTTPS on the loopback address with certificates made at start, records what arrives and
// answers as the test has chosen. The constructor makes an authority, signs the server's
// certificate with it, writes the authority to a file for clients to trust, and starts the accept
// thread. Requests then run through Impl::Handle on the server's threads and share the log, the
// responder and the expected credentials with the test's thread under one mutex. A second mutex
// guards the table of live connections, which TLS callbacks fill and the destructor uses to end
// them. The remaining functions supply an unrelated authority, a port that refuses connections and
// SOAP texts.
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// An elliptic-curve key is generated far faster than an RSA key, which counts because each server
// makes two.
Key MakeKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Both certificates go into the context: "hash" is computed from the subject's key, and "keyid"
  // is taken from the issuer.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  // Position -1 appends. The certificate keeps its own copy, so ours is freed next.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Serial numbers must differ between authorities made in one run, or a verifier could mix them up.
long NextSerial() {
  static std::mutex mutex;
  // Starts from the clock, so that separate runs differ as well. The mask keeps 30 bits, at most
  // 1,073,741,823, which is positive and leaves room to count up even in a 32-bit long.
  static long serial =
      static_cast<long>(std::chrono::system_clock::now().time_since_epoch().count() & 0x3FFFFFFF);
  std::lock_guard lock(mutex);
  return ++serial;
}

// Without an issuer the certificate is signed with its own key and names itself as issuer. The key
// and subject are set before the steps that read them, and signing comes last because the
// signature covers all the other fields.
Cert MakeCert(EVP_PKEY* key, const char* commonName, X509* issuerCert, EVP_PKEY* issuerKey,
              bool isCa) {
  Cert cert(X509_new());
  Check(cert != nullptr, "allocation");
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), NextSerial());
  // Starting an hour in the past keeps a small clock difference from making the certificate "not
  // yet valid".
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Pailtap tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* issuer = issuerCert ? issuerCert : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
  AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
  // Copies the issuer's subject key identifier. For a self-signed certificate that is the
  // extension added just above, so these two lines cannot be swapped.
  AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid:always");
  if (isCa) {
    AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
    // Clients compare the host in the address with these entries, not just the common name. The IP
    // entry serves Url() and the DNS entry serves LocalhostUrl().
    AddExtension(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // X509_sign returns the signature's length, or 0 on failure.
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// Returns the path of a new file that the caller has to remove. mkstemp both creates the file and
// fills in its name.
std::string WritePemTempFile(X509* cert) {
  char path[] = "/tmp/pailtap-test-ca-XXXXXX";
  const int fd = mkstemp(path);
  Check(fd >= 0, "temporary file");
  FILE* f = fdopen(fd, "w");
  Check(f != nullptr, "temporary file");
  // The result is kept and checked after fclose, so a failed write does not leave the file open
  // when Check throws.
  const bool ok = PEM_write_X509(f, cert) == 1;
  std::fclose(f);
  Check(ok, "writing the authority");
  return path;
}

std::string HeaderOrEmpty(const httplib::Request& req, const char* name) {
  return req.has_header(name) ? req.get_header_value(name) : std::string();
}

}  // namespace

std::string BasicAuthorization(std::string_view user, std::string_view password) {
  std::string plain = std::string(user) + ":" + std::string(password);
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
  // terminating zero. For "a:bc", 4 bytes, that is 4 * 2 + 1 = 9; the call returns 8 and the
  // resize below drops the zero.
  std::string out(4 * ((plain.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size()));
  out.resize(static_cast<size_t>(n));
  return "Basic " + out;
}

struct LoopbackHttpsServer::Impl {
  Key caKey, serverKey;
  Cert caCert, serverCert;
  std::string caFile;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;

  // Guards the fields from here through challenge. It is not held while a responder runs.
  mutable std::mutex mutex;
  std::condition_variable released;
  bool stopping = false;
  std::vector<ReceivedRequest> requests;
  Responder responder;
  // While empty, requests pass whatever authorization they carry.
  std::optional<std::string> expectedAuthorization;
  std::string challenge;

  // Live TLS connections by their SSL object: the server waits seconds on an idle kept-alive
  // connection before it notices a stop, so the destructor shuts them down itself.
  std::mutex connectionsMutex;
  std::map<const SSL*, int> connections;

  // Reserves one slot on SSL objects, once per process, with OnSslFree as its clean-up callback.
  // The slot leads from a connection back to the Impl that owns it.
  static int ExIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &Impl::OnSslFree);
    return index;
  }
  // OpenSSL calls this at many points of a connection; only the start of a handshake matters here.
  // A connection whose slot is already filled has been recorded before and is left alone.
  static void OnInfo(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START)) return;
    auto* self = static_cast<Impl*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!self || SSL_get_ex_data(ssl, ExIndex())) return;
    SSL_set_ex_data(const_cast<SSL*>(ssl), ExIndex(), self);
    std::lock_guard lock(self->connectionsMutex);
    self->connections[ssl] = SSL_get_fd(ssl);
  }
  // Runs inside SSL_free, before the server closes the socket, so a recorded fd is never stale.
  static void OnSslFree(void* parent, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    auto* self = static_cast<Impl*>(ptr);
    // The callback is registered for the whole process, so it also runs for SSL objects that
    // OnInfo never marked, such as those of clients in the same test. Their slot is null.
    if (!self) return;
    std::lock_guard lock(self->connectionsMutex);
    self->connections.erase(static_cast<const SSL*>(parent));
  }
  // Uses shutdown, not close: a thread blocked on the socket wakes up, while the descriptor stays
  // with the server, which closes it. Holding the lock keeps OnSslFree from finishing for a listed
  // connection meanwhile, so its descriptor cannot be reused under us.
  void ShutDownConnections() {
    std::lock_guard lock(connectionsMutex);
    for (const auto& [ssl, fd] : connections)
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.contentType = HeaderOrEmpty(req, "Content-Type");
    r.soapAction = HeaderOrEmpty(req, "SOAPAction");
    r.authorization = HeaderOrEmpty(req, "Authorization");
    r.body = req.body;
    for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
    r.remotePort = req.remote_port;

    Responder respond;
    std::optional<std::string> expected;
    std::string challengeText;
    {
      // Records the request before the credentials are checked, so Requests() also shows those
      // answered with 401. The settings are copied so that the responder runs unlocked: it may
      // block or call Respond() or Requests() without a deadlock.
      std::lock_guard lock(mutex);
      requests.push_back(r);
      respond = responder;
      expected = expectedAuthorization;
      challengeText = challenge;
    }
    // Compares the whole header text. A request without the header has an empty string here and
    // gets the challenge too.
    if (expected && r.authorization != *expected) {
      res.status = 401;
      res.set_header("WWW-Authenticate", challengeText);
      res.set_content("<html><body>401 Unauthorized</body></html>", "text/html");
      return;
    }
    // Until a test sets an answer, each request that gets this far receives an empty 404.
    CannedAnswer answer = respond ? respond(r) : CannedAnswer{404, "", "text/plain", false};
    if (answer.hang) {
      std::unique_lock lock(mutex);
      // Holds the request open until the destructor sets stopping, so a client sees silence for as
      // long as the server lives. The predicate covers stray wake-ups and a stop that came before
      // the wait.
      released.wait(lock, [&] { return stopping; });
      return;
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
  }
};

LoopbackHttpsServer::LoopbackHttpsServer() : m_impl(std::make_unique<Impl>()) {
  Impl& d = *m_impl;
  d.caKey = MakeKey();
  d.caCert = MakeCert(d.caKey.get(), "Pailtap test authority", nullptr, nullptr, true);
  d.serverKey = MakeKey();
  d.serverCert = MakeCert(d.serverKey.get(), "127.0.0.1", d.caCert.get(), d.caKey.get(), false);
  d.caFile = WritePemTempFile(d.caCert.get());

  d.server = std::make_unique<httplib::SSLServer>(d.serverCert.get(), d.serverKey.get());
  if (!d.server->is_valid()) throw std::runtime_error("loopback server: TLS set-up failed");
  d.server->set_tcp_nodelay(true);              // headers and body go out in separate writes
  d.server->set_keep_alive_max_count(1000000);  // a kept connection stays kept, as on a real server
  // The info callback finds its Impl through this pointer, so it is set before the callback and
  // before connections are accepted.
  SSL_CTX_set_app_data(d.server->ssl_context(), &d);
  SSL_CTX_set_info_callback(d.server->ssl_context(), &Impl::OnInfo);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    m_impl->Handle(req, res);
  };
  d.server->Post(R"(.*)", handler);
  d.server->Get(R"(.*)", handler);
  d.server->Put(R"(.*)", handler);
  // Binding happens here and not on the thread, so the port is known when the constructor returns.
  d.port = d.server->bind_to_any_port("127.0.0.1");
  if (d.port <= 0) throw std::runtime_error("loopback server: no port");
  d.thread = std::thread([this] { m_impl->server->listen_after_bind(); });
  // stop() is only heard once the accept loop runs.
  while (!d.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters. Waiting handlers are released first, then accepting stops, then the open
// connections are cut; without these steps the join could wait for a hanging answer or an idle
// connection.
LoopbackHttpsServer::~LoopbackHttpsServer() {
  {
    // Changing the flag under the lock keeps a handler from missing the wake-up between testing
    // the flag and going to sleep.
    std::lock_guard lock(m_impl->mutex);
    m_impl->stopping = true;
  }
  m_impl->released.notify_all();
  m_impl->server->stop();
  m_impl->ShutDownConnections();
  if (m_impl->thread.joinable()) m_impl->thread.join();
  // Freeing the server explicitly keeps the connection table and its mutex alive for any OnSslFree
  // call. Left to Impl's destructor, both would go first, as they are declared after the server.
  m_impl->server.reset();
  std::remove(m_impl->caFile.c_str());
}

int LoopbackHttpsServer::Port() const { return m_impl->port; }

std::string LoopbackHttpsServer::Url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(m_impl->port) + std::string(path);
}

std::string LoopbackHttpsServer::LocalhostUrl(std::string_view path) const {
  return "https://localhost:" + std::to_string(m_impl->port) + std::string(path);
}

const std::string& LoopbackHttpsServer::CaFile() const { return m_impl->caFile; }

void LoopbackHttpsServer::Answer(CannedAnswer answer) {
  Respond([answer = std::move(answer)](const ReceivedRequest&) { return answer; });
}

// Applies to requests that arrive from now on; a request already being answered keeps the
// responder it copied.
void LoopbackHttpsServer::Respond(Responder responder) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->responder = std::move(responder);
}

// Stores the complete header value, so Handle only has to compare strings.
void LoopbackHttpsServer::RequireBasic(std::string_view user, std::string_view password,
                                       std::string challenge) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->expectedAuthorization = BasicAuthorization(user, password);
  m_impl->challenge = std::move(challenge);
}

void LoopbackHttpsServer::AcceptAnyAuthorization() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->expectedAuthorization.reset();
}

// Returns a copy, so the caller can go through it while further requests arrive.
std::vector<ReceivedRequest> LoopbackHttpsServer::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->requests;
}

void LoopbackHttpsServer::ClearRequests() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->requests.clear();
}

// A proper authority that did not sign the server's certificate, so a client that trusts only this
// file must reject the server.
UnrelatedCaFile::UnrelatedCaFile() {
  Key key = MakeKey();
  Cert cert = MakeCert(key.get(), "Pailtap unrelated authority", nullptr, nullptr, true);
  m_path = WritePemTempFile(cert.get());
}

UnrelatedCaFile::~UnrelatedCaFile() { std::remove(m_path.c_str()); }

int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free one; getsockname below tells which it was.
  addr.sin_port = 0;
  socklen_t len = sizeof(addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  // Bound but never listening: connections to it are refused while we hold it, and the
  // kernel does not hand the port to anyone else.
  static std::vector<int> held;
  static std::mutex heldMutex;
  std::lock_guard lock(heldMutex);
  held.push_back(fd);
  return ntohs(addr.sin_port);
}

// Inserts the content as it stands: it must be well-formed XML and may use the prefix "s".
std::string WcfEnvelope(std::string_view bodyContent) {
  return std::string(
             R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)") +
         std::string(bodyContent) + "</s:Body></s:Envelope>";
}

// Means the same to a SOAP reader as WcfEnvelope but adds an XML declaration, another prefix, an
// empty header and line breaks. A reader that looks for the text "s:Body", or takes the first
// child for the body, fails on it.
std::string OtherStyleEnvelope(std::string_view bodyContent) {
  return std::string(
             R"(<?xml version="1.0" encoding="utf-8"?>)"
             "\n"
             R"(<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" )"
             R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">)"
             "\n  <soapenv:Header/>\n  <soapenv:Body>") +
         std::string(bodyContent) + "</soapenv:Body>\n</soapenv:Envelope>\n";
}

// The "s" in the fault code is the prefix bound by WcfEnvelope. The fault text is not escaped
// here, so characters such as & or < must arrive already escaped.
std::string SoapFaultEnvelope(std::string_view faultString) {
  return WcfEnvelope(
      std::string(R"(<s:Fault><faultcode>s:Server</faultcode><faultstring xml:lang="en-US">)") +
      std::string(faultString) + "</faultstring></s:Fault>");
}

}  // namespace pailtap::test
