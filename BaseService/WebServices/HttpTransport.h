// One SOAP 1.1 POST over HTTPS: the only place the service library talks to the network.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace BaseService::WebServices {

/// User name and password for HTTP Basic authentication.
struct HttpCredential {
  std::string userName;
  std::string password;
};

/// What one operation posts: where, under which action, and how it authenticates.
struct SoapPost {
  std::string url;                           ///< endpoint
  std::string soapAction;                    ///< unquoted; the transport adds the quotes
  std::optional<HttpCredential> credential;  ///< none: no Authorization ever
  bool preAuthenticate =
      false;  ///< true: send Basic with the first request; false: only after a 401 challenge
};

/// A failed exchange: connection, time-out, unexpected status or an over-size answer.
struct TransportError : std::runtime_error {
  using std::runtime_error::runtime_error;
  long httpStatus = 0;  ///< the status that made the exchange fail, 0 when none arrived
};

/// The status and body of an answer the caller should read.
struct SoapReply {
  long httpStatus = 0;
  std::string body;
};

/// One POST of a SOAP 1.1 envelope; returns the body on HTTP 200, or the body of a 500 that carries
/// a SOAP fault (the caller detects the fault); throws TransportError on connection failure,
/// time-out, other status, or an over-size answer.
SoapReply PostSoap(const SoapPost& post, std::string_view envelope);

}  // namespace BaseService::WebServices
