// cpp-httplib over OpenSSL: routes, Basic authentication in constant time, SOAP faults for what
// the HTTP layer refuses, and a watchdog that ends connections that dawdle over a request.
#include "server/PortalServer.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "BuildSettings.h"

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// Serves two SOAP services over one TLS listener, each with its own path, user and password. The
// constructor sets up TLS, routes and error answers, binds the port and starts the watchdog; Run
// or Start then accepts connections. A handshake enters its connection in a shared map with a
// deadline, handlers renew that deadline, and the watchdog shuts down sockets that overrun it.
// POST goes through Serve, which checks credentials and content type before calling the service,
// while GET goes through Describe. Stop ends listening and connections, and the destructor also
// ends the watchdog.
std::string Base64Decode(std::string_view in) {
  while (!in.empty() && (in.back() == ' ' || in.back() == '\t')) in.remove_suffix(1);
  // Base64 comes in groups of four characters; anything else, or an overlong text, gives an empty
  // result, in which Authorized finds no colon.
  if (in.empty() || in.size() % 4 != 0 || in.size() > 1024) return {};
  std::string out(in.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(in.data()),
                                static_cast<int>(in.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts the padding as decoded bytes. "YTpiYw==" has 8 characters and gives 6
  // bytes; the two '=' take off 2, which leaves "a:bc".
  std::size_t len = static_cast<std::size_t>(n);
  if (in.back() == '=') --len;
  if (in[in.size() - 2] == '=') --len;
  out.resize(len);
  return out;
}

// Compares without stopping at the first difference, so the time taken tells nothing about how
// much of a guess was right.
bool SameSecret(std::string_view a, std::string_view b) {
  const bool sameSize = a.size() == b.size();
  // With different sizes b is compared with itself, so the work depends on the configured secret
  // and not on the guess; sameSize then makes the result false.
  const std::string_view probe = sameSize ? a : b;
  return (CRYPTO_memcmp(probe.data(), b.data(), b.size()) == 0) && sameSize;
}

bool Authorized(const httplib::Request& req, const std::string& user, const std::string& password) {
  const std::string header = req.get_header_value("Authorization");
  // Six characters are "Basic" and its space. The scheme is compared in lower case, because HTTP
  // does not distinguish case there.
  if (header.size() < 6) return false;
  std::string scheme = header.substr(0, 6);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "basic ") return false;
  std::string_view rest = std::string_view(header).substr(6);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::string decoded = Base64Decode(rest);
  // The first colon separates the two parts, so a password may contain colons but a user name may
  // not.
  const std::size_t colon = decoded.find(':');
  if (colon == std::string::npos) return false;
  // Both comparisons finish before they are combined. Joined directly with &&, a wrong user name
  // would skip the second and answer sooner.
  const bool userOk = SameSecret(std::string_view(decoded).substr(0, colon), user);
  const bool passwordOk = SameSecret(std::string_view(decoded).substr(colon + 1), password);
  return userOk && passwordOk;
}

void SetFault(httplib::Response& res, int status, const char* code, const std::string& text) {
  res.status = status;
  res.set_content(SoapService::FaultEnvelope({code, text}), "text/xml; charset=utf-8");
}

// The name counts in any case and with any value, so "?wsdl" and "?WSDL=1" both ask for the
// description.
bool WantsWsdl(const httplib::Request& req) {
  for (const auto& [key, value] : req.params) {
    std::string k = key;
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (k == "wsdl") return true;
  }
  return false;
}

// The host part of the address a description names: the Host header when it is a plain host name
// or address with an optional port, else the address we are bound to.
std::string HostForAddress(const httplib::Request& req, const PortalServerOptions& o, int port) {
  // The header comes from the client and ends up in the address inside the XML, so a single
  // character outside the permitted set rejects it whole. Brackets and colons are let through for
  // forms such as "[::1]:8443".
  const std::string host = req.get_header_value("Host");
  bool plain = !host.empty() && host.size() < 256;
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
          c == '[' || c == ']'))
      plain = false;
  // The port passed in is the one really bound, since the option may be 0.
  return plain ? host : o.host + ":" + std::to_string(port);
}

}  // namespace

