// Hierarchy arithmetic. 2D art only ever rotates about depth, but rotations are full quaternions.
#include "engine/Transform.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace engine {

// Works out world position, rotation and scale on demand by walking the parent pointers; nothing
// is cached, so a changed local value shows in the next query of any descendant. The world setters
// convert through the parent and store only local values. SetParent keeps the parent pointer and
// both child lists in step.
Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return m_children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view name) const {
  for (Transform* c : m_children)
    if (c->m_owner->name == name) return c;
  return nullptr;
}

std::string Transform::Path() const {
  std::string path = m_owner->name;
  for (const Transform* p = m_parent; p; p = p->m_parent) {
    path.insert(0, 1, '/');
    path.insert(0, p->m_owner->name);
  }
  return path;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // The walk starts at the new parent itself, so parenting to oneself is refused too; a cycle
  // would make the upward walks endless.
  for (const Transform* p = parent; p; p = p->m_parent) {
    if (p == this) {
      Log::Warning("SetParent: an object cannot become a child of its own descendant");
      return;
    }
  }
  if (parent == m_parent) return;
  // Read before relinking, because these values depend on the old parent chain.
  const Vector3 worldPos = WorldPosition();
  const Quaternion worldRot = WorldRotation();
  const Vector3 worldScale = WorldScale();
  const bool wasActive = m_owner->IsActiveInTree();
  if (m_parent) {
    auto& sib = m_parent->m_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  m_parent = parent;
  if (parent) parent->m_children.push_back(this);
  if (worldPositionStays) {
    SetWorldPosition(worldPos);
    SetWorldRotation(worldRot);
    // World scale 6 under a parent scale of 2 gives local 3; an axis where the parent's scale is 0
    // keeps the world value instead of dividing by zero.
    const Vector3 ps = parent ? parent->WorldScale() : Vector3{1, 1, 1};
    localScale = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                  ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                  ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
  }
  m_owner->HierarchyActivityChanged(wasActive);
}

Quaternion Transform::WorldRotation() const {
  Quaternion r = localRotation;
  // Each parent multiplies from the left, so the object's own rotation applies first; quaternion
  // products do not commute.
  for (const Transform* p = m_parent; p; p = p->m_parent) r = p->localRotation * r;
  return r;
}

void Transform::SetWorldRotation(Quaternion world) {
  localRotation = m_parent ? m_parent->WorldRotation().Inverse() * world : world;
}

Vector3 Transform::WorldScale() const {
  Vector3 s = localScale;
  for (const Transform* p = m_parent; p; p = p->m_parent) s = Vector3::Scale(s, p->localScale);
  return s;
}

Vector3 Transform::LocalToWorld(Vector3 local) const {
  // Scale, then rotate, then move: unrotated x = 1 with scale 2 and position 5 gives 7 in the
  // parent's space.
  Vector3 v = localRotation.Rotate(Vector3::Scale(local, localScale)) + localPosition;
  return m_parent ? m_parent->LocalToWorld(v) : v;
}

Vector3 Transform::WorldToLocal(Vector3 world) const {
  // Undoes LocalToWorld from the root down: 7 becomes (7 - 5) / 2 = 1. An axis with zero scale
  // cannot be inverted and yields 0.
  const Vector3 inParent = m_parent ? m_parent->WorldToLocal(world) : world;
  const Vector3 v = localRotation.Inverse().Rotate(inParent - localPosition);
  return {localScale.x != 0 ? v.x / localScale.x : 0, localScale.y != 0 ? v.y / localScale.y : 0,
          localScale.z != 0 ? v.z / localScale.z : 0};
}

Vector3 Transform::WorldPosition() const {
  return m_parent ? m_parent->LocalToWorld(localPosition) : localPosition;
}

void Transform::SetWorldPosition(Vector3 world) {
  localPosition = m_parent ? m_parent->WorldToLocal(world) : world;
}

void Transform::Translate(Vector3 delta) {
  localPosition = localPosition + localRotation.Rotate(delta);
}

}  // namespace engine
