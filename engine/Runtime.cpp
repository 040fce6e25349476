// The frame loop. Order of one frame (see Component.h for the handler rules):
//   input → pre-update hook (UI events) → OnStart (pending) → OnFrame → routines → main-thread
//   queue → OnBeforeCull → render → destruction → scene change.
#include "engine/Runtime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/Camera.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/SceneObject.h"
#include "engine/Scenes.h"

namespace engine {
namespace {
thread_local Runtime* t_current = nullptr;
Runtime* g_current = nullptr;

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000LL;

LocalDateTime FromSystem(std::chrono::system_clock::time_point tp) {
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(sinceEpoch / 1000000000LL);
  std::tm local{};
  localtime_r(&secs, &local);
  const int32_t offsetMinutes = static_cast<int32_t>(local.tm_gmtoff / 60);
  LocalDateTime r;
  r.utcOffsetMinutes = offsetMinutes;
  r.ticks =
      kTicksAtUnixEpoch + sinceEpoch / 100 + static_cast<int64_t>(offsetMinutes) * 60 * 10000000LL;
  return r;
}
}  // namespace

Runtime::Runtime()
    : m_input(std::make_unique<InputState>()),
      m_physics(std::make_unique<PhysicsWorld>()),
      m_scenes(std::make_unique<Scenes>()),
      m_queue(std::make_shared<MainThreadQueue>()) {
  m_start = m_lastFrame = std::chrono::steady_clock::now();
  m_wallAtStart = FromSystem(std::chrono::system_clock::now());
  m_previous = g_current;
  g_current = this;
}

Runtime::~Runtime() {
  if (!m_quitting) Quit();
  m_queue->Close();
  if (g_current == this) g_current = m_previous;
}

Runtime* Runtime::Current() { return t_current ? t_current : g_current; }

void Runtime::SetClockMode(ClockMode mode, double step) {
  m_clockMode = mode;
  m_step = step > 0 ? step : 1.0 / 60.0;
}

void Runtime::Seed(uint64_t seed) { m_rng = seed ? seed : 0x9E3779B97F4A7C15ull; }

void Runtime::SetScreen(int width, int height, float dpi) {
  m_screenW = std::max(0, width);
  m_screenH = std::max(0, height);
  m_dpi = dpi;
}

uint64_t Runtime::NextRandom() {
  // xorshift64*: small, fast and plenty for decoration.
  m_rng ^= m_rng >> 12;
  m_rng ^= m_rng << 25;
  m_rng ^= m_rng >> 27;
  return m_rng * 2685821657736338717ull;
}

double Runtime::secondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

LocalDateTime Runtime::WallNow() const {
  if (m_clockMode == ClockMode::FixedStep) {
    LocalDateTime r = m_wallAtStart;
    r.ticks += static_cast<int64_t>(std::llround(m_time * 1e7));
    return r;
  }
  return FromSystem(std::chrono::system_clock::now());
}

void Runtime::Register(std::shared_ptr<SceneObject> object) {
  m_objects.push_back(std::move(object));
}

void Runtime::QueueStart(Component* c) { m_pendingStart.push_back(c); }

void Runtime::QueueDestroy(SceneObject* object) {
  if (object->m_destroyQueued) return;
  object->m_destroyQueued = true;
  m_destroyObjects.push_back(object);
}

void Runtime::QueueDestroy(Component* component) { m_destroyComponents.push_back(component); }

void Runtime::RunFrame(const std::function<void()>& render) {
  // Clocks.
  if (m_clockMode == ClockMode::FixedStep) {
    m_deltaTime = m_frameCount == 0 ? 0.0 : m_step;
  } else {
    const auto now = std::chrono::steady_clock::now();
    m_deltaTime =
        m_frameCount == 0 ? 0.0 : std::chrono::duration<double>(now - m_lastFrame).count();
    m_lastFrame = now;
  }
  m_time += m_deltaTime;

  m_input->BeginFrame();
  if (m_preUpdate) m_preUpdate();

  // OnStart: everything that became enabled before this frame began. Starts queued by an
  // OnStart handler wait for the next frame, like anything else created during the frame.
  {
    auto pending = std::move(m_pendingStart);
    m_pendingStart.clear();
    for (Component* c : pending) {
      if (c->m_started || c->IsDestroyed()) continue;
      // One disabled since it was queued is queued again when it is next enabled.
      if (!c->IsRunning()) continue;
      c->m_started = true;
      c->OnStart();
    }
  }

  // OnFrame over a snapshot: objects created now first update next frame.
  std::vector<std::shared_ptr<SceneObject>> snapshot = m_objects;
  for (auto& o : snapshot) {
    if (o->IsDestroyed() || !o->IsActiveInTree()) continue;
    auto comps = o->m_components;
    for (auto& c : comps)
      if (c->m_started && c->IsRunning()) c->OnFrame();
  }
  // Routines.
  for (auto& o : snapshot) {
    if (o->IsDestroyed() || !o->IsActiveInTree()) continue;
    auto comps = o->m_components;
    for (auto& c : comps) {
      if (!c->IsRunning() || c->m_routines.empty()) continue;
      // Step by index: a routine may start another one on the same component.
      for (size_t i = 0; i < c->m_routines.size(); ++i) c->m_routines[i].Step(m_time, m_frameCount);
      auto& r = c->m_routines;
      r.erase(std::remove_if(r.begin(), r.end(), [](const Routine& x) { return x.Done(); }),
              r.end());
    }
  }

  m_queue->Drain();

  // OnBeforeCull for components that share an object with a camera, then draw.
  m_clears.clear();
  for (Camera* cam : Camera::All()) {
    auto comps = cam->object()->m_components;
    for (auto& c : comps)
      if (c->IsRunning()) c->OnBeforeCull();
  }
  if (render) render();

  FlushDestroyed();
  m_scenes->EndOfFrame();
  FlushDestroyed();
  ++m_frameCount;
}

void Runtime::DestroyNow(SceneObject* object) {
  // Children first, then the object itself.
  auto children = object->m_transform.m_children;
  for (Transform* t : children) DestroyNow(t->m_owner);
  if (object->IsDestroyed()) return;
  for (auto& c : object->m_components) {
    if (c->IsDestroyed()) continue;
    object->DeactivateComponent(*c);
    c->StopAllRoutines();
    if (c->m_awoken) c->OnDestroy();
    c->m_destroyed = true;
  }
  object->m_destroyed = true;
}

void Runtime::FlushDestroyed() {
  if (m_destroyObjects.empty() && m_destroyComponents.empty()) return;
  auto comps = std::move(m_destroyComponents);
  m_destroyComponents.clear();
  for (Component* c : comps) {
    if (c->IsDestroyed()) continue;
    if (c->m_gameObject) c->m_gameObject->DeactivateComponent(*c);
    c->StopAllRoutines();
    if (c->m_awoken) c->OnDestroy();
    c->m_destroyed = true;
  }
  auto objs = std::move(m_destroyObjects);
  m_destroyObjects.clear();
  for (SceneObject* o : objs)
    if (!o->IsDestroyed()) {
      // Detach from a surviving parent so its child list stays valid.
      if (Transform* p = o->m_transform.m_parent) {
        auto& sib = p->m_children;
        sib.erase(std::remove(sib.begin(), sib.end(), &o->m_transform), sib.end());
        o->m_transform.m_parent = nullptr;
      }
      DestroyNow(o);
    }
  for (auto& o : m_objects) {
    if (o->IsDestroyed()) continue;
    auto& cs = o->m_components;
    cs.erase(std::remove_if(cs.begin(), cs.end(),
                            [](const std::shared_ptr<Component>& c) { return c->IsDestroyed(); }),
             cs.end());
  }
  std::erase_if(m_pendingStart, [](Component* c) { return c->IsDestroyed(); });
  // Objects go last, after every handler ran, so no handler sees freed memory.
  std::erase_if(m_objects, [](const std::shared_ptr<SceneObject>& o) { return o->IsDestroyed(); });
}

void Runtime::DestroySceneObjects() {
  for (auto& o : m_objects) {
    if (o->IsDestroyed() || o->m_transform.m_parent) continue;
    if (!o->m_keep) QueueDestroy(o.get());
  }
  FlushDestroyed();
}

void Runtime::Quit() {
  if (m_quitting) return;
  m_quitting = true;
  auto snapshot = m_objects;
  for (auto& o : snapshot) {
    if (o->IsDestroyed()) continue;
    auto comps = o->m_components;
    for (auto& c : comps)
      if (!c->IsDestroyed() && c->m_awoken) c->OnQuit();
  }
  if (!BackgroundWork::WaitAll(std::chrono::seconds(10)))
    Log::Warning("quit: background work still running after 10 s");
  for (auto& o : m_objects)
    if (!o->IsDestroyed() && !o->m_transform.m_parent) QueueDestroy(o.get());
  FlushDestroyed();
  m_objects.clear();
}

// --- static facades ---
float FrameClock::Now() {
  return Runtime::Current() ? static_cast<float>(Runtime::Current()->time()) : 0.0f;
}
double FrameClock::NowPrecise() { return Runtime::Current() ? Runtime::Current()->time() : 0.0; }
float FrameClock::Delta() {
  return Runtime::Current() ? static_cast<float>(Runtime::Current()->frameDelta()) : 0.0f;
}
int64_t FrameClock::FrameCount() {
  return Runtime::Current() ? Runtime::Current()->frameCount() : 0;
}

LocalDateTime WallClock::Now() {
  return Runtime::Current() ? Runtime::Current()->WallNow()
                            : FromSystem(std::chrono::system_clock::now());
}
LocalDateTime WallClock::SystemNow() { return FromSystem(std::chrono::system_clock::now()); }

int Screen::Width() { return Runtime::Current() ? Runtime::Current()->screenWidth() : 0; }
int Screen::Height() { return Runtime::Current() ? Runtime::Current()->screenHeight() : 0; }
float Screen::Dpi() { return Runtime::Current() ? Runtime::Current()->screenDpi() : 0.0f; }

float Random::Unit() {
  Runtime* rt = Runtime::Current();
  const uint64_t r = rt ? rt->NextRandom() : 0;
  return static_cast<float>(static_cast<double>(r >> 40) / static_cast<double>((1ull << 24) - 1));
}
float Random::Range(float min, float max) { return min + (max - min) * Unit(); }
int Random::Range(int min, int max) {
  if (max <= min) return min;
  Runtime* rt = Runtime::Current();
  const uint64_t r = rt ? rt->NextRandom() : 0;
  return min + static_cast<int>(r % static_cast<uint64_t>(max - min));
}
Vector3 Random::InUnitSphere() {
  // Rejection sampling keeps the distribution uniform in volume.
  for (int i = 0; i < 64; ++i) {
    const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
  return {};
}

}  // namespace engine
