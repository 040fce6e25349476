// Record codec speed: a page of 10 to 10,000 rows decoded next to a bare pugixml parse of the same
// text, and the upload encoded. Both sides allocate through glibc's malloc with its defaults (we
// set no mallopt and pugixml keeps its own default allocation functions); most of a bare parse is
// the allocator fetching fresh pages, so run with
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=67108864:glibc.malloc.trim_threshold=268435456 to see
// the CPU work alone.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <map>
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

// Built once per size, outside every timed region.
const std::string& Page(int rows) {
  static std::map<int, std::string> pages;
  auto it = pages.find(rows);
  if (it == pages.end()) it = pages.emplace(rows, PageAnswer(rows)).first;
  return it->second;
}

// The sizes a page can have, from a short ranking to a whole export.
void Rows(benchmark::internal::Benchmark* b) {
  for (int rows : {10, 100, 1000, 10000}) b->Arg(rows);
  b->Unit(benchmark::kMicrosecond);
}

void SetThroughput(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rows"] = static_cast<double>(state.range(0));
}

void BM_BarePugixmlParse(benchmark::State& state) {
  const std::string& text = Page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document doc;
    auto r = doc.load_buffer(text.data(), text.size(),
                             pugi::parse_default | pugi::parse_ws_pcdata_single);
    benchmark::DoNotOptimize(r);
  }
  SetThroughput(state, text);
}
BENCHMARK(BM_BarePugixmlParse)->Apply(Rows);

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

void BM_PugixmlParseAndTouchEveryNode(benchmark::State& state) {
  const std::string& text = Page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    benchmark::DoNotOptimize(TouchEveryNode(doc));
  }
  SetThroughput(state, text);
}
BENCHMARK(BM_PugixmlParseAndTouchEveryNode)->Apply(Rows);

// False when the page lost or gained rows on the way through the decoder.
bool DecodeAll(const std::string& text, std::size_t rows) {
  SoapResponseReader reader(text, "GetPagedResultsForProduct", kOperationNamespace);
  auto page = reader.Result<TopResultsForProductResponse>();
  benchmark::DoNotOptimize(page);
  return page && page->Data && page->Data->size() == rows;
}

void BM_DecodePagedResults(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const std::string& text = Page(static_cast<int>(rows));
  for (auto _ : state)
    if (!DecodeAll(text, rows)) state.SkipWithError("decoding lost rows");
  SetThroughput(state, text);
}
BENCHMARK(BM_DecodePagedResults)->Apply(Rows);

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The decoder and the bare parse in the same iterations, so a busy machine slows both alike.
void BM_DecodeVsBareParse(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const std::string& text = Page(static_cast<int>(rows));
  double decodeSec = 0, parseSec = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    if (!DecodeAll(text, rows)) state.SkipWithError("decoding lost rows");
    const double t1 = ThreadSeconds();
    {
      pugi::xml_document doc;
      benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size(),
                                               pugi::parse_default | pugi::parse_ws_pcdata_single));
    }
    const double t2 = ThreadSeconds();
    decodeSec += t1 - t0;
    parseSec += t2 - t1;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["decode_us"] = decodeSec / n * 1e6;
  state.counters["parse_us"] = parseSec / n * 1e6;
  state.counters["ratio"] = parseSec > 0 ? decodeSec / parseSec : 0;
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DecodeVsBareParse)->Apply(Rows);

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
