// The current configuration is one atomic pointer: stores release, loads acquire, so a worker
// that sees the pointer also sees every field the main thread wrote before publishing it.
// Published models are kept until the process ends, so no reader can ever hold a freed one.
#include "BaseService/Configuration/AppConfig.h"

#include <atomic>
#include <utility>

namespace BaseService::Configuration {
namespace {

struct Kept {
  std::unique_ptr<const Config> config;
  Kept* next = nullptr;
};

// Both are trivially destructible, so upload threads that are never joined can still read them
// while the process exits.
constinit std::atomic<const Config*> g_current{nullptr};
constinit std::atomic<Kept*> g_kept{nullptr};  // every model ever published, newest first

void Keep(Kept* node) noexcept {
  node->next = g_kept.load(std::memory_order_relaxed);
  while (!g_kept.compare_exchange_weak(node->next, node, std::memory_order_release,
                                       std::memory_order_relaxed)) {
  }
}

void Publish(std::unique_ptr<const Config> config) {
  if (!config) {
    g_current.store(nullptr, std::memory_order_release);
    return;
  }
  auto* node = new Kept{std::move(config)};
  Keep(node);
  g_current.store(node->config.get(), std::memory_order_release);
}

}  // namespace

const Config* AppConfig::CurrentConfig() { return g_current.load(std::memory_order_acquire); }

void AppConfig::SetCurrentConfig(std::unique_ptr<const Config> config) {
  Publish(std::move(config));
}

void AppConfig::Initialize(bool reinitialize) { Initialize(std::nullopt, reinitialize); }

void AppConfig::Initialize(std::optional<std::string_view> xmlText, bool reinitialize) {
  if (!reinitialize && g_current.load(std::memory_order_acquire)) return;
  auto fresh = std::make_unique<const Config>(xmlText);
  if (reinitialize) {
    Publish(std::move(fresh));
    return;
  }
  // Two first initializations racing: only one may install its model; the other's is dropped.
  auto* node = new Kept{std::move(fresh)};
  const Config* expected = nullptr;
  if (g_current.compare_exchange_strong(expected, node->config.get(), std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
    Keep(node);
  } else {
    delete node;
  }
}

void AppConfig::ResetForTesting() { g_current.store(nullptr, std::memory_order_release); }

}  // namespace BaseService::Configuration
