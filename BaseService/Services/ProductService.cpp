// Score-service facade: plain forwarding, so a replaced wrapper behaves exactly as called.
#include "BaseService/Services/ProductService.h"

#include <stdexcept>

namespace BaseService::Services {

using namespace WebServices;

// Shares ownership of the wrapper with the caller, who may keep a pointer to it.
ProductService::ProductService(std::shared_ptr<IProductWebService> service)
    : _service(std::move(service)) {
  // Must read _service, since the move has emptied the parameter. The forwarding methods rely on
  // this check.
  if (!_service) throw std::invalid_argument("ProductService needs a wrapper");
}

std::optional<TopResultsForProductAndClientResponse> ProductService::GetTopResultsForProduct(
    const std::string& pid, std::int32_t top) {
  // `top` is not range-checked here, so zero or a negative count reaches the wrapper as given.
  return _service->GetTopResultsForProduct(pid, top);
}

std::optional<TopResultsForProductResponse> ProductService::GetPagedResultsForProduct(
    const std::string& pid, std::int32_t top, std::int32_t from) {
  // Both numbers are std::int32_t, so the order matters: top 10 and from 20 go out as (pid, 10,
  // 20).
  return _service->GetPagedResultsForProduct(pid, top, from);
}

std::optional<TopResultsForProductAndClientResponse>
ProductService::GetTopResultsForProductAndClient(const std::string& cid, const std::string& pid,
                                                 std::int32_t top) {
  // The client id goes before the product id; both are strings, so the compiler would not notice a
  // swap.
  return _service->GetTopResultsForProductAndClient(cid, pid, top);
}

std::optional<SettingsForProductAndClientResponse> ProductService::GetSettingsForProductAndClient(
    const std::string& cid, const std::string& pid) {
  return _service->GetSettingsForProductAndClient(cid, pid);
}

std::optional<TopResultsForProductAndClientResponse> ProductService::PutResultForProductAndClient(
    const SaveResultRequest& saveResultRequest) {
  // The argument list picks the wrapper's overload that takes the whole request.
  return _service->PutResultForProductAndClient(saveResultRequest);
}

std::optional<TopResultsForProductAndClientResponse> ProductService::PutResultForProductAndClient(
    const std::string& cid, const std::string& cidE, const DateTime& endTime,
    const DateTime& startTime, std::int32_t deviceType, const std::string& deviceDesc,
    const Decimal& duration, const std::string& did, const std::string& nickname,
    const Decimal& result, const std::string& pid, std::int32_t top) {
  // Calls the wrapper's twelve-argument overload directly and builds no SaveResultRequest. endTime
  // precedes startTime, and duration and result share the Decimal type, so reordering either pair
  // would compile silently.
  return _service->PutResultForProductAndClient(cid, cidE, endTime, startTime, deviceType,
                                                deviceDesc, duration, did, nickname, result, pid,
                                                top);
}

}  // namespace BaseService::Services
