// Client-service wrapper operations: hash, one blocking call on a fresh proxy, nothing (or "ERROR")
// on failure.
#include "BaseService/WebServices/ClientWebService.h"

#include "BaseService/WebServices/ClientServices/ClientWebServiceInvoker.h"

namespace BaseService::WebServices {
// Each operation runs the same path: CreateClientService makes a proxy from the endpoint state set
// up here, an inherited builder turns the login into the request record, and the proxy blocks
// until the answer is in. NoneOnFailure wraps all three steps. ValidateUsernamePassword alone has
// no request record and ends in plain text instead of an optional.
ClientWebService::ClientWebService() : BaseWebService("ClientService") {
  ApplyDefaultsWhenNoUrl(Utils::Constants::ClientWebServiceUrl(),
                         Utils::Constants::ClientWebServiceUserName(),
                         Utils::Constants::ClientWebServicePassword());
}

ClientWebService::~ClientWebService() = default;

std::unique_ptr<ClientWebServiceInvoker> ClientWebService::CreateClientService() const {
  // Only the URL goes to the constructor, because a credential passed there would switch
  // pre-authentication on regardless of ServiceUseAuthentification.
  auto proxy = std::make_unique<ClientWebServiceInvoker>(ServiceUrl);
  proxy->SetCredential(GetNetworkCredentials());
  // With false, a credential goes out only after a 401 challenge, which costs a second POST.
  proxy->SetPreAuthenticate(ServiceUseAuthentification);
  return proxy;
}

std::optional<ClientContactInfoResponse> ClientWebService::GetClientContactInfo(
    const std::string& userName, const std::string& password) {
  return NoneOnFailure([&] {
    auto proxy = CreateClientService();
    // Takes the same request record as GetClientDetail; only the operation and its answer differ.
    return proxy->GetClientContactInfo(ReturnClientDetailRequest(userName, password));
  });
}

std::optional<ClientDetailResponse> ClientWebService::GetClientDetail(const std::string& userName,
                                                                      const std::string& password) {
  return NoneOnFailure([&] {
    auto proxy = CreateClientService();
    return proxy->GetClientDetail(ReturnClientDetailRequest(userName, password));
  });
}

std::optional<ClientFullDetailResponse> ClientWebService::GetClientFullDetail(
    const std::string& userName, const std::string& password) {
  return NoneOnFailure([&] {
    auto proxy = CreateClientService();
    return proxy->GetClientFullDetail(ReturnClientFullDetailRequest(userName, password));
  });
}

std::optional<ClientProductRevenueBaseStatsResponse>
ClientWebService::GetClientProductRevenueBaseStats(const std::string& userName,
                                                   const std::string& password) {
  // An answer without a result and a failed call both come back as none, so the caller cannot tell
  // them apart.
  return NoneOnFailure([&] {
    auto proxy = CreateClientService();
    return proxy->GetClientProductRevenueBaseStats(
        ReturnClientProductRevenueBaseStatsRequest(userName, password));
  });
}

std::optional<CountriesResponse> ClientWebService::GetCountries(const std::string& userName,
                                                                const std::string& password) {
  return NoneOnFailure([&] {
    auto proxy = CreateClientService();
    return proxy->GetCountries(ReturnCountriesRequest(userName, password));
  });
}

std::optional<ClientGroupsResponse> ClientWebService::GetListOfClientGroups(
    const std::string& userName, const std::string& password) {
  // Capturing by reference is enough, since the blocking call ends before the arguments go out of
  // scope.
  return NoneOnFailure([&] {
    auto proxy = CreateClientService();
    return proxy->GetListOfClientGroups(ReturnClientGroupsRequest(userName, password));
  });
}

std::string ClientWebService::ValidateUsernamePassword(const std::string& userName,
                                                       const std::string& password,
                                                       const std::string& passwordHash) {
  // Only a missing value becomes "ERROR"; an empty text from the service is returned as it is. The
  // three arguments go out as given, and an empty one still counts as present.
  return NoneOnFailure([&] {
           auto proxy = CreateClientService();
           // A missing or nil result is no answer either.
           return proxy->ValidateUsernamePassword(userName, password, passwordHash);
         })
      .value_or("ERROR");
}

}  // namespace BaseService::WebServices
