// What the score-service facade calls: the six wrapper operations, in their slot order.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "BaseService/WebServices/ProductService/ProductResultRecords.h"

namespace BaseService::WebServices {

/// The score service as the game sees it; every operation gives its response record, or none when
/// the call failed.
class IProductWebService {
 public:
  virtual ~IProductWebService() = default;

  /// Ranks `from` through `top` (inclusive) of product `pid`.
  virtual std::optional<TopResultsForProductResponse> GetPagedResultsForProduct(
      const std::string& pid, std::int32_t top, std::int32_t from) = 0;
  /// The best `top` rows of product `pid`.
  virtual std::optional<TopResultsForProductAndClientResponse> GetTopResultsForProduct(
      const std::string& pid, std::int32_t top) = 0;
  /// The best `top` rows of client `cid` for product `pid`.
  virtual std::optional<TopResultsForProductAndClientResponse> GetTopResultsForProductAndClient(
      const std::string& cid, const std::string& pid, std::int32_t top) = 0;
  /// Client and game parameters of client `cid` for product `pid`.
  virtual std::optional<SettingsForProductAndClientResponse> GetSettingsForProductAndClient(
      const std::string& cid, const std::string& pid) = 0;
  /// Uploads one finished game, built from the twelve values in the operation's order.
  virtual std::optional<TopResultsForProductAndClientResponse> PutResultForProductAndClient(
      const std::string& cid, const std::string& cidE, const DateTime& endTime,
      const DateTime& startTime, std::int32_t deviceType, const std::string& deviceDesc,
      const Decimal& duration, const std::string& did, const std::string& nickname,
      const Decimal& result, const std::string& pid, std::int32_t top) = 0;
  /// Uploads one finished game as given.
  virtual std::optional<TopResultsForProductAndClientResponse> PutResultForProductAndClient(
      const SaveResultRequest& saveResultRequest) = 0;
};

}  // namespace BaseService::WebServices
