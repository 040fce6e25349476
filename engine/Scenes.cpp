// Scene loading. Building objects is main-thread work, so an asynchronous load preloads on a worker
// and activates at the end of a frame once that is done.
#include "engine/Scenes.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace engine {
namespace {
// Keeps a process-wide, mutex-guarded map of scene definitions and swaps the running scene at the
// end of a frame. Load and LoadAsync only record a request in the current runtime's single pending
// slot; EndOfFrame takes it out and LoadNow destroys the old objects and builds the new ones. An
// asynchronous request also carries a flag that is set once its preload has returned, and
// activation waits for it. A newer request replaces a pending one, whose handle then never reports
// done.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, SceneDefinition>& Registry() {
  static std::map<std::string, SceneDefinition> r;
  return r;
}
// Returns a copy, so the lock is released before a builder runs; the mutex is not recursive, and a
// builder that calls Register or Exists would otherwise deadlock.
std::optional<SceneDefinition> Lookup(const std::string& name) {
  std::lock_guard lock(RegistryMutex());
  auto it = Registry().find(name);
  if (it == Registry().end()) return std::nullopt;
  return it->second;
}
}  // namespace

void Scenes::Register(const std::string& name, SceneDefinition definition) {
  std::lock_guard lock(RegistryMutex());
  Registry()[name] = std::move(definition);
}
void Scenes::Register(const std::string& name, std::function<void()> build) {
  Register(name, SceneDefinition{std::move(build), {}});
}
std::vector<std::string> Scenes::Names() {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::string> r;
  for (auto& [name, def] : Registry()) r.push_back(name);
  return r;
}
bool Scenes::Exists(const std::string& name) { return Lookup(name).has_value(); }

void Scenes::Load(const std::string& name) {
  Runtime* rt = Runtime::Current();
  if (!rt) return;
  if (!Exists(name)) {
    Log::Warning("LoadScene: no scene named '" + name + "'");
    return;
  }
  auto p = std::make_unique<Pending>();
  p->name = name;
  p->requestedFrame = rt->frameCount();
  rt->scenes().m_pending = std::move(p);
}

std::shared_ptr<SceneLoad> Scenes::LoadAsync(const std::string& name) {
  auto op = std::make_shared<SceneLoad>();
  Runtime* rt = Runtime::Current();
  auto def = Lookup(name);
  if (!rt || !def) {
    Log::Warning("LoadAsync: no scene named '" + name + "'");
    return op;  // never completes, as a load of a missing scene cannot
  }
  auto p = std::make_unique<Pending>();
  p->name = name;
  p->op = op;
  p->requestedFrame = rt->frameCount();
  p->preloaded = std::make_shared<std::atomic<bool>>(false);
  if (def->preload) {
    // The worker holds its own references to the flag and handle, so they outlive a pending
    // request that is replaced mid-preload.
    auto flag = p->preloaded;
    auto preload = def->preload;
    RunInBackground(
        [preload, op, flag] {
          preload([op](float f) {
            op->m_progress.store(0.9f * std::clamp(f, 0.0f, 1.0f), std::memory_order_release);
          });
          op->m_progress.store(0.9f, std::memory_order_release);
          // Release pairs with the acquire in EndOfFrame: what the preload wrote is visible to the
          // builder.
          flag->store(true, std::memory_order_release);
        },
        {});
  } else {
    op->m_progress.store(0.9f, std::memory_order_release);
    p->preloaded->store(true, std::memory_order_release);
  }
  rt->scenes().m_pending = std::move(p);
  return op;
}

std::string Scenes::ActiveName() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->scenes().m_active : std::string();
}

void Scenes::EndOfFrame() {
  if (!m_pending) return;
  Pending& p = *m_pending;
  // Only asynchronous requests have a handle; a plain Load skips both waits.
  if (p.op) {
    if (!p.preloaded->load(std::memory_order_acquire) || !p.op->allowActivation) return;
    // The caller sees at least one frame of progress before the scene changes under it.
    if (Runtime::Current()->frameCount() <= p.requestedFrame) return;
  }
  // Emptied before building, so a load requested by the builder itself stays pending for a later
  // EndOfFrame.
  auto pending = std::move(m_pending);
  if (pending->op) pending->op->m_progress.store(1.0f, std::memory_order_release);
  LoadNow(pending->name);
  if (pending->op) pending->op->m_done.store(true, std::memory_order_release);
}

void Scenes::LoadNow(const std::string& name) {
  auto def = Lookup(name);
  if (!def) {
    Log::Warning("LoadScene: no scene named '" + name + "'");
    return;
  }
  Runtime* rt = Runtime::Current();
  rt->DestroySceneObjects();
  // Set before building, so the builder already sees the new name in ActiveName.
  m_active = name;
  if (def->build) def->build();
}

}  // namespace engine
