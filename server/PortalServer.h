// The HTTPS front of the portal: both SOAP services at their paths, their descriptions at ?wsdl,
// HTTP Basic in front of every operation, and limits on what one client may cost.
#pragma once
#include <memory>
#include <string>

#include "server/SoapService.h"

namespace server {

/// Where and how the server listens.
struct PortalServerOptions {
  std::string host = "127.0.0.1";
  int port = 8443;  ///< 0: any free port (see PortalServer::Port)
  std::string certFile;
  std::string keyFile;
  int workers = 32;  ///< connections served at once; a kept-alive client holds one while connected
  std::size_t maxRequestBytes = 1 << 20;     ///< a larger body is refused unread
  int readTimeoutSeconds = 10;               ///< longest wait for the next bytes of a request
  int writeTimeoutSeconds = 10;              ///< longest wait for a client to take an answer
  int keepAliveSeconds = 5;                  ///< an idle kept-alive connection closes after this
  int requestDeadlineSeconds = 30;           ///< a connection must finish each request in this time
  std::string scoreUser = "gameservice";     ///< HTTP user of the score service
  std::string scorePassword;                 ///< its password
  std::string clientUser = "clientservice";  ///< HTTP user of the client service
  std::string clientPassword;                ///< its password

  /// The defaults with the HTTP passwords and limits from the settings the clients read
  /// (PAILTAP_PRODUCT_SERVICE_PASSWORD, PAILTAP_CLIENT_SERVICE_PASSWORD) and PAILTAP_PORTAL_*.
  static PortalServerOptions FromSettings();
};

/// Path of the score service.
inline constexpr const char* kScorePath = "/service/ProductResultService.svc";
/// Path of the client service.
inline constexpr const char* kClientPath = "/service/ClientService.svc";

/// The HTTPS server. The services must outlive it.
class PortalServer {
 public:
  /// Loads the certificate and key and binds; throws std::runtime_error when either fails.
  PortalServer(PortalServerOptions options, const SoapService& score, const SoapService& client);
  ~PortalServer();
  PortalServer(const PortalServer&) = delete;
  PortalServer& operator=(const PortalServer&) = delete;

  /// The port bound.
  [[nodiscard]] int Port() const;
  /// Serves until Stop; returns false when the server could not run.
  bool Run();
  /// Serves on a thread of its own, returning once requests are accepted; throws
  /// std::runtime_error when serving ended before that.
  void Start();
  /// Stops accepting, ends open connections and waits for the serving thread.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace server
