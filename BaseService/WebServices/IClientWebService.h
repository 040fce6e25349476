// What the client-service facade calls: the seven wrapper operations, in their slot order.
#pragma once
#include <optional>
#include <string>

#include "BaseService/WebServices/ClientServices/ClientServiceRecords.h"

namespace BaseService::WebServices {

/// The client service as the game sees it. Passwords are the account passwords as typed; the
/// wrapper hashes them. The record operations give none when the call failed;
/// ValidateUsernamePassword gives "ERROR".
class IClientWebService {
 public:
  virtual ~IClientWebService() = default;

  /// Contact data and client number of the account.
  virtual std::optional<ClientContactInfoResponse> GetClientContactInfo(
      const std::string& userName, const std::string& password) = 0;
  /// The account's client record.
  virtual std::optional<ClientDetailResponse> GetClientDetail(const std::string& userName,
                                                              const std::string& password) = 0;
  /// The account's extended client record.
  virtual std::optional<ClientFullDetailResponse> GetClientFullDetail(
      const std::string& userName, const std::string& password) = 0;
  /// Revenue figures of the account.
  virtual std::optional<ClientProductRevenueBaseStatsResponse> GetClientProductRevenueBaseStats(
      const std::string& userName, const std::string& password) = 0;
  /// The portal's countries.
  virtual std::optional<CountriesResponse> GetCountries(const std::string& userName,
                                                        const std::string& password) = 0;
  /// The portal's client groups.
  virtual std::optional<ClientGroupsResponse> GetListOfClientGroups(
      const std::string& userName, const std::string& password) = 0;
  /// The server's verdict on the three texts, sent unchanged; "ERROR" when the call failed.
  virtual std::string ValidateUsernamePassword(const std::string& userName,
                                               const std::string& password,
                                               const std::string& passwordHash) = 0;
};

}  // namespace BaseService::WebServices
