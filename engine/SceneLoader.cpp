// Scene loading. Building objects is main-thread work, so an asynchronous load preloads on a worker
// and activates at the end of a frame once that is done.
#include "engine/SceneLoader.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/Log.h"

namespace engine {
namespace {
// Keeps a process-wide table of scene definitions and swaps a runtime's scene at a frame boundary.
// Load and LoadAsync check the name and fill one pending slot; EndOfFrame empties it when the
// request is ready and calls LoadNow, which clears the old scene and builds the new one. The mutex
// covers only the table. A preload worker shares just atomics with the loader, so the loader's own
// methods must all be called from one thread.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// Built on first use, so registration during static initialisation works whatever the file order.
// Callers must hold RegistryMutex().
std::map<std::string, SceneDefinition>& Registry() {
  static std::map<std::string, SceneDefinition> r;
  return r;
}
}  // namespace

void SceneRegistry::Register(const std::string& name, SceneDefinition definition) {
  std::lock_guard lock(RegistryMutex());
  Registry()[name] = std::move(definition);
}

std::vector<std::string> SceneRegistry::Names() {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::string> r;
  for (auto& [name, def] : Registry()) r.push_back(name);
  return r;
}

// Returns a copy, so callers run `build` and `preload` without holding the lock, and those
// functions may use the registry themselves.
std::optional<SceneDefinition> SceneRegistry::Lookup(const std::string& name) {
  std::lock_guard lock(RegistryMutex());
  auto it = Registry().find(name);
  if (it == Registry().end()) return std::nullopt;
  return it->second;
}

void SceneLoader::Load(const std::string& name, int64_t frame) {
  if (!SceneRegistry::Lookup(name)) {
    Log::Warning("LoadScene: no scene named '" + name + "'");
    return;
  }
  auto p = std::make_unique<Pending>();
  p->name = name;
  p->requestedFrame = frame;
  // There is one slot, so a newer request replaces one still waiting.
  m_pending = std::move(p);
}

std::shared_ptr<SceneLoad> SceneLoader::LoadAsync(const std::string& name, int64_t frame) {
  auto op = std::make_shared<SceneLoad>();
  auto def = SceneRegistry::Lookup(name);
  if (!def) {
    Log::Warning("LoadAsync: no scene named '" + name + "'");
    return op;  // never completes, as a load of a missing scene cannot
  }
  auto p = std::make_unique<Pending>();
  p->name = name;
  p->op = op;
  p->requestedFrame = frame;
  p->preloaded = std::make_shared<std::atomic<bool>>(false);
  if (def->preload && m_hooks.runInBackground) {
    // The worker's lambda holds its own shared handles, so it can finish even after this request
    // has been replaced or the loader destroyed.
    auto flag = p->preloaded;
    auto preload = def->preload;
    m_hooks.runInBackground([preload, op, flag] {
      preload([op](float f) {
        // Preload progress fills the first 0.9 of the range: a report of 0.5 shows as 0.45, and
        // 1.5 is clamped and shows as 0.9.
        op->m_progress.store(0.9f * std::clamp(f, 0.0f, 1.0f), std::memory_order_release);
      });
      op->m_progress.store(0.9f, std::memory_order_release);
      // This release store pairs with the acquire load in EndOfFrame, so what the preload wrote is
      // visible to `build`. Progress cannot serve as the signal, since it may reach 0.9 before the
      // preload returns.
      flag->store(true, std::memory_order_release);
    });
  } else {
    if (def->preload) def->preload([](float) {});
    op->m_progress.store(0.9f, std::memory_order_release);
    p->preloaded->store(true, std::memory_order_release);
  }
  m_pending = std::move(p);
  return op;
}

void SceneLoader::EndOfFrame(int64_t frame) {
  if (!m_pending) return;
  Pending& p = *m_pending;
  // Only asynchronous requests carry a handle and have to wait. One made in frame 10 is applied at
  // the end of frame 11 at the earliest; a plain Load goes through at the next call.
  if (p.op) {
    if (!p.preloaded->load(std::memory_order_acquire) || !p.op->allowActivation) return;
    // The caller sees at least one frame of progress before the scene changes under it.
    if (frame <= p.requestedFrame) return;
  }
  // The slot is emptied before building, so a `build` that requests another scene has that request
  // kept for a later call.
  auto pending = std::move(m_pending);
  if (pending->op) pending->op->m_progress.store(1.0f, std::memory_order_release);
  LoadNow(pending->name);
  if (pending->op) pending->op->m_done.store(true, std::memory_order_release);
}

void SceneLoader::LoadNow(const std::string& name) {
  auto def = SceneRegistry::Lookup(name);
  if (!def) {
    Log::Warning("LoadScene: no scene named '" + name + "'");
    return;
  }
  // An unknown name has already returned, leaving the running scene untouched. The name is set
  // before `build`, so ActiveName() gives the new scene while its objects are created.
  if (m_hooks.clearScene) m_hooks.clearScene();
  m_active = name;
  if (def->build) def->build();
}

}  // namespace engine
