// What the portal costs: uploads per second and page-fetch latency (median, 99th percentile) over
// kept-alive TLS with 1, 8 and 64 clients at once and a million stored results, and the cost of a
// page read straight from the store at ten thousand results against a million.
//
// The clients are our own score proxies, as the game uses them: Basic goes only after the 401
// challenge, so every call is two exchanges on the kept connection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "server/ClientAccountService.h"
#include "server/PortalServer.h"
#include "server/ScoreService.h"
#include "server/SqlitePortalStore.h"
#include "tests/server/PortalTestServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace ws = BaseService::WebServices;
using Clock = std::chrono::steady_clock;

constexpr const char* kPid = "pail";

// A store of `results` results from results / 10 clients, filled in large transactions.
std::unique_ptr<server::SqlitePortalStore> Filled(const std::string& path, int results) {
  auto store = std::make_unique<server::SqlitePortalStore>(path, 8);
  std::mt19937 rng(42);
  const int clients = std::max(1, results / 10);
  std::vector<server::NewResult> batch;
  batch.reserve(50000);
  const auto now = server::DateTime::UtcNow();
  for (int i = 0; i < results; ++i) {
    server::NewResult r;
    r.pid = kPid;
    r.cid = std::to_string(1000 + static_cast<int>(rng() % static_cast<unsigned>(clients)));
    r.nickName = "player" + r.cid;
    r.result = server::Decimal::FromInt64(static_cast<std::int64_t>(rng() % 1000000));
    r.duration = server::Decimal::FromInt64(60000);
    r.dateCreated = now;
    batch.push_back(std::move(r));
    if (batch.size() == batch.capacity() || i + 1 == results) {
      store->AddResults(batch);
      batch.clear();
    }
  }
  return store;
}

// One portal over one store on a free port.
struct Portal {
  std::unique_ptr<server::SqlitePortalStore> store;
  server::PasswordHasher hasher{pailtap::test::CheapHashCost()};
  server::LoginThrottle throttle{{}};
  std::unique_ptr<server::ScoreService> score;
  std::unique_ptr<server::ClientAccountService> client;
  std::unique_ptr<server::PortalServer> http;

  Portal(std::unique_ptr<server::SqlitePortalStore> s, const std::string& cert,
         const std::string& key)
      : store(std::move(s)) {
    score = std::make_unique<server::ScoreService>(*store);
    client = std::make_unique<server::ClientAccountService>(*store, hasher, throttle);
    server::PortalServerOptions o;
    o.port = 0;
    o.certFile = cert;
    o.keyFile = key;
    o.workers = 64;  // a kept-alive client holds a worker, so 64 clients need 64
    o.scorePassword = pailtap::test::kTestScorePassword;
    o.clientPassword = pailtap::test::kTestClientPassword;
    http = std::make_unique<server::PortalServer>(o, score->Soap(), client->Soap());
    http->Start();
  }
  std::string Url() const {
    return "https://127.0.0.1:" + std::to_string(http->Port()) + server::kScorePath;
  }
};

struct World {
  pailtap::test::TempDir dir{"portal-bench"};
  std::string cert = (dir / "cert.pem").string();
  std::string key = (dir / "key.pem").string();
  std::unique_ptr<pailtap::test::ScopedEnv> trust;
  std::unique_ptr<Portal> small, large;

