// A loopback HTTPS server for tests that stands in for the score and client services.
//
// It makes its own certificate authority and a server certificate for 127.0.0.1 and localhost
// at start, writes the authority to a temporary file (point PAILTAP_CA_FILE at CaFile()), records
// every request it receives and answers each one with what the test's responder returns: a
// canned envelope, an error page, a 401 challenge, or no answer at all.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ScopedEnv.h"

namespace pailtap::test {

/// One request as it arrived.
struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string contentType;    ///< the Content-Type header, empty when missing
  std::string soapAction;     ///< the SOAPAction header exactly as sent, quotes included
  std::string authorization;  ///< the Authorization header, empty when missing
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  ///< every header in arrival order
  int remotePort = 0;  ///< the client's port: equal for two requests on one kept-alive connection
};

/// What the server sends back.
struct CannedAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "text/xml; charset=utf-8";
  bool hang = false;  ///< true: never answer; the handler waits until the server stops
};

/// The HTTPS server on 127.0.0.1 with an ephemeral port, running until destroyed.
class LoopbackHttpsServer {
 public:
  /// Decides the answer to one request.
  using Responder = std::function<CannedAnswer(const ReceivedRequest&)>;

  LoopbackHttpsServer();
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  /// The port the server listens on.
  int Port() const;
  /// "https://127.0.0.1:<port>" followed by `path`.
  std::string Url(std::string_view path) const;
  /// "https://localhost:<port>" followed by `path`.
  std::string LocalhostUrl(std::string_view path) const;
  /// PEM file of the authority that signed the server certificate.
  const std::string& CaFile() const;

  /// Answers every request with `answer`.
  void Answer(CannedAnswer answer);
  /// Lets `responder` decide each answer; it runs on the server's threads.
  void Respond(Responder responder);
  /// Demands HTTP Basic with this login: a request without it, or with another, gets a 401
  /// carrying `challenge` as WWW-Authenticate (the responder is not asked).
  void RequireBasic(std::string_view user, std::string_view password,
                    std::string challenge = "Basic realm=\"loopback\"");
  /// Stops demanding a login: every request reaches the responder again.
  void AcceptAnyAuthorization();

  /// Every request received so far, in arrival order.
  std::vector<ReceivedRequest> Requests() const;
  /// Forgets the requests received so far.
  void ClearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

/// Writes a fresh certificate authority that signed nothing we serve; trusting it trusts none of
/// our servers. The file is removed when the returned guard goes.
class UnrelatedCaFile {
 public:
  UnrelatedCaFile();
  ~UnrelatedCaFile();
  UnrelatedCaFile(const UnrelatedCaFile&) = delete;
  UnrelatedCaFile& operator=(const UnrelatedCaFile&) = delete;
  /// The PEM file's path.
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

/// A port on 127.0.0.1 that nothing listens on, so connecting to it is refused.
int ClosedLoopbackPort();

/// Base64 of `user:password`, as an HTTP Basic Authorization header value carries it ("Basic …").
std::string BasicAuthorization(std::string_view user, std::string_view password);

/// SOAP envelope namespace.
inline constexpr const char* kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

/// A SOAP 1.1 envelope with `bodyContent` in its body, written with the "s:" prefix the way WCF
/// servers do.
std::string WcfEnvelope(std::string_view bodyContent);
/// The same envelope with other prefixes ("soapenv:") and the schema-instance namespace declared on
/// the envelope as "xsi", the way other SOAP stacks write it.
std::string OtherStyleEnvelope(std::string_view bodyContent);
/// A SOAP 1.1 fault envelope (as answered with HTTP 500).
std::string SoapFaultEnvelope(std::string_view faultString);

}  // namespace pailtap::test
