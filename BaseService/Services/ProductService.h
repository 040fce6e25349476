// The facade the game calls for the score service; it forwards to whatever wrapper it was given.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BaseService/Services/IService.h"
#include "BaseService/WebServices/IProductWebService.h"

namespace BaseService::Services {

/// Forwards every score-service operation unchanged to its wrapper and returns the wrapper's answer
/// unchanged.
class ProductService : public IService {
 public:
  /// A facade over `service`, which must not be null.
  explicit ProductService(std::shared_ptr<WebServices::IProductWebService> service);

  std::optional<WebServices::TopResultsForProductAndClientResponse> GetTopResultsForProduct(
      const std::string& pid, std::int32_t top);
  std::optional<WebServices::TopResultsForProductResponse> GetPagedResultsForProduct(
      const std::string& pid, std::int32_t top, std::int32_t from);
  std::optional<WebServices::TopResultsForProductAndClientResponse>
  GetTopResultsForProductAndClient(const std::string& cid, const std::string& pid,
                                   std::int32_t top);
  std::optional<WebServices::SettingsForProductAndClientResponse> GetSettingsForProductAndClient(
      const std::string& cid, const std::string& pid);
  std::optional<WebServices::TopResultsForProductAndClientResponse> PutResultForProductAndClient(
      const WebServices::SaveResultRequest& saveResultRequest);
  std::optional<WebServices::TopResultsForProductAndClientResponse> PutResultForProductAndClient(
      const std::string& cid, const std::string& cidE, const WebServices::DateTime& endTime,
      const WebServices::DateTime& startTime, std::int32_t deviceType,
      const std::string& deviceDesc, const WebServices::Decimal& duration, const std::string& did,
      const std::string& nickname, const WebServices::Decimal& result, const std::string& pid,
      std::int32_t top);

 private:
  std::shared_ptr<WebServices::IProductWebService> _service;
};

}  // namespace BaseService::Services
