// The client-service wrapper: endpoint from the configuration or the built-in defaults, the
// password hashed into every record request, a fresh proxy per call, and every failure turned into
// no response.
#pragma once
#include <memory>

#include "BaseService/WebServices/BaseWebService.h"
#include "BaseService/WebServices/IClientWebService.h"

namespace BaseService::WebServices {

class ClientWebServiceInvoker;

/// The client service behind IClientWebService.
class ClientWebService : public BaseWebService, public IClientWebService {
 public:
  /// Endpoint set-up for "ClientService": the configuration entry's URL with authentication off,
  /// else the built-in endpoint and login with Basic on (sent with the first request).
  ClientWebService();
  ~ClientWebService() override;

  std::optional<ClientContactInfoResponse> GetClientContactInfo(
      const std::string& userName, const std::string& password) override;
  std::optional<ClientDetailResponse> GetClientDetail(const std::string& userName,
                                                      const std::string& password) override;
  std::optional<ClientFullDetailResponse> GetClientFullDetail(const std::string& userName,
                                                              const std::string& password) override;
  std::optional<ClientProductRevenueBaseStatsResponse> GetClientProductRevenueBaseStats(
      const std::string& userName, const std::string& password) override;
  std::optional<CountriesResponse> GetCountries(const std::string& userName,
                                                const std::string& password) override;
  std::optional<ClientGroupsResponse> GetListOfClientGroups(const std::string& userName,
                                                            const std::string& password) override;
  std::string ValidateUsernamePassword(const std::string& userName, const std::string& password,
                                       const std::string& passwordHash) override;

 private:
  /// A new proxy for `ServiceUrl` with this wrapper's credential, pre-authenticating while
  /// authentication is on.
  std::unique_ptr<ClientWebServiceInvoker> CreateClientService() const;
};

}  // namespace BaseService::WebServices
