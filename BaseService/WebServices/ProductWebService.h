// The score-service wrapper: endpoint from the configuration or the built-in defaults, a fresh
// proxy per call, and every failure turned into no response.
#pragma once
#include <memory>

#include "BaseService/WebServices/BaseWebService.h"
#include "BaseService/WebServices/IProductWebService.h"

namespace BaseService::WebServices {

class ProductResultService;

/// The score service behind IProductWebService.
class ProductWebService : public BaseWebService, public IProductWebService {
 public:
  /// Endpoint set-up for "ProductResultService": the configuration entry's URL with authentication
  /// off, else the built-in endpoint and login with Basic on.
  ProductWebService();
  ~ProductWebService() override;

  std::optional<TopResultsForProductResponse> GetPagedResultsForProduct(const std::string& pid,
                                                                        std::int32_t top,
                                                                        std::int32_t from) override;
  std::optional<TopResultsForProductAndClientResponse> GetTopResultsForProduct(
      const std::string& pid, std::int32_t top) override;
  std::optional<TopResultsForProductAndClientResponse> GetTopResultsForProductAndClient(
      const std::string& cid, const std::string& pid, std::int32_t top) override;
  std::optional<SettingsForProductAndClientResponse> GetSettingsForProductAndClient(
      const std::string& cid, const std::string& pid) override;
  std::optional<TopResultsForProductAndClientResponse> PutResultForProductAndClient(
      const std::string& cid, const std::string& cidE, const DateTime& endTime,
      const DateTime& startTime, std::int32_t deviceType, const std::string& deviceDesc,
      const Decimal& duration, const std::string& did, const std::string& nickname,
      const Decimal& result, const std::string& pid, std::int32_t top) override;
  std::optional<TopResultsForProductAndClientResponse> PutResultForProductAndClient(
      const SaveResultRequest& saveResultRequest) override;

 private:
  /// A new proxy for `ServiceUrl` with the credential of this wrapper; pre-authentication stays
  /// off.
  std::unique_ptr<ProductResultService> CreateProductService() const;
};

}  // namespace BaseService::WebServices
