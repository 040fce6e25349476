// Record codec speed: a 1,000-row page decoded next to a bare pugixml parse of the same text, and
// the upload encoded. Most of a bare parse is the allocator fetching fresh pages; run with
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=67108864:glibc.malloc.trim_threshold=268435456 to see
// the CPU work alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "BaseService/WebServices/ProductService/ProductResultRecords.h"
#include "BaseService/WebServices/soap/SoapEnvelope.h"

namespace {

using namespace BaseService::WebServices;
using BaseService::Utils::DateTimeKind;

constexpr const char* kOperationNamespace =
    "http://services.pailtap-portal.example/productresultservice.svc";

// A page answer the way WCF writes it, with `rows` rows.
std::string PageAnswer(int rows) {
  std::string s =
      R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
      R"(<GetPagedResultsForProductResponse xmlns=")" +
      std::string(kOperationNamespace) +
      R"("><GetPagedResultsForProductResult xmlns:a="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject.ProductResult" xmlns:i="http://www.w3.org/2001/XMLSchema-instance">)"
      R"(<Message xmlns="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject" i:nil="true"/>)"
      R"(<Status xmlns="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject">OK</Status>)"
      R"(<a:Data xmlns:b="http://schemas.datacontract.org/2004/07/WebAdmin.DB.Models.ProductResult.Export">)";
  for (int i = 1; i <= rows; ++i) {
    const std::string n = std::to_string(i);
    s.append("<b:ProductResultExport><b:Cid>client-")
        .append(n)
        .append("</b:Cid><b:Country>SK</b:Country><b:DateCreated>2026-12-")
        .append(std::to_string(10 + i % 18))
        .append("T23:25:10.")
        .append(std::to_string(1000000 + i))
        .append("+01:00</b:DateCreated><b:Duration>")
        .append(std::to_string(20000 + i))
        .append(".125</b:Duration><b:NickName>Player ")
        .append(n)
        .append("</b:NickName><b:Result>")
        .append(std::to_string(980 - i % 900))
        .append(".875</b:Result><b:RowNum>")
        .append(n)
        .append("</b:RowNum></b:ProductResultExport>");
  }
  s += "</a:Data></GetPagedResultsForProductResult></GetPagedResultsForProductResponse></s:Body></"
       "s:Envelope>";
  return s;
}

const std::string& Page1000() {
  static const std::string page = PageAnswer(1000);
  return page;
}

void BM_BarePugixmlParse_1000Rows(benchmark::State& state) {
  const std::string& text = Page1000();
  for (auto _ : state) {
    pugi::xml_document doc;
    auto r = doc.load_buffer(text.data(), text.size(),
                             pugi::parse_default | pugi::parse_ws_pcdata_single);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BarePugixmlParse_1000Rows);

// The least any reader over pugixml's DOM pays: every node visited once, its name or text looked
// at.
std::size_t TouchEveryNode(pugi::xml_node node) {
  std::size_t acc = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) {
      acc += std::strlen(c.value());
      continue;
    }
    acc += static_cast<bool>(c.first_attribute()) + std::strlen(c.name()) + TouchEveryNode(c);
  }
  return acc;
}

void BM_PugixmlParseAndTouchEveryNode_1000Rows(benchmark::State& state) {
  const std::string& text = Page1000();
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    benchmark::DoNotOptimize(TouchEveryNode(doc));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlParseAndTouchEveryNode_1000Rows);

void BM_DecodePagedResults_1000Rows(benchmark::State& state) {
  const std::string& text = Page1000();
  for (auto _ : state) {
    SoapResponseReader reader(text, "GetPagedResultsForProduct", kOperationNamespace);
    auto page = reader.Result<TopResultsForProductResponse>();
    if (!page || !page->Data || page->Data->size() != 1000)
      state.SkipWithError("decoding lost rows");
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodePagedResults_1000Rows);

void BM_EncodeUploadEnvelope(benchmark::State& state) {
  SaveResultRequest r;
  r.Cid = "1234567";
  r.CidE = "1234567";
  r.DateEnd = DateTime::FromParts(2026, 12, 22, 23, 25, 10, 1234567, DateTimeKind::Local, 60);
  r.DateEndSpecified = true;
  r.DateStart = DateTime::FromParts(2026, 12, 22, 23, 24, 44, 6234567, DateTimeKind::Local, 60);
  r.DateStartSpecified = true;
  r.DeviceDescription = "Pixel 7 (Android 14)";
  r.DeviceType = 2;
  r.DeviceTypeSpecified = true;
  r.Did = "0f9c2d7e-device";
  r.Duration = Decimal::FromScaled(255000000, 4);
  r.DurationSpecified = true;
  r.NickName = "Milky & Co";
  r.Pid = "pailtap";
  r.Result = Decimal::FromDouble(1000 - 25.5);
  r.ResultSpecified = true;
  r.Top = 10;
  r.TopSpecified = true;
  for (auto _ : state) {
    SoapRequestWriter writer("PutResultForProductAndClient", kOperationNamespace);
    writer.Parameter("request", r);
    std::string envelope = writer.Finish();
    benchmark::DoNotOptimize(envelope);
  }
}
BENCHMARK(BM_EncodeUploadEnvelope);

}  // namespace
