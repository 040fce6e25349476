// Scene objects: activation through the hierarchy, template copies, deferred destruction.
#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace engine {

// Links objects into a tree through their transforms, copies templates into the scene, and
// delivers OnCreate, OnEnable and OnDisable as activity changes. Scene objects are handed to the
// Runtime through Register, while a template's children stay in its m_ownedChildren until
// EnterScene passes them on. SetActive compares activity before and after the change, then walks
// the subtree with one of the Propagate methods. Parent and child links are raw pointers, so both
// sides must be updated together. Destroy only queues its target with the Runtime.
SceneObject::SceneObject(Passkey, std::string n) : name(std::move(n)), m_transform(this) {}

SceneObject::~SceneObject() {
  // Unlink so a surviving parent or child never points at freed memory.
  if (m_transform.m_parent) {
    auto& sib = m_transform.m_parent->m_children;
    sib.erase(std::remove(sib.begin(), sib.end(), &m_transform), sib.end());
  }
  // Owned children are released after this body, when the members are destroyed. Their parent
  // pointer is already null by then, so their destructors do not reach back into this object.
  for (Transform* c : m_transform.m_children) c->m_parent = nullptr;
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
  auto obj = std::make_shared<SceneObject>(Passkey{}, std::move(name));
  SceneObject* raw = obj.get();
  // This case comes before the runtime lookup, so templates can be assembled with no engine
  // running. m_inScene stays false, which keeps Attach from waking components.
  if (parent && !parent->object()->InScene()) {
    // A child of a template belongs to the template.
    raw->m_transform.m_parent = parent;
    parent->m_children.push_back(&raw->m_transform);
    parent->object()->m_ownedChildren.push_back(std::move(obj));
    return raw;
  }
  Runtime* rt = Runtime::Current();
  // Checked before any linking, so a failed call leaves the parent's child list unchanged.
  if (!rt) {
    Log::Error("SceneObject::Create: no running engine");
    return nullptr;
  }
  if (parent) {
    raw->m_transform.m_parent = parent;
    parent->m_children.push_back(&raw->m_transform);
  }
  raw->m_inScene = true;
  rt->Register(std::move(obj));
  return raw;
}

std::shared_ptr<SceneObject> SceneObject::CreateTemplate(std::string name) {
  return std::make_shared<SceneObject>(Passkey{}, std::move(name));
}

// Looks only at the flags up the parent chain. A template can pass this test too, so code that
// delivers callbacks also checks m_inScene.
bool SceneObject::IsActiveInTree() const {
  for (const Transform* t = &m_transform; t; t = t->m_parent)
    if (!t->m_owner->m_activeSelf) return false;
  return true;
}

void SceneObject::SetActive(bool value) {
  if (m_activeSelf == value) return;
  // Must be read before the flag changes. Under an inactive parent both readings are false, so
  // only the flag changes and no callbacks run.
  const bool was = IsActiveInTree();
  m_activeSelf = value;
  HierarchyActivityChanged(was);
}

void SceneObject::HierarchyActivityChanged(bool wasActive) {
  if (!m_inScene) return;
  const bool now = IsActiveInTree();
  if (now == wasActive) return;
  if (now)
    PropagateActivation();
  else
    PropagateDeactivation();
}

// Wakes an object's own components before its children, and stops at an inactive object, leaving
// the subtree below it alone.
void SceneObject::PropagateActivation() {
  if (!m_activeSelf || IsDestroyed()) return;
  // Snapshot: handlers may add components or children.
  auto comps = m_components;
  for (auto& c : comps)
    if (!c->IsDestroyed()) ActivateComponent(*c);
  auto children = m_transform.m_children;
  for (Transform* t : children) t->m_owner->PropagateActivation();
}

// Runs in the opposite order to activation: children first, then own components. Children whose
// own flag is off are skipped, as they were already inactive.
void SceneObject::PropagateDeactivation() {
  auto children = m_transform.m_children;
  for (Transform* t : children)
    if (t->m_owner->m_activeSelf) t->m_owner->PropagateDeactivation();
  auto comps = m_components;
  for (auto& c : comps) DeactivateComponent(*c);
}

void SceneObject::ActivateComponent(Component& c) {
  Runtime* rt = Runtime::Current();
  if (!c.m_awoken) {
    // Set before the call, so an activation triggered from inside OnCreate does not run it a
    // second time.
    c.m_awoken = true;
    c.OnCreate();
  }
  // OnCreate may have deactivated the object or disabled the component.
  if (c.m_enabled && !c.m_enabledCalled && IsActiveInTree() && !c.IsDestroyed()) {
    // Set before OnEnable, so if that handler deactivates the object, DeactivateComponent still
    // delivers the matching OnDisable.
    c.m_enabledCalled = true;
    c.OnEnable();
    // m_started keeps a component that has already started from being queued again when it is
    // re-enabled.
    if (!c.m_started && rt) rt->QueueStart(&c);
  }
}