PortalServerOptions PortalServerOptions::FromSettings() {
  using namespace pailtap::settings;
  // Options not set below, such as host, port, certificate files and user names, keep their
  // defaults.
  PortalServerOptions o;
  o.scorePassword = Get("PAILTAP_PRODUCT_SERVICE_PASSWORD", kProductServicePassword);
  o.clientPassword = Get("PAILTAP_CLIENT_SERVICE_PASSWORD", kClientServicePassword);
  o.workers = static_cast<int>(GetInt("PAILTAP_PORTAL_WORKERS", o.workers));
  o.maxRequestBytes = static_cast<std::size_t>(
      GetInt("PAILTAP_PORTAL_MAX_REQUEST_BYTES", static_cast<long long>(o.maxRequestBytes)));
  o.readTimeoutSeconds =
      static_cast<int>(GetInt("PAILTAP_PORTAL_READ_TIMEOUT_S", o.readTimeoutSeconds));
  o.requestDeadlineSeconds =
      static_cast<int>(GetInt("PAILTAP_PORTAL_REQUEST_DEADLINE_S", o.requestDeadlineSeconds));
  return o;
}

// The state shared by the listener, its workers and the watchdog. It lives on the heap, so the
// pointers to it in callbacks and threads stay valid while the PortalServer exists.
struct PortalServer::Impl {
  PortalServerOptions options;
  // Held by reference: both services must outlive the server.
  const SoapService& score;
  const SoapService& client;
  std::unique_ptr<httplib::SSLServer> http;
  std::thread thread;
  // Lets Start tell a listener that has already given up from one that is not running yet.
  std::atomic<bool> listenEnded{false};
  int port = 0;

  // Live TLS connections with the time by which their current request must be done. A read
  // time-out alone lets a client that sends one byte at a time hold a worker for ever.
  struct Connection {
    int fd;
    Clock::time_point deadline;
  };
  // Guards connections, which the workers, the watchdog and Stop all use. Where both mutexes are
  // held, watchMutex is taken first.
  std::mutex connectionsMutex;
  std::map<const SSL*, Connection> connections;
  std::mutex watchMutex;
  std::condition_variable watchWake;
  bool watchStop = false;
  std::thread watchdog;

  static thread_local const SSL* tCurrent;

  Impl(PortalServerOptions o, const SoapService& s, const SoapService& c)
      : options(std::move(o)), score(s), client(c) {}

