// The facade the game calls for the client service; it forwards to whatever wrapper it was given.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "BaseService/Services/IService.h"
#include "BaseService/WebServices/IClientWebService.h"

namespace BaseService::Services {

/// Forwards every client-service operation unchanged to its wrapper. Passwords are passed as typed:
/// the wrapper hashes them, except for ValidateUsernamePassword, whose three texts go out as they
/// are.
class ClientService : public IService {
 public:
  /// A facade over `service`, which must not be null.
  explicit ClientService(std::shared_ptr<WebServices::IClientWebService> service);

  std::optional<WebServices::ClientContactInfoResponse> GetClientContactInfo(
      const std::string& user, const std::string& password);
  std::optional<WebServices::ClientDetailResponse> GetClientDetail(const std::string& user,
                                                                   const std::string& password);
  std::optional<WebServices::ClientFullDetailResponse> GetClientFullDetail(
      const std::string& user, const std::string& password);
  std::optional<WebServices::ClientProductRevenueBaseStatsResponse>
  GetClientProductRevenueBaseStats(const std::string& user, const std::string& password);
  std::optional<WebServices::CountriesResponse> GetCountries(const std::string& user,
                                                             const std::string& password);
  std::optional<WebServices::ClientGroupsResponse> GetListOfClientGroups(
      const std::string& user, const std::string& password);
  std::string ValidateUsernamePassword(const std::string& user, const std::string& password,
                                       const std::string& pswHash);

 private:
  std::shared_ptr<WebServices::IClientWebService> _service;
};

}  // namespace BaseService::Services