void SceneObject::DeactivateComponent(Component& c) {
  // OnDisable goes only to components that received OnEnable, so the two stay paired.
  if (!c.m_enabledCalled) return;
  c.m_enabledCalled = false;
  c.OnDisable();
}

void SceneObject::Attach(std::shared_ptr<Component> c) {
  // The owner pointer and the list entry are both in place before activation, so OnCreate can
  // already reach its object and find itself among the components. The reference is taken before
  // `c` is moved from.
  c->m_gameObject = this;
  Component& added = *c;
  m_components.push_back(std::move(c));
  if (m_inScene && IsActiveInTree()) ActivateComponent(added);
}

// Copies without running activation callbacks: the result is outside the scene and owns its
// children, like a template. The keep-across-scenes flag is not carried over.
std::shared_ptr<SceneObject> SceneObject::CopyTree(const SceneObject& original) {
  auto copy = std::make_shared<SceneObject>(Passkey{}, original.name);
  copy->m_activeSelf = original.m_activeSelf;
  copy->m_transform.localPosition = original.m_transform.localPosition;
  copy->m_transform.localRotation = original.m_transform.localRotation;
  copy->m_transform.localScale = original.m_transform.localScale;
  copy->m_transform.rect = original.m_transform.rect;
  for (auto& c : original.m_components) {
    if (c->IsDestroyed()) continue;
    auto cc = c->Clone();
    cc->m_gameObject = copy.get();
    copy->m_components.push_back(std::move(cc));
  }
  for (Transform* child : original.m_transform.m_children) {
    if (child->m_owner->IsDestroyed() || child->m_owner->m_destroyQueued) continue;
    auto cc = CopyTree(*child->m_owner);
    cc->m_transform.m_parent = &copy->m_transform;
    copy->m_transform.m_children.push_back(&cc->m_transform);
    copy->m_ownedChildren.push_back(std::move(cc));
  }
  return copy;
}

// Marks the subtree and registers the descendants, but wakes nothing. The caller registers the top
// object itself and must have checked that a runtime exists.
void SceneObject::EnterScene() {
  Runtime* rt = Runtime::Current();
  m_inScene = true;
  auto owned = std::move(m_ownedChildren);
  m_ownedChildren.clear();
  for (auto& child : owned) {
    child->EnterScene();
    rt->Register(std::move(child));
  }
}

SceneObject* SceneObject::CopyTemplate(const SceneObject& original, Transform* parent) {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    Log::Error("CopyTemplate: no running engine");
    return nullptr;
  }
  auto copy = CopyTree(original);
  SceneObject* raw = copy.get();
  if (parent && !parent->object()->InScene()) {
    Log::Warning("CopyTemplate: parent is not in the scene; the copy becomes a root object");
    parent = nullptr;
  }
  if (parent) {
    raw->m_transform.m_parent = parent;
    parent->m_children.push_back(&raw->m_transform);
  }
  // The whole subtree is registered and marked before any component wakes, so an OnCreate can
  // already find the other objects of the copy. A copy that is inactive here is woken later, when
  // it first becomes active.
  rt->Register(std::move(copy));
  raw->EnterScene();
  if (raw->IsActiveInTree()) raw->PropagateActivation();
  return raw;
}

void SceneObject::Destroy(SceneObject* object) {
  if (!object || object->IsDestroyed()) return;
  if (!object->m_inScene) {
    Log::Warning("Destroy: '" + object->name + "' is a template; release its owner instead");
    return;
  }
  // Only queued, so the pointer stays usable after this call returns and handlers may destroy
  // their own object.
  if (Runtime* rt = Runtime::Current()) rt->QueueDestroy(object);
}

void SceneObject::Destroy(Component* component) {
  if (!component || component->IsDestroyed()) return;
  if (Runtime* rt = Runtime::Current()) rt->QueueDestroy(component);
}

void SceneObject::KeepAcrossScenes(SceneObject* object) {
  if (!object) return;
  if (object->m_transform.m_parent) {
    Log::Warning("KeepAcrossScenes only works for root objects");
    return;
  }
  object->m_keep = true;
}

SceneObject* SceneObject::Find(std::string_view name) {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  // Scans in the runtime's object order and returns the first match at any depth. Inactive objects
  // and those queued for destruction are passed over, so a doomed object does not hide a
  // replacement of the same name.
  for (auto& o : rt->objects())
    if (!o->IsDestroyed() && !o->m_destroyQueued && o->name == name && o->IsActiveInTree())
      return o.get();
  return nullptr;
}

}  // namespace engine
