// The errors a SOAP call raises inside the service library; the wrappers turn them into a missing
// response.
#pragma once
#include <stdexcept>
#include <string>

namespace BaseService::WebServices {

/// An answer that cannot be read (malformed XML, wrong envelope, unknown enumeration text, bad
/// value) or that failed.
struct SoapError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The server answered with a SOAP fault.
struct SoapFaultError : SoapError {
  SoapFaultError(std::string code, std::string text)
      : SoapError("SOAP fault " + code + ": " + text),
        faultCode(std::move(code)),
        faultString(std::move(text)) {}
  std::string faultCode;    ///< "faultcode" as sent, e.g. "s:Client"
  std::string faultString;  ///< "faultstring" as sent
};

/// An event-based call was cancelled with CancelAsync before it ended.
struct SoapCancelledError : SoapError {
  SoapCancelledError() : SoapError("the asynchronous call was cancelled") {}
};

}  // namespace BaseService::WebServices
