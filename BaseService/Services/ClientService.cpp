// Client-service facade: plain forwarding, so a replaced wrapper behaves exactly as called.
#include "BaseService/Services/ClientService.h"

#include <stdexcept>

namespace BaseService::Services {

using namespace WebServices;

// Takes shared ownership by value and moves it into the member, so the wrapper lives at least as
// long as the facade. A copy of the facade shares the same wrapper.
ClientService::ClientService(std::shared_ptr<IClientWebService> service)
    : _service(std::move(service)) {
  // Tests the member because the parameter is already null after the move. Throwing here lets the
  // methods below dereference _service without a check of their own.
  if (!_service) throw std::invalid_argument("ClientService needs a wrapper");
}

std::optional<ClientContactInfoResponse> ClientService::GetClientContactInfo(
    const std::string& user, const std::string& password) {
  // Nothing is caught here, so an exception from the wrapper reaches the caller.
  return _service->GetClientContactInfo(user, password);
}

std::optional<ClientDetailResponse> ClientService::GetClientDetail(const std::string& user,
                                                                   const std::string& password) {
  return _service->GetClientDetail(user, password);
}

std::optional<ClientFullDetailResponse> ClientService::GetClientFullDetail(
    const std::string& user, const std::string& password) {
  return _service->GetClientFullDetail(user, password);
}

std::optional<ClientProductRevenueBaseStatsResponse>
ClientService::GetClientProductRevenueBaseStats(const std::string& user,
                                                const std::string& password) {
  return _service->GetClientProductRevenueBaseStats(user, password);
}

std::optional<CountriesResponse> ClientService::GetCountries(const std::string& user,
                                                             const std::string& password) {
  return _service->GetCountries(user, password);
}

std::optional<ClientGroupsResponse> ClientService::GetListOfClientGroups(
    const std::string& user, const std::string& password) {
  return _service->GetListOfClientGroups(user, password);
}

// Returns a plain string where the calls above return an optional, so there is no separate "no
// answer" state to test.
std::string ClientService::ValidateUsernamePassword(const std::string& user,
                                                    const std::string& password,
                                                    const std::string& pswHash) {
  // All three arguments have one type, so a swapped pair would still compile; keep the order.
  return _service->ValidateUsernamePassword(user, password, pswHash);
}

}  // namespace BaseService::Services