  static int ExIndex() {
    // The static makes OpenSSL hand out one index per process, however many servers are created,
    // and ties OnSslFree to it.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &Impl::OnSslFree);
    return index;
  }
  // OpenSSL calls this at many stages of a connection; only the start of a handshake matters here.
  static void OnInfo(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START)) return;
    auto* self = static_cast<Impl*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!self) return;
    // The connection is served start to end on this thread, so its handler finds it here.
    tCurrent = ssl;
    // A connection that is already entered keeps its deadline, so starting another handshake wins
    // it no extra time.
    if (SSL_get_ex_data(ssl, ExIndex())) return;
    SSL_set_ex_data(const_cast<SSL*>(ssl), ExIndex(), self);
    std::lock_guard lock(self->connectionsMutex);
    self->connections[ssl] = {SSL_get_fd(ssl), self->Deadline()};
  }
  // Runs when OpenSSL frees a connection. The pointer is null for one that was never entered. The
  // entry has to go, because the system reuses descriptor numbers and Watch could otherwise shut
  // down an unrelated socket.
  static void OnSslFree(void* parent, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
    auto* self = static_cast<Impl*>(ptr);
    if (!self) return;
    std::lock_guard lock(self->connectionsMutex);
    self->connections.erase(static_cast<const SSL*>(parent));
  }
  Clock::time_point Deadline() const {
    return Clock::now() + std::chrono::seconds(options.requestDeadlineSeconds);
  }
  // The request on this thread's connection is in: the next one gets a fresh allowance.
  void Answered() {
    std::lock_guard lock(connectionsMutex);
    auto it = connections.find(tCurrent);
    if (it != connections.end()) it->second.deadline = Deadline();
  }
  void Watch() {
    std::unique_lock lock(watchMutex);
    while (!watchStop) {
      // Waiting releases watchMutex, so the destructor can set watchStop and wake the thread at
      // once. Otherwise a pass runs about every half second, which is how late an overrun may be
      // noticed. An early wake-up merely causes an extra pass.
      watchWake.wait_for(lock, std::chrono::milliseconds(500));
      const auto now = Clock::now();
      // The sockets are shut down but not closed: a worker blocked on one wakes with an error and
      // cleans up itself, and OnSslFree then removes the entry. Until then further passes may
      // repeat the call without effect.
      std::lock_guard c(connectionsMutex);
      for (auto& [ssl, conn] : connections)
        if (conn.deadline < now && conn.fd >= 0) ::shutdown(conn.fd, SHUT_RDWR);
    }
  }
  void ShutDownConnections() {
    std::lock_guard lock(connectionsMutex);
    for (const auto& [ssl, conn] : connections)
      if (conn.fd >= 0) ::shutdown(conn.fd, SHUT_RDWR);
  }

  void Serve(const SoapService& service, const std::string& user, const std::string& password,
             const httplib::Request& req, httplib::Response& res) {
    Answered();
    // Credentials come first, so a caller without them learns nothing about the body or the
    // operation.
    if (!Authorized(req, user, password)) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"" + service.ServiceName() + "\"");
      res.set_content("401 Unauthorized", "text/plain");
      return;
    }
    const std::string type = req.get_header_value("Content-Type");
    // Tests only the beginning, so "text/xml; charset=utf-8" passes, while "application/soap+xml"
    // gets 415.
    if (type.rfind("text/xml", 0) != 0) {
      SetFault(res, 415, "s:Client", "A SOAP 1.1 request is sent as text/xml.");
      return;
    }
    // The caller's address goes along with the request; the log-in throttle counts failures by it.
    const SoapAnswer answer =
        service.Handle(req.body, req.get_header_value("SOAPAction"), {req.remote_addr});
    res.status = answer.status;
    res.set_content(answer.body, "text/xml; charset=utf-8");
  }

  // Asks for no credentials, unlike Serve.
  void Describe(const SoapService& service, const char* path, const httplib::Request& req,
                httplib::Response& res) {
    Answered();
    if (!WantsWsdl(req)) {
      res.status = 405;
      res.set_content(
          "The service answers SOAP requests sent with POST; its description is at ?wsdl.",
          "text/plain");
      return;
    }
    res.set_content(service.Wsdl("https://" + HostForAddress(req, options, port) + path),
                    "text/xml; charset=utf-8");
  }
};

thread_local const SSL* PortalServer::Impl::tCurrent = nullptr;

