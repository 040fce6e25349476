// Position, rotation and scale of a scene object, its place in the hierarchy, and its UI layout.
#pragma once
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

class SceneObject;

/// Layout of an object inside a screen-space canvas, in reference-canvas units (see Canvas).
struct RectLayout {
  Vector2 anchorMin{0.5f, 0.5f};  ///< lower-left anchor in fractions of the parent rectangle
  Vector2 anchorMax{0.5f, 0.5f};  ///< upper-right anchor
  Vector2 pivot{0.5f, 0.5f};      ///< the point of the rectangle that sits at the anchored position
  Vector2 anchoredPosition{};     ///< pivot's offset from the anchor point
  Vector2 extraSize{100, 100};    ///< size beyond the anchors' span
};

/// Every scene object has exactly one Transform; it is not a component.
class Transform {
 public:
  explicit Transform(SceneObject* owner) : m_owner(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  /// The object this transform belongs to.
  SceneObject* object() const { return m_owner; }
  /// The parent, or null for a root object.
  Transform* parent() const { return m_parent; }
  /// Re-parents; with `worldPositionStays` the world position, rotation and scale are kept.
  void SetParent(Transform* parent, bool worldPositionStays = false);
  /// Direct children in order.
  const std::vector<Transform*>& children() const { return m_children; }
  /// Number of direct children.
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  /// Child by index (null when out of range).
  Transform* GetChild(int index) const;
  /// The first direct child with exactly this name, or null.
  Transform* Find(std::string_view name) const;
  /// The path from the root, names joined with '/'.
  std::string Path() const;

  Vector3 localPosition{};
  Quaternion localRotation{};
  Vector3 localScale{1, 1, 1};
  /// UI layout, used when the object lives under a Canvas.
  RectLayout rect;

  /// World position (parents' rotation and scale applied).
  Vector3 WorldPosition() const;
  /// Moves to a world position.
  void SetWorldPosition(Vector3 world);
  /// World rotation.
  Quaternion WorldRotation() const;
  /// Sets the world rotation.
  void SetWorldRotation(Quaternion world);
  /// Product of the scales up the hierarchy (rotation ignored, as for 2D art).
  Vector3 WorldScale() const;
  /// Local point to world point.
  Vector3 LocalToWorld(Vector3 local) const;
  /// World point to local point.
  Vector3 WorldToLocal(Vector3 world) const;
  /// Moves by `delta` along this object's own axes (local rotation applied).
  void Translate(Vector3 delta);

 private:
  friend class SceneObject;
  friend class Runtime;
  SceneObject* m_owner;
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
};

}  // namespace engine
