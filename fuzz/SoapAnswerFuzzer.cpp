// Fuzzes the SOAP answer decoder through the proxies' transport seam: the first byte picks the
// operation (and so the response record) and the HTTP status, the rest is the server's answer.
// A proxy may only throw SoapError for an answer it cannot read; whatever it does read must
// survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "BaseService/WebServices/ClientServices/ClientWebServiceInvoker.h"
#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "BaseService/WebServices/soap/RecordCodec.h"
#include "BaseService/WebServices/soap/SoapError.h"

namespace {

using namespace BaseService::WebServices;

// A decoded record, written, read and written again, must give the same text: the encoder
// escapes whatever the decoder can produce, and the decoder reads whatever the encoder writes.
template <class Response>
void CheckRewrite(const std::optional<Response>& response) {
  if constexpr (Record<Response>) {
    if (!response) return;
    const std::string once = ToXml(*response);
    std::string twice;
    try {
      twice = ToXml(FromXml<Response>(once));
    } catch (const SoapError& e) {
      std::fprintf(stderr, "a written record does not read back: %s\n%s\n", e.what(), once.c_str());
      std::abort();
    }
    if (twice != once) {
      std::fprintf(stderr, "a record changed on rewriting:\n%s\n%s\n", once.c_str(), twice.c_str());
      std::abort();
    }
  }
}

struct Proxies {
  ProductResultService scores{"https://scores.fuzz/service/ProductResultService.svc"};
  ClientWebServiceInvoker clients{"https://clients.fuzz/service/ClientService.svc"};
};

// The operations, one a selector value; each decodes its own response record.
const std::function<void(Proxies&)> kOperations[] = {
    [](Proxies& p) { CheckRewrite(p.scores.GetTopResultsForProductAndClient({})); },
    [](Proxies& p) { CheckRewrite(p.scores.GetTopResultsForProduct({})); },
    [](Proxies& p) { CheckRewrite(p.scores.GetTopResultsForProductNotGroupped({})); },
    [](Proxies& p) { CheckRewrite(p.scores.GetPagedResultsForProduct({})); },
    [](Proxies& p) { CheckRewrite(p.scores.PutResultForProductAndClient({})); },
    [](Proxies& p) { CheckRewrite(p.scores.GetSettingsForProductAndClient({})); },
    [](Proxies& p) { CheckRewrite(p.clients.GetListOfClientGroups({})); },
    [](Proxies& p) { CheckRewrite(p.clients.ValidateUsernamePassword("u", "p", "h")); },
    [](Proxies& p) { CheckRewrite(p.clients.GetClientDetail({})); },
    [](Proxies& p) { CheckRewrite(p.clients.GetCountries({})); },
    [](Proxies& p) { CheckRewrite(p.clients.GetClientFullDetail({})); },
    [](Proxies& p) { CheckRewrite(p.clients.GetClientContactInfo({})); },
    [](Proxies& p) { CheckRewrite(p.clients.GetClientProductRevenueBaseStats({})); },
};
constexpr std::size_t kOperationCount = std::size(kOperations);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t operation = (data[0] & 0x7F) % kOperationCount;
  // A 500 carrying a fault is handed to the decoder as well as a 200.
  const long status = (data[0] & 0x80) ? 500 : 200;
  const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);

  // Kept for the whole run, as the game keeps its proxies.
  static Proxies* proxies = new Proxies;
  const SoapTransport transport = [&](const SoapPost&, std::string_view) {
    return SoapReply{status, answer};
  };
  proxies->scores.SetTransport(transport);
  proxies->clients.SetTransport(transport);
  try {
    kOperations[operation](*proxies);
  } catch (const SoapError&) {
    // An unreadable answer or a fault: the documented outcome.
  }
  return 0;
}
