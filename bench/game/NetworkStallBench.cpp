// Frames of the game scene while the network hangs: the longest main-thread frame while a result
// upload, or a page of the portal's ranking, waits on a score service that never answers, beside
// the same frames when the service answers at once, measured interleaved in one run. A main thread
// that waited on the network would show a frame as long as the HTTP timeout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "BaseService/Configuration/AppConfig.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PreferenceStore.h"
#include "engine/Renderer.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/UiEventPass.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/HighscoreTable.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/SettingsStorage.h"
#include "game/support/PortalServers.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
  std::vector<double> frames;  // milliseconds
  double Max() const {
    return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
  }
  double Percentile(double p) const {
    if (frames.empty()) return 0;
    std::vector<double> s = frames;
    std::sort(s.begin(), s.end());
    return s[static_cast<size_t>(p * static_cast<double>(s.size() - 1))];
  }
};

template <class T>
T* FindComponent(engine::Runtime& rt) {
  for (auto& o : rt.objects())
    if (!o->IsDestroyed())
      if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

void BM_FramesWhileTheNetworkHangs(benchmark::State& state) {
  auto previous = engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  pailtap::test::TempDir dir{"stall-bench"};
  // One score service that answers at once, or never while `hang` is set (read as each request
  // arrives; a phase's requests arrive long before the next phase begins).
  auto server = std::make_unique<pailtap::test::LoopbackHttpsServer>();
  std::atomic<bool> hang{false};
  server->Respond([&hang](const pailtap::test::ReceivedRequest& r) {
    if (hang) return pailtap::test::CannedAnswer{200, "", "text/xml", /*hang=*/true};
    const bool upload = r.soapAction.find("PutResultForProductAndClient") != std::string::npos;
    const std::string op = upload ? "PutResultForProductAndClient" : "GetPagedResultsForProduct";
    std::vector<gametest::ServerRow> rows;
    for (int rank = 1; rank <= 10; ++rank)
      rows.push_back({rank, "Player" + std::to_string(rank), std::to_string(990 - rank), "1"});
    return pailtap::test::CannedAnswer{200, gametest::RowsAnswer(op, rows)};
  });
  pailtap::test::ScopedEnv trust("PAILTAP_CA_FILE", server->CaFile());
  pailtap::test::ScopedEnv actions("PAILTAP_SOAP_ACTION_BASE", gametest::kActionBase);
  pailtap::test::ScopedEnv url("PAILTAP_PRODUCT_SERVICE_URL",
                               server->Url("/service/ProductResultService.svc"));
  pailtap::test::ScopedEnv timeout("PAILTAP_HTTP_TIMEOUT_MS", "600000");
  engine::Paths::SetDataDir(dir.path());
  engine::PreferenceStore::Open(dir / "prefs.sqlite3");
  game::EncryptedPrefs::Initialize("BenchPassword", "BenchSalt");
  auto config = std::make_unique<BaseService::Configuration::Config>(
      BaseService::Configuration::Config::Defaults());
  config->GameInfo.MaxHighScores = 10;
  config->GameInfo.Pid = "pid-bench";
  BaseService::Configuration::AppConfig::SetCurrentConfig(std::move(config));

  Phase normalMain, upload, normalPanel, fetch;
  {
    auto rt = std::make_unique<engine::Runtime>();
    engine::UiEventPass events(*rt);
    rt->SetClockMode(engine::ClockMode::FixedStep, 1.0 / 60.0);
    rt->SetScreen(540, 960, 96);
    auto renderer = engine::Renderer::CreateOffscreen(540, 960);
    game::RegisterGameScenes();
    rt->scenes().LoadNow("GameScene");
    for (int i = 0; i < 30; ++i) rt->RunFrame([&] { renderer->RenderFrame(); });
    game::GameManager* gm = FindComponent<game::GameManager>(*rt);
    game::SettingsStorage* settings = game::SettingsStorage::_instance();
    settings->SetIsServer(1);
    engine::SceneObject* panel = nullptr;
    for (auto& o : rt->objects())
      if (o->name == "HighScoresPanel") panel = o.get();

    auto frame = [&](Phase& phase) {
      const auto t0 = Clock::now();
      rt->RunFrame([&] { renderer->RenderFrame(); });
      phase.frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    // One chunk of frames; the first frame starts the work of the phase.
    auto chunk = [&](Phase& phase, auto&& start) {
      const auto t0 = Clock::now();
      start();
      rt->RunFrame([&] { renderer->RenderFrame(); });
      phase.frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      for (int i = 0; i < 24; ++i) frame(phase);
    };

    // Five passes of eight rounds, the phases interleaved. The longest frame of a phase is taken
    // per pass and the passes' smallest such value reported: a main thread that waited on the
    // network would stall in every pass, while a frame preempted by another process on a busy
    // machine rarely does. The overall maxima are reported beside it.
    constexpr int kPasses = 5, kRounds = 8;
    Phase all[4];
    double bestOfPasses[4] = {1e9, 1e9, 1e9, 1e9};
    for (auto _ : state) {
      // A first round draws every picture once (rasters are cached after); it is not counted.
      for (int pass = -1; pass < kPasses; ++pass) {
        for (Phase* p : {&normalMain, &upload, &normalPanel, &fetch}) p->frames.clear();
        for (int round = 0; round < (pass < 0 ? 1 : kRounds); ++round) {
          // The end of a game, connected: its upload answered at once, then one that hangs.
          hang = false;
          chunk(normalMain, [&] { gm->SendScoreOnServer(); });
          hang = true;
          chunk(upload, [&] { gm->SendScoreOnServer(); });
          // The high-score panel on its portal tab: a page answered at once, then one that hangs.
          hang = false;
          chunk(normalPanel, [&] { panel->SetActive(true); });
          panel->SetActive(false);
          hang = true;
          chunk(fetch, [&] { panel->SetActive(true); });
          panel->SetActive(false);
        }
        if (pass < 0) continue;
        const Phase* phases[4] = {&normalMain, &upload, &normalPanel, &fetch};
        for (int i = 0; i < 4; ++i) {
          bestOfPasses[i] = std::min(bestOfPasses[i], phases[i]->Max());
          all[i].frames.insert(all[i].frames.end(), phases[i]->frames.begin(),
                               phases[i]->frames.end());
        }
      }
    }
    state.counters["normal_main_longest_ms"] = bestOfPasses[0];
    state.counters["upload_hang_longest_ms"] = bestOfPasses[1];
    state.counters["upload_ratio"] = bestOfPasses[1] / bestOfPasses[0];
    state.counters["normal_panel_longest_ms"] = bestOfPasses[2];
    state.counters["fetch_hang_longest_ms"] = bestOfPasses[3];
    state.counters["fetch_ratio"] = bestOfPasses[3] / bestOfPasses[2];
    state.counters["upload_ratio_overall_max"] = all[1].Max() / all[0].Max();
    state.counters["fetch_ratio_overall_max"] = all[3].Max() / all[2].Max();
    state.counters["upload_p95_ratio"] = all[1].Percentile(0.95) / all[0].Percentile(0.95);
    state.counters["fetch_p95_ratio"] = all[3].Percentile(0.95) / all[2].Percentile(0.95);
    // The frame that starts the work, on average: where a blocking call would sit.
    auto triggerMean = [](const Phase& p) {
      double sum = 0;
      int n = 0;
      for (size_t i = 0; i < p.frames.size(); i += 25, ++n) sum += p.frames[i];
      return n ? sum / n : 0.0;
    };
    state.counters["normal_main_start_frame_ms"] = triggerMean(all[0]);
    state.counters["upload_start_frame_ms"] = triggerMean(all[1]);
    state.counters["normal_panel_start_frame_ms"] = triggerMean(all[2]);
    state.counters["fetch_start_frame_ms"] = triggerMean(all[3]);
    state.counters["upload_start_frame_ratio"] = triggerMean(all[1]) / triggerMean(all[0]);
    state.counters["fetch_start_frame_ratio"] = triggerMean(all[3]) / triggerMean(all[2]);
    state.counters["workers_hanging"] = engine::BackgroundWork::Running();
    // The server goes first, so the hanging calls end and quitting does not wait out its bound.
    server.reset();
    rt.reset();
  }
  engine::PreferenceStore::Close();
  engine::Paths::SetDataDir({});
  game::EncryptedPrefs::ResetToConfigured();
  BaseService::Configuration::AppConfig::ResetForTesting();
  engine::Log::SetSink(previous);
}

}  // namespace

BENCHMARK(BM_FramesWhileTheNetworkHangs)->Iterations(1)->Unit(benchmark::kMillisecond);
