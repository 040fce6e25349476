// 2D colliders on scene objects, and what a point query reports of the one it hit.
#pragma once
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Collider;

/// What a 2D ray cast hit.
struct PointHit {
  Collider* collider = nullptr;
  Vector2 point;
  float distance = 0;
  /// The hit collider's scene object, or null.
  SceneObject* object() const;
  explicit operator bool() const { return collider != nullptr; }
};

/// Base of the 2D colliders; static shapes that follow their object's transform.
class Collider : public Component {
 public:
  Vector2 offset{};  ///< shape centre in the object's local space
  /// Axis-aligned bounds in world units (empty rect when not registered).
  Rect WorldBounds() const;
  /// Whether the world point lies inside the shape.
  bool ContainsPoint(Vector2 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  Collider(const Collider& o) : Component(o), offset(o.offset) {}

 private:
  friend class PhysicsWorld;
  /// The shape's outline in local space (polygon) or a circle (centre, radius).
  virtual void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const = 0;
};

/// A rectangle collider.
class BoxCollider : public ComponentT<BoxCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Vector2 size{1, 1};

 private:
  void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const override;
};

/// A circle collider; the radius scales with the larger of the object's x and y scale.
class CircleCollider : public ComponentT<CircleCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "CircleCollider";
  float radius = 0.5f;

 private:
  void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const override;
};

/// A convex polygon collider (up to 8 points; more are reduced to their hull by Box2D).
class PolygonCollider : public ComponentT<PolygonCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "PolygonCollider";
  std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

 private:
  void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const override;
};

}  // namespace engine
