// What one SOAP call over HTTPS costs: through a fresh proxy, through our transport, on a kept
// connection, and with a naive new libcurl handle per call, all against the loopback server.
//
// The server's authority is appended to the system bundle, so every variant verifies against a
// bundle of the real size: the cost of parsing it is part of what a naive fresh handle pays.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/WebServices/HttpTransport.h"
#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "BaseService/WebServices/ProductWebService.h"
#include "tests/support/LoopbackHttpsServer.h"

namespace {

using pailtap::test::LoopbackHttpsServer;

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kAction =
    "http://bench.example/productresultservice.svc/IProductResultService/GetTopResultsForProduct";

const char* kRequest =
    R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
    R"(<GetTopResultsForProduct xmlns="http://bench.example/productresultservice.svc"><request/></GetTopResultsForProduct>)"
    R"(</s:Body></s:Envelope>)";

std::string Answer() {
  return pailtap::test::WcfEnvelope(
      R"(<GetTopResultsForProductResponse xmlns="http://bench.example/productresultservice.svc">)"
      R"(<GetTopResultsForProductResult xmlns:a="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject.ProductResult" )"
      R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance">)"
      R"(<Message i:nil="true" xmlns="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject"/>)"
      R"(<Status xmlns="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject">OK</Status>)"
      R"(<a:Data i:nil="true"/></GetTopResultsForProductResult></GetTopResultsForProductResponse>)");
}

/// The loopback server and a bundle of the system's authorities plus its own, shared by every
/// benchmark.
struct Bench {
  LoopbackHttpsServer server;
  std::string bundle;
  std::string url;

  Bench() {
    server.Answer({200, Answer()});
    url = server.Url("/service/ProductResultService.svc");
    std::ostringstream all;
    all << std::ifstream(kSystemBundle).rdbuf() << std::ifstream(server.CaFile()).rdbuf();
    bundle = "/tmp/pailtap-bench-bundle-" + std::to_string(server.Port()) + ".pem";
    std::ofstream(bundle) << all.str();
    ::setenv("PAILTAP_CA_FILE", bundle.c_str(), 1);
    ::setenv("PAILTAP_SOAP_ACTION_BASE", "http://bench.example/", 1);
    BaseService::Configuration::AppConfig::Initialize(
        std::string_view("<AppConfig><Services><S name=\"ProductResultService\" url=\"" + url +
                         "\"/></Services></AppConfig>"),
        true);
  }
  ~Bench() { std::remove(bundle.c_str()); }
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

size_t Discard(char*, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(size * count, ' ');
  return size * count;
}

// The request a careful caller makes on a handle: same headers and checks as our transport.
void Configure(CURL* h, const Bench& b, curl_slist* headers, std::string* sink) {
  curl_easy_setopt(h, CURLOPT_URL, b.url.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, kRequest);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_CAINFO, b.bundle.c_str());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, sink);
}

curl_slist* Headers() {
  curl_slist* h = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
  h = curl_slist_append(h, (std::string("SOAPAction: \"") + kAction + "\"").c_str());
  return curl_slist_append(h, "Expect:");
}

// Baseline: one handle kept for the whole run, so every call after the first rides one connection.
void BM_ReusedConnection(benchmark::State& state) {
  Bench& b = Shared();
  curl_slist* headers = Headers();
  CURL* h = curl_easy_init();
  std::string sink;
  Configure(h, b, headers, &sink);
  for (auto _ : state) {
    sink.clear();
    if (curl_easy_perform(h) != CURLE_OK) state.SkipWithError("transfer failed");
    benchmark::DoNotOptimize(sink.size());
  }
  curl_easy_cleanup(h);
  curl_slist_free_all(headers);
}
BENCHMARK(BM_ReusedConnection)->Unit(benchmark::kMicrosecond);

// What every call would cost without our sharing: a new handle, a new connection, a full
// handshake and a fresh parse of the whole bundle.
void BM_NaiveFreshHandle(benchmark::State& state) {
  Bench& b = Shared();
  curl_slist* headers = Headers();
  std::string sink;
  for (auto _ : state) {
    CURL* h = curl_easy_init();
    Configure(h, b, headers, &sink);
    sink.clear();
    if (curl_easy_perform(h) != CURLE_OK) state.SkipWithError("transfer failed");
    curl_easy_cleanup(h);
  }
  curl_slist_free_all(headers);
}
BENCHMARK(BM_NaiveFreshHandle)->Unit(benchmark::kMicrosecond);

// Our transport alone: one POST as a proxy makes it.
void BM_TransportPost(benchmark::State& state) {
  Bench& b = Shared();
  BaseService::WebServices::SoapPost post{b.url, kAction, std::nullopt, false};
  for (auto _ : state)
    benchmark::DoNotOptimize(BaseService::WebServices::PostSoap(post, kRequest).body.size());
}
BENCHMARK(BM_TransportPost)->Unit(benchmark::kMicrosecond);

// Our transport on a thread of its own each time, as the game's upload runs: the pool still hands
// it a live connection.
void BM_TransportPostFromNewThread(benchmark::State& state) {
  Bench& b = Shared();
  BaseService::WebServices::SoapPost post{b.url, kAction, std::nullopt, false};
  for (auto _ : state) {
    std::thread t([&] {
      benchmark::DoNotOptimize(BaseService::WebServices::PostSoap(post, kRequest).body.size());
    });
    t.join();
  }
}
BENCHMARK(BM_TransportPostFromNewThread)->Unit(benchmark::kMicrosecond);

// The full call as the game makes it: a new proxy, the request encoded, posted and the answer
// decoded.
void BM_FreshProxyCall(benchmark::State& state) {
  Bench& b = Shared();
  BaseService::WebServices::TopResultsForProductRequest request;
  request.Pid = std::string("pailtap");
  request.Top = 5;
  request.TopSpecified = true;
  for (auto _ : state) {
    BaseService::WebServices::ProductResultService proxy(b.url);
    if (!proxy.GetTopResultsForProduct(request)) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_FreshProxyCall)->Unit(benchmark::kMicrosecond);

// As the game calls it: a new wrapper (endpoint set-up included) and its fresh proxy.
void BM_FreshWrapperCall(benchmark::State& state) {
  Shared();
  for (auto _ : state)
    if (!BaseService::WebServices::ProductWebService().GetTopResultsForProduct("pailtap", 5))
      state.SkipWithError("no answer");
}
BENCHMARK(BM_FreshWrapperCall)->Unit(benchmark::kMicrosecond);

}  // namespace
