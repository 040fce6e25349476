// Score-service wrapper operations: build the request, one blocking call on a fresh proxy, nothing
// on failure.
#include "BaseService/WebServices/ProductWebService.h"

#include "BaseService/WebServices/ProductService/ProductResultService.h"

namespace BaseService::WebServices {
// The base is built first with the service name, so the body can fall back to the built-in
// endpoint and login only when no URL is set by then.
ProductWebService::ProductWebService() : BaseWebService("ProductResultService") {
  using Utils::Constants;
  ApplyDefaultsWhenNoUrl(Constants::ProductResulServiceUrl(),
                         Constants::UserProductServiceAuthentication(),
                         Constants::PasswordProductServiceAuthentication());
}

ProductWebService::~ProductWebService() = default;

// Hands the caller sole ownership; in each operation below the proxy lives only until its lambda
// returns, so no proxy state carries over between calls.
std::unique_ptr<ProductResultService> ProductWebService::CreateProductService() const {
  auto proxy = std::make_unique<ProductResultService>(ServiceUrl);
  // The constructor call above leaves the credential empty, so it has to be set here, before the
  // proxy is used.
  proxy->SetCredential(GetNetworkCredentials());
  return proxy;
}

std::optional<TopResultsForProductResponse> ProductWebService::GetPagedResultsForProduct(
    const std::string& pid, std::int32_t top, std::int32_t from) {
  // Proxy creation and request building sit inside the lambda too, so an exception from either
  // ends as none, just like a failed call. The proxy itself returns none when no result came, so
  // callers cannot tell the two apart.
  return NoneOnFailure([&] {
    auto proxy = CreateProductService();
    return proxy->GetPagedResultsForProduct(ReturnPagedResultsForProductRequest(pid, top, from));
  });
}

std::optional<TopResultsForProductAndClientResponse> ProductWebService::GetTopResultsForProduct(
    const std::string& pid, std::int32_t top) {
  return NoneOnFailure([&] {
    auto proxy = CreateProductService();
    return proxy->GetTopResultsForProduct(ReturnTopResultsForProductRequest(pid, top));
  });
}

std::optional<TopResultsForProductAndClientResponse>
ProductWebService::GetTopResultsForProductAndClient(const std::string& cid, const std::string& pid,
                                                    std::int32_t top) {
  // Both ids are plain strings, so swapping cid and pid would compile unnoticed.
  return NoneOnFailure([&] {
    auto proxy = CreateProductService();
    return proxy->GetTopResultsForProductAndClient(
        ReturnTopResultsForProductAndClientRequest(cid, pid, top));
  });
}

std::optional<SettingsForProductAndClientResponse>
ProductWebService::GetSettingsForProductAndClient(const std::string& cid, const std::string& pid) {
  // The answer's Status is not examined here; a present response can still carry ERR or
  // LOGIN_FAILED.
  return NoneOnFailure([&] {
    auto proxy = CreateProductService();
    return proxy->GetSettingsForProductAndClient(
        ReturnSettingsForProductAndClientRequest(cid, pid));
  });
}

std::optional<TopResultsForProductAndClientResponse>
ProductWebService::PutResultForProductAndClient(const std::string& cid, const std::string& cidE,
                                                const DateTime& endTime, const DateTime& startTime,
                                                std::int32_t deviceType,
                                                const std::string& deviceDesc,
                                                const Decimal& duration, const std::string& did,
                                                const std::string& nickname, const Decimal& result,
                                                const std::string& pid, std::int32_t top) {
  // None does not prove that nothing was stored: an unreadable answer also throws, after the
  // request has gone out. Note that endTime comes before startTime, and both share one type.
  return NoneOnFailure([&] {
    auto proxy = CreateProductService();
    return proxy->PutResultForProductAndClient(
        ReturnSaveResultRequest(cid, cidE, endTime, startTime, deviceType, deviceDesc, duration,
                                did, nickname, result, pid, top));
  });
}

std::optional<TopResultsForProductAndClientResponse>
ProductWebService::PutResultForProductAndClient(const SaveResultRequest& saveResultRequest) {
  // The caller's record goes to the proxy as it is, without passing through
  // ReturnSaveResultRequest.
  return NoneOnFailure([&] {
    auto proxy = CreateProductService();
    return proxy->PutResultForProductAndClient(saveResultRequest);
  });
}

}  // namespace BaseService::WebServices
