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
#include "engine/PhysicsWorld.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {
thread_local Runtime* t_current = nullptr;
Runtime* g_current = nullptr;

}  // namespace

Runtime::Runtime()
    : m_input(std::make_unique<InputState>()),
      m_physics(std::make_unique<PhysicsWorld>()),
      m_scenes(std::make_unique<SceneLoader>(SceneLoader::Hooks{
          [this] { DestroySceneObjects(); },
          [](std::function<void()> work) { StartWorker(std::move(work), {}, {}); }})),
      m_queue(std::make_shared<MainThreadQueue>()) {
  m_previous = g_current;
  g_current = this;
}

Runtime::~Runtime() {
  if (!m_quitting) Quit();
  m_queue->Close();
  if (g_current == this) g_current = m_previous;
}

Runtime* Runtime::Current() { return t_current ? t_current : g_current; }

void Runtime::SetClockMode(ClockMode mode, double step) { m_clocks.SetMode(mode, step); }

void Runtime::Seed(uint64_t seed) { m_random.Seed(seed); }

void Runtime::SetScreen(int width, int height, float dpi) {
  m_screenW = std::max(0, width);
  m_screenH = std::max(0, height);
  m_dpi = dpi;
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
  m_clocks.Advance(m_frameCount == 0);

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
      for (size_t i = 0; i < c->m_routines.size(); ++i)
        c->m_routines[i].Step(m_clocks.time(), m_frameCount);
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
  m_scenes->EndOfFrame(m_frameCount);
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

}  // namespace engine
