// The base of both service wrappers: endpoint settings from the configuration or the built-in
// defaults, the HTTP credential, and the builders of every request record.
#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "BaseService/Utils/Constants.h"
#include "BaseService/Utils/DateTime.h"
#include "BaseService/Utils/Decimal.h"
#include "BaseService/WebServices/ClientServices/ClientServiceRecords.h"
#include "BaseService/WebServices/HttpTransport.h"
#include "BaseService/WebServices/ProductService/ProductResultRecords.h"

namespace BaseService::WebServices {

/// Endpoint, credential and request builders shared by the score and client service wrappers.
class BaseWebService {
 public:
  using AuthType = Utils::Constants::NetworkCredentialAuthentificationType;

  /// Stores the five values unchanged; no configuration lookup, `ServiceName` stays empty.
  BaseWebService(std::string serviceUrl, std::string serviceUserName, std::string password,
                 bool useAuthentificatin, AuthType authentificationType);
  virtual ~BaseWebService() = 0;

  std::string ServiceName;  ///< "ClientService" or "ProductResultService"; fixed by the wrapper
  std::string ServiceUrl;   ///< endpoint every request is posted to
  bool ServiceUseAuthentification = false;  ///< whether the credential goes with the requests
  std::string ServiceUserName;              ///< HTTP user
  std::string ServicePassword;              ///< HTTP password; never logged
  AuthType ServiceAuthentificationType{};   ///< HTTP scheme; 0 (no member) until set

  /// Takes URL, user and password from the first configuration entry named `ServiceName`, if any;
  /// the authentication switch and scheme stay as they are.
  void SetUptServiceFromConfig();
  /// The credential for `ServiceUrl`, or none while authentication is off. Throws
  /// std::invalid_argument when the URL is not absolute or the scheme names no member.
  [[nodiscard]] std::optional<HttpCredential> GetNetworkCredentials() const;

  /// `UserName` and the hash of `password`.
  static AuthObject ReturnAuthObject(std::string_view userName, std::string_view password);
  static ClientDetailRequest ReturnClientDetailRequest(std::string_view userName,
                                                       std::string_view password);
  static ClientFullDetailRequest ReturnClientFullDetailRequest(std::string_view userName,
                                                               std::string_view password);
  static ClientProductRevenueBaseStatsRequest ReturnClientProductRevenueBaseStatsRequest(
      std::string_view userName, std::string_view password);
  static CountriesRequest ReturnCountriesRequest(std::string_view userName,
                                                 std::string_view password);
  static ClientGroupsRequest ReturnClientGroupsRequest(std::string_view userName,
                                                       std::string_view password);
  /// `Pid` and `Top` (flag set).
  static TopResultsForProductRequest ReturnTopResultsForProductRequest(std::string_view pid,
                                                                       std::int32_t top);
  /// `Pid`, `Top` and `From` (both flags set).
  static PagedResultsForProductRequest ReturnPagedResultsForProductRequest(std::string_view pid,
                                                                           std::int32_t top,
                                                                           std::int32_t from);
  /// `Cid`, `Pid` and `Top` (flag set).
  static TopResultsForProductAndClientRequest ReturnTopResultsForProductAndClientRequest(
      std::string_view cid, std::string_view pid, std::int32_t top);
  /// `Cid` and `Pid`.
  static SettingsForProductAndClientRequest ReturnSettingsForProductAndClientRequest(
      std::string_view cid, std::string_view pid);
  /// All twelve members with their six flags set; the arguments come in the operation's order, not
  /// the record's.
  static SaveResultRequest ReturnSaveResultRequest(
      std::string_view cid, std::string_view cidE, const Utils::DateTime& endTime,
      const Utils::DateTime& startTime, std::int32_t deviceType, std::string_view deviceDesc,
      const Utils::Decimal& duration, std::string_view did, std::string_view nickname,
      const Utils::Decimal& result, std::string_view pid, std::int32_t top);

  /// Why the latest call of this thread came back without an answer (certificate not trusted,
  /// connection refused, time-out, HTTP status, unreadable answer, ...); empty after an answer.
  /// Never holds a password or a credential.
  static std::string LastFailure();

 protected:
  /// Runs one service call; the game treats a missing answer and a failed one alike, so every
  /// error stops here, unlogged, as no response, and only LastFailure() keeps the reason.
  template <class Fn>
  static auto NoneOnFailure(Fn&& fn) -> decltype(fn()) {
    RecordFailure({});
    try {
      auto answer = fn();
      if (!answer) RecordFailure("the answer carried no result");
      return answer;
    } catch (const std::exception& e) {
      RecordFailure(e.what());
    } catch (...) {
      RecordFailure("unknown failure");
    }
    return std::nullopt;
  }
  /// Keeps `why` as this thread's LastFailure().
  static void RecordFailure(std::string why);
  /// The wrappers' constructor: makes sure a configuration exists, then looks `serviceName` up in
  /// it. The wrapper applies its built-in defaults afterwards when no URL was found.
  explicit BaseWebService(std::string serviceName);
  /// Built-in endpoint, login and Basic authentication, when the configuration gave no URL.
  void ApplyDefaultsWhenNoUrl(std::string url, std::string userName, std::string password);
};

}  // namespace BaseService::WebServices
