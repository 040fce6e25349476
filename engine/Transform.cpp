// Hierarchy arithmetic. 2D art only ever rotates about depth, but rotations are full quaternions.
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return m_children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view name) const {
  for (Transform* c : m_children)
    if (c->m_owner->name == name) return c;
  return nullptr;
}

std::string Transform::Path() const {
  std::string path = m_owner->name;
  for (const Transform* p = m_parent; p; p = p->m_parent) path = p->m_owner->name + "/" + path;
  return path;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  for (const Transform* p = parent; p; p = p->m_parent) {
    if (p == this) {
      Debug::LogWarning("SetParent: an object cannot become a child of its own descendant");
      return;
    }
  }
  if (parent == m_parent) return;
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  const bool wasActive = m_owner->activeInHierarchy();
  if (m_parent) {
    auto& sib = m_parent->m_children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  m_parent = parent;
  if (parent) parent->m_children.push_back(this);
  if (worldPositionStays) {
    set_position(worldPos);
    set_rotation(worldRot);
    const Vector3 ps = parent ? parent->lossyScale() : Vector3{1, 1, 1};
    localScale = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                  ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                  ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
  }
  m_owner->HierarchyActivityChanged(wasActive);
}

Quaternion Transform::rotation() const {
  Quaternion r = localRotation;
  for (const Transform* p = m_parent; p; p = p->m_parent) r = p->localRotation * r;
  return r;
}

void Transform::set_rotation(Quaternion world) {
  localRotation = m_parent ? m_parent->rotation().Inverse() * world : world;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale;
  for (const Transform* p = m_parent; p; p = p->m_parent) s = Vector3::Scale(s, p->localScale);
  return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 v = localRotation.Rotate(Vector3::Scale(local, localScale)) + localPosition;
  return m_parent ? m_parent->TransformPoint(v) : v;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Vector3 inParent = m_parent ? m_parent->InverseTransformPoint(world) : world;
  const Vector3 v = localRotation.Inverse().Rotate(inParent - localPosition);
  return {localScale.x != 0 ? v.x / localScale.x : 0, localScale.y != 0 ? v.y / localScale.y : 0,
          localScale.z != 0 ? v.z / localScale.z : 0};
}

Vector3 Transform::position() const {
  return m_parent ? m_parent->TransformPoint(localPosition) : localPosition;
}

void Transform::set_position(Vector3 world) {
  localPosition = m_parent ? m_parent->InverseTransformPoint(world) : world;
}

void Transform::Translate(Vector3 delta) {
  localPosition = localPosition + localRotation.Rotate(delta);
}

}  // namespace engine
