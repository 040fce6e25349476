// Frames of the game scene while the network hangs: the longest main-thread frame while a result
// upload, a page of the portal's ranking or the settings panel's account check waits on a service
// that never answers, beside the same frames when the service answers at once, measured
// interleaved in one run. A main thread that waited on the network would show a frame as long as
// the HTTP timeout.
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
#include "engine/Popup.h"
#include "engine/PreferenceStore.h"
#include "engine/Renderer.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/UiEventPass.h"
#include "game/GameManager.h"
#include "game/GameScenes.h"
#include "game/HighscoreTable.h"
#include "game/SettingsTable.h"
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
  // One server for both services that answers at once, or never while `hang` is set (read as
  // each request arrives; a phase's requests arrive long before the next phase begins).
  auto server = std::make_unique<pailtap::test::LoopbackHttpsServer>();
  std::atomic<bool> hang{false};
  server->Respond([&hang](const pailtap::test::ReceivedRequest& r) {
    if (hang) return pailtap::test::CannedAnswer{200, "", "text/xml", /*hang=*/true};
    // A refused login: an answer the panel shows without connecting, so every round starts alike.
    if (r.soapAction.find("GetClientContactInfo") != std::string::npos)
      return pailtap::test::CannedAnswer{
          200, gametest::ContactAnswer("LOGIN_FAILED", std::nullopt, "Unknown user.")};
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
  pailtap::test::ScopedEnv clientUrl("PAILTAP_CLIENT_SERVICE_URL",
                                     server->Url("/service/ClientService.svc"));
  pailtap::test::ScopedEnv timeout("PAILTAP_HTTP_TIMEOUT_MS", "600000");
  engine::Paths::SetDataDir(dir.path());
  engine::PreferenceStore::Open(dir / "prefs.sqlite3");
  game::EncryptedPrefs::Initialize("BenchPassword", "BenchSalt");
  auto config = std::make_unique<BaseService::Configuration::Config>(
      BaseService::Configuration::Config::Defaults());
  config->GameInfo.MaxHighScores = 10;
  config->GameInfo.Pid = "pid-bench";
  BaseService::Configuration::AppConfig::SetCurrentConfig(std::move(config));

  // The phases in pairs: the same work answered at once, then hanging.
  enum { kNormalMain, kUpload, kNormalPanel, kFetch, kNormalSettings, kConnect, kPhases };
  Phase phases[kPhases];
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
    engine::SceneObject* settingsPanel = nullptr;
    for (auto& o : rt->objects()) {
      if (o->name == "HighScoresPanel") panel = o.get();
      if (o->name == "SettingsPanel") settingsPanel = o.get();
    }
    game::SettingsTable* account = FindComponent<game::SettingsTable>(*rt);
    account->_appKestroneUserInputField->SetText("mia");
    account->_appKestronePasswordInputField->SetText("secret");

    // The refused login's message is taken away before it is drawn, so both settings phases draw
    // the same panel.
    auto draw = [&] {
      engine::MessagePopup::Clear();
      renderer->RenderFrame();
    };
    auto frame = [&](Phase& phase) {
      const auto t0 = Clock::now();
      rt->RunFrame(draw);
      phase.frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    // One chunk of frames; the first frame starts the work of the phase.
    auto chunk = [&](Phase& phase, auto&& start) {
      const auto t0 = Clock::now();
      start();
      rt->RunFrame(draw);
      phase.frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      for (int i = 0; i < 24; ++i) frame(phase);
    };

    // Five passes of eight rounds, the phases interleaved. The longest frame of a phase is taken
    // per pass and the passes' smallest such value reported: a main thread that waited on the
    // network would stall in every pass, while a frame preempted by another process on a busy
    // machine rarely does. The overall maxima are reported beside it.
    constexpr int kPasses = 5, kRounds = 8;
    Phase all[kPhases];
    double bestOfPasses[kPhases];
    for (double& b : bestOfPasses) b = 1e9;
    for (auto _ : state) {
      // A first round draws every picture once (rasters are cached after); it is not counted.
      for (int pass = -1; pass < kPasses; ++pass) {
        for (Phase& p : phases) p.frames.clear();
        for (int round = 0; round < (pass < 0 ? 1 : kRounds); ++round) {
          // The end of a game, connected: its upload answered at once, then one that hangs.
          hang = false;
          chunk(phases[kNormalMain], [&] { gm->SendScoreOnServer(); });
          hang = true;
          chunk(phases[kUpload], [&] { gm->SendScoreOnServer(); });
          // The high-score panel on its portal tab: a page answered at once, then one that hangs.
          hang = false;
          chunk(phases[kNormalPanel], [&] { panel->SetActive(true); });
          panel->SetActive(false);
          hang = true;
          chunk(phases[kFetch], [&] { panel->SetActive(true); });
          panel->SetActive(false);
          // The settings panel's account check: answered at once, then one that hangs. Opening
          // and closing the panel get frames of their own, so neither phase pays for them.
          settingsPanel->SetActive(true);
          rt->RunFrame(draw);
          hang = false;
          chunk(phases[kNormalSettings], [&] { account->OnButtonConnectToAccount(); });
          hang = true;
          chunk(phases[kConnect], [&] { account->OnButtonConnectToAccount(); });
          settingsPanel->SetActive(false);
          rt->RunFrame(draw);
        }
        if (pass < 0) continue;
        for (int i = 0; i < kPhases; ++i) {
          bestOfPasses[i] = std::min(bestOfPasses[i], phases[i].Max());
          all[i].frames.insert(all[i].frames.end(), phases[i].frames.begin(),
                               phases[i].frames.end());
        }
      }
    }
    // The frame that starts the work, on average: where a blocking call would sit.
    auto triggerMean = [](const Phase& p) {
      double sum = 0;
      int n = 0;
      for (size_t i = 0; i < p.frames.size(); i += 25, ++n) sum += p.frames[i];
      return n ? sum / n : 0.0;
    };
    struct Pair {
      const char* normal;
      const char* hanging;
      const char* ratio;
      int n, h;
    };
    const Pair pairs[] = {
        {"normal_main", "upload_hang", "upload", kNormalMain, kUpload},
        {"normal_panel", "fetch_hang", "fetch", kNormalPanel, kFetch},
        {"normal_settings", "connect_hang", "connect", kNormalSettings, kConnect}};
    const auto name = [](const char* a, const char* b) { return std::string(a) + b; };
    for (const Pair& p : pairs) {
      state.counters[name(p.normal, "_longest_ms")] = bestOfPasses[p.n];
      state.counters[name(p.hanging, "_longest_ms")] = bestOfPasses[p.h];
      state.counters[name(p.ratio, "_ratio")] = bestOfPasses[p.h] / bestOfPasses[p.n];
      state.counters[name(p.ratio, "_ratio_overall_max")] = all[p.h].Max() / all[p.n].Max();
      state.counters[name(p.ratio, "_p95_ratio")] =
          all[p.h].Percentile(0.95) / all[p.n].Percentile(0.95);
      state.counters[name(p.normal, "_start_frame_ms")] = triggerMean(all[p.n]);
      const std::string hangStart = p.h == kUpload ? "upload" : p.h == kFetch ? "fetch" : "connect";
      state.counters[hangStart + "_start_frame_ms"] = triggerMean(all[p.h]);
      state.counters[name(p.ratio, "_start_frame_ratio")] =
          triggerMean(all[p.h]) / triggerMean(all[p.n]);
    }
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
