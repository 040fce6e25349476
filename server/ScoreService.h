// The score service: results stored per product and client, and the rankings the game reads.
#pragma once
#include <optional>

#include "BaseService/WebServices/ProductService/ProductResultRecords.h"
#include "server/PortalStore.h"
#include "server/SoapService.h"

namespace server {

/// The six score operations over a store. Grouped rankings give each client's best result once;
/// results rank by Result, higher first, and equal results by the earlier upload.
class ScoreService {
 public:
  /// Most rows one answer carries; a longer request is answered with this many.
  static constexpr std::int32_t kMaxRows = 1000;
  /// Longest text member accepted in an upload, in bytes.
  static constexpr std::size_t kMaxTextBytes = 256;

  /// The store must outlive the service.
  explicit ScoreService(PortalStore& store);

  /// The best results of one client, best first, RowNum counting within them.
  ws::TopResultsForProductAndClientResponse GetTopResultsForProductAndClient(
      const std::optional<ws::TopResultsForProductAndClientRequest>& request);
  /// Ranks 1 to Top of the grouped ranking.
  ws::TopResultsForProductAndClientResponse GetTopResultsForProduct(
      const std::optional<ws::TopResultsForProductRequest>& request);
  /// The best Top results of the product, several per client.
  ws::TopResultsForProductAndClientResponse GetTopResultsForProductNotGroupped(
      const std::optional<ws::TopResultsForProductRequest>& request);
  /// Ranks From to Top (inclusive) of the grouped ranking.
  ws::TopResultsForProductResponse GetPagedResultsForProduct(
      const std::optional<ws::PagedResultsForProductRequest>& request);
  /// Stores one result; answers with ranks 1 to Top of the grouped ranking, the caller's table.
  ws::TopResultsForProductAndClientResponse PutResultForProductAndClient(
      const std::optional<ws::SaveResultRequest>& request);
  /// The product's game parameters and the client's parameters for it.
  ws::SettingsForProductAndClientResponse GetSettingsForProductAndClient(
      const std::optional<ws::SettingsForProductAndClientRequest>& request);

  /// The SOAP face of the service, at "/service/ProductResultService.svc".
  SoapService& Soap() { return m_soap; }

 private:
  PortalStore& m_store;
  SoapService m_soap;
};

}  // namespace server
