// The client service over the portal's accounts: every operation checks the user name and the MD5
// text of the password, and answers only from what the account holds.
#pragma once
#include <optional>
#include <string>
#include <variant>

#include "BaseService/WebServices/ClientServices/ClientServiceRecords.h"
#include "server/LoginThrottle.h"
#include "server/PasswordHasher.h"
#include "server/PortalStore.h"
#include "server/SoapService.h"

namespace server {

/// The seven client operations. A wrong name or password is LOGIN_FAILED with a message; members
/// an account does not hold stay nil or absent.
class ClientAccountService {
 public:
  /// The services keep references; all three must outlive it.
  ClientAccountService(PortalStore& store, const PasswordHasher& hasher, LoginThrottle& throttle);

  /// OK with the client number and the account's contact fields.
  ws::ClientContactInfoResponse GetClientContactInfo(
      const std::optional<ws::ClientDetailRequest>& request, const CallContext& ctx);
  /// The account as a client record; the password member stays nil.
  ws::ClientDetailResponse GetClientDetail(const std::optional<ws::ClientDetailRequest>& request,
                                           const CallContext& ctx);
  /// The account as an extended client record; the password member stays nil.
  ws::ClientFullDetailResponse GetClientFullDetail(
      const std::optional<ws::ClientFullDetailRequest>& request, const CallContext& ctx);
  /// OK with no figures: the portal keeps no revenue.
  ws::ClientProductRevenueBaseStatsResponse GetClientProductRevenueBaseStats(
      const std::optional<ws::ClientProductRevenueBaseStatsRequest>& request,
      const CallContext& ctx);
  /// The countries the portal's accounts are in, by code.
  ws::CountriesResponse GetCountries(const std::optional<ws::CountriesRequest>& request,
                                     const CallContext& ctx);
  /// The one client group this portal's accounts are in.
  ws::ClientGroupsResponse GetListOfClientGroups(
      const std::optional<ws::ClientGroupsRequest>& request, const CallContext& ctx);
  /// "OK:<client number>" for a good log-in, "LOGIN_FAILED:<message>" for a refused one,
  /// "ERR:<message>" when nothing to check was sent. The MD5 text is taken from passwordHash, or
  /// made from password when only that is sent.
  std::string ValidateUsernamePassword(const std::optional<std::string>& username,
                                       const std::optional<std::string>& password,
                                       const std::optional<std::string>& passwordHash,
                                       const CallContext& ctx);

  /// The SOAP face of the service, at "/service/ClientService.svc".
  SoapService& Soap() { return m_soap; }

  /// The message of a refused log-in.
  static constexpr const char* kLoginFailed = "Wrong user name or password.";
  /// The message while log-ins are refused after too many failures.
  static constexpr const char* kTooManyFailures =
      "Too many failed log-ins. Please try again later.";

 private:
  struct Refusal {
    ws::EnumsServiceStatus status;
    std::string message;
  };
  std::variant<Account, Refusal> LogIn(const std::optional<std::string>& userName,
                                       const std::optional<std::string>& md5Text,
                                       const CallContext& ctx);
  template <class Response, class Request>
  std::variant<Account, Response> Authenticate(const std::optional<Request>& request,
                                               const CallContext& ctx);

  PortalStore& m_store;
  const PasswordHasher& m_hasher;
  LoginThrottle& m_throttle;
  SoapService m_soap;
};

}  // namespace server