  World() {
    pailtap::test::WriteSelfSignedCertificate(cert, key);
    trust = std::make_unique<pailtap::test::ScopedEnv>("PAILTAP_CA_FILE", cert);
    small = std::make_unique<Portal>(Filled((dir / "small.sqlite3").string(), 10'000), cert, key);
    large =
        std::make_unique<Portal>(Filled((dir / "large.sqlite3").string(), 1'000'000), cert, key);
  }
  Portal& Of(std::int64_t results) { return results >= 1'000'000 ? *large : *small; }
};

World& TheWorld() {
  static World world;
  return world;
}

// Median and 99th percentile of this thread's calls, in milliseconds, averaged over threads.
void ReportLatency(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) {
    return ms[std::min(ms.size() - 1,
                       static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters["p50_ms"] = benchmark::Counter(at(0.5), benchmark::Counter::kAvgThreads);
  state.counters["p99_ms"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

// Ranks 101 to 110 of the grouped ranking over HTTPS.
void BM_PageFetch(benchmark::State& state) {
  Portal& portal = TheWorld().Of(state.range(0));
  ws::ProductResultService proxy(
      portal.Url(), ws::HttpCredential{"gameservice", pailtap::test::kTestScorePassword});
  ws::PagedResultsForProductRequest r;
  r.Pid = kPid;
  r.From = 101;
  r.FromSpecified = true;
  r.Top = 110;
  r.TopSpecified = true;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const auto page = proxy.GetPagedResultsForProduct(r);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!page || !page->Data || page->Data->size() != 10) state.SkipWithError("short page");
  }
  state.SetItemsProcessed(state.iterations());
  ReportLatency(state, ms);
}
BENCHMARK(BM_PageFetch)->Arg(10'000)->Arg(1'000'000)->Threads(1)->UseRealTime();
BENCHMARK(BM_PageFetch)->Arg(1'000'000)->Threads(8)->Threads(64)->UseRealTime();

// One upload answered with the caller's ten-row table, as the game sends it.
void BM_Upload(benchmark::State& state) {
  Portal& portal = TheWorld().Of(1'000'000);
  ws::ProductResultService proxy(
      portal.Url(), ws::HttpCredential{"gameservice", pailtap::test::kTestScorePassword});
  std::mt19937 rng(static_cast<unsigned>(state.thread_index()));
  std::vector<double> ms;
  for (auto _ : state) {
    ws::SaveResultRequest r;
    r.Pid = kPid;
    r.Cid = std::to_string(1000 + rng() % 100000);
    r.NickName = "bench";
    r.Result = server::Decimal::FromInt64(rng() % 1000000);
    r.ResultSpecified = true;
    r.Top = 10;
    r.TopSpecified = true;
    const auto t0 = Clock::now();
    const auto answer = proxy.PutResultForProductAndClient(r);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!answer || answer->Status != ws::EnumsServiceStatus::OK) state.SkipWithError("refused");
  }
  state.SetItemsProcessed(state.iterations());
  ReportLatency(state, ms);
}
BENCHMARK(BM_Upload)->Threads(1)->Threads(8)->Threads(64)->UseRealTime();

// A page of the grouped ranking read from the store alone: rank 1 and rank 901 (both exist at ten
// thousand results, where there are a thousand clients).
void BM_StorePage(benchmark::State& state) {
  server::SqlitePortalStore& store = *TheWorld().Of(state.range(0)).store;
  for (auto _ : state) benchmark::DoNotOptimize(store.BestPerClient(kPid, state.range(1), 10));
}
BENCHMARK(BM_StorePage)
    ->Args({10'000, 1})
    ->Args({1'000'000, 1})
    ->Args({10'000, 901})
    ->Args({1'000'000, 901});

// Uploads straight into the store from 1, 8 and 64 threads: what group commit buys when many
// uploads wait on one synced commit.
void BM_StoreUpload(benchmark::State& state) {
  server::SqlitePortalStore& store = *TheWorld().Of(1'000'000).store;
  std::mt19937 rng(static_cast<unsigned>(state.thread_index()) + 100);
  for (auto _ : state) {
    server::NewResult r;
    r.pid = kPid;
    r.cid = std::to_string(1000 + rng() % 100000);
    r.result = server::Decimal::FromInt64(rng() % 1000000);
    r.dateCreated = server::DateTime::UtcNow();
    benchmark::DoNotOptimize(store.AddResult(r));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreUpload)->Threads(1)->Threads(8)->Threads(64)->UseRealTime();

// The ungrouped best ten, from the store alone.
void BM_StoreTopUngrouped(benchmark::State& state) {
  server::SqlitePortalStore& store = *TheWorld().Of(state.range(0)).store;
  for (auto _ : state) benchmark::DoNotOptimize(store.AllResults(kPid, 10));
}
BENCHMARK(BM_StoreTopUngrouped)->Arg(10'000)->Arg(1'000'000);

}  // namespace