PortalServer::PortalServer(PortalServerOptions options, const SoapService& score,
                           const SoapService& client)
    : m_impl(std::make_unique<Impl>(std::move(options), score, client)) {
  Impl& d = *m_impl;
  // Refers to the copy inside Impl; the parameter has been moved from by now.
  const PortalServerOptions& o = d.options;
  d.http = std::make_unique<httplib::SSLServer>(o.certFile.c_str(), o.keyFile.c_str());
  if (!d.http->is_valid())
    throw std::runtime_error("cannot load the TLS certificate " + o.certFile + " and key " +
                             o.keyFile);
  SSL_CTX* ctx = d.http->ssl_context();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // OnInfo finds its Impl through this pointer, so it is set before any connection can arrive.
  SSL_CTX_set_app_data(ctx, &d);
  SSL_CTX_set_info_callback(ctx, &Impl::OnInfo);

  // At least one worker is needed, or accepted connections would never be served. A worker stays
  // with its connection between requests, so idle clients occupy workers until the keep-alive time
  // runs out.
  const int workers = std::max(1, o.workers);
  d.http->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  d.http->set_payload_max_length(o.maxRequestBytes);
  d.http->set_read_timeout(o.readTimeoutSeconds, 0);
  d.http->set_write_timeout(o.writeTimeoutSeconds, 0);
  d.http->set_keep_alive_timeout(o.keepAliveSeconds);
  d.http->set_keep_alive_max_count(1000);
  d.http->set_tcp_nodelay(true);

  Impl* self = &d;
  d.http->Post(kScorePath, [self](const httplib::Request& req, httplib::Response& res) {
    self->Serve(self->score, self->options.scoreUser, self->options.scorePassword, req, res);
  });
  d.http->Post(kClientPath, [self](const httplib::Request& req, httplib::Response& res) {
    self->Serve(self->client, self->options.clientUser, self->options.clientPassword, req, res);
  });
  d.http->Get(kScorePath, [self](const httplib::Request& req, httplib::Response& res) {
    self->Describe(self->score, kScorePath, req, res);
  });
  d.http->Get(kClientPath, [self](const httplib::Request& req, httplib::Response& res) {
    self->Describe(self->client, kClientPath, req, res);
  });
  // What the HTTP layer refuses on its own (too large, unreadable, unknown path) still answers
  // in the services' language.
  d.http->set_error_handler(
      httplib::Server::HandlerWithResponse([self](const httplib::Request&, httplib::Response& res) {
        // An answer that already has a body, such as the 401, 405 and 415 above or a service's own
        // fault, is left as it is.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413) {
          SetFault(res, 413, "s:Client",
                   "The request is larger than " + std::to_string(self->options.maxRequestBytes) +
                       " bytes.");
        } else if (res.status == 404) {
          res.set_content("No service here.", "text/plain");
        } else if (res.status >= 400 && res.status < 500) {
          SetFault(res, res.status, "s:Client", "The HTTP request cannot be read.");
        } else {
          SetFault(res, res.status, "s:Server", "The server could not complete the request.");
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  // The exception's text is not passed on; the client gets a fixed sentence.
  d.http->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
        SetFault(res, 500, "s:Server", "The server could not complete the request.");
      });

  // Port 0 lets the system choose a free port, which Port() then reports. A failed bind gives a
  // value below 1 and is refused below.
  d.port = o.port == 0 ? d.http->bind_to_any_port(o.host)
                       : (d.http->bind_to_port(o.host, o.port) ? o.port : -1);
  if (d.port <= 0)
    throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
  // Started last, after everything that can throw. If the constructor failed with this thread
  // running, the destructor would not join it, and destroying a joinable std::thread ends the
  // program.
  d.watchdog = std::thread([self] { self->Watch(); });
}

// Stop comes first, so that the watchdog still guards connections while they end. It must be
// joined before Impl goes, because it uses the map and the mutexes.
PortalServer::~PortalServer() {
  Stop();
  {
    std::lock_guard lock(m_impl->watchMutex);
    m_impl->watchStop = true;
  }
  m_impl->watchWake.notify_all();
  if (m_impl->watchdog.joinable()) m_impl->watchdog.join();
}

int PortalServer::Port() const { return m_impl->port; }

// Blocks the calling thread until the server stops; Start does the same work on a thread of its
// own.
bool PortalServer::Run() { return m_impl->http->listen_after_bind(); }

// Returns only once the server is running, so a caller may connect straight away.
void PortalServer::Start() {
  m_impl->thread = std::thread([this] {
    m_impl->http->listen_after_bind();
    m_impl->listenEnded = true;
  });
  while (!m_impl->http->is_running()) {
    if (m_impl->listenEnded) {
      // The thread must be joined before the throw, or it would stay joinable with nothing left to
      // run.
      m_impl->thread.join();
      throw std::runtime_error("the server stopped before it accepted a connection");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The order matters: listening ends first, then open sockets are shut down to wake workers blocked
// on them, and only then can the join finish without waiting for clients. Both tests allow
// repeated calls, which the destructor relies on.
void PortalServer::Stop() {
  if (m_impl->http->is_running()) m_impl->http->stop();
  m_impl->ShutDownConnections();
  if (m_impl->thread.joinable()) m_impl->thread.join();
}

}  // namespace server
