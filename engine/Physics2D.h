// 2D colliders on scene objects and the point query the game uses to find what a finger touches.
#pragma once
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Collider2D;

/// What a 2D ray cast hit.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vector2 point;
  float distance = 0;
  /// The hit collider's scene object, or null.
  GameObject* gameObject() const;
  explicit operator bool() const { return collider != nullptr; }
};

/// Base of the 2D colliders; static shapes that follow their object's transform.
class Collider2D : public Component {
 public:
  Vector2 offset{};  ///< shape centre in the object's local space
  /// Axis-aligned bounds in world units (empty rect when not registered).
  Rect WorldBounds() const;
  /// Whether the world point lies inside the shape.
  bool OverlapPoint(Vector2 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider2D() = default;
  Collider2D(const Collider2D& o) : Component(o), offset(o.offset) {}

 private:
  friend class Physics2DWorld;
  /// The shape's outline in local space (polygon) or a circle (centre, radius).
  virtual void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const = 0;
};

/// A rectangle collider.
class BoxCollider2D : public ComponentT<BoxCollider2D, Collider2D> {
 public:
  static constexpr const char* kTypeName = "BoxCollider2D";
  Vector2 size{1, 1};

 private:
  void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const override;
};

/// A circle collider; the radius scales with the larger of the object's x and y scale.
class CircleCollider2D : public ComponentT<CircleCollider2D, Collider2D> {
 public:
  static constexpr const char* kTypeName = "CircleCollider2D";
  float radius = 0.5f;

 private:
  void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const override;
};

/// A convex polygon collider (up to 8 points; more are reduced to their hull by Box2D).
class PolygonCollider2D : public ComponentT<PolygonCollider2D, Collider2D> {
 public:
  static constexpr const char* kTypeName = "PolygonCollider2D";
  std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

 private:
  void LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const override;
};

/// The Box2D world behind the colliders. Shapes are rebuilt lazily when their transform changed.
class Physics2DWorld {
 public:
  Physics2DWorld();
  ~Physics2DWorld();
  void Add(Collider2D* c);
  void Remove(Collider2D* c);
  /// Ray from `origin` along `direction` (any length; zero means "the collider containing the
  /// origin"). A collider that contains the origin is hit at distance 0.
  RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance);
  /// The world-space bounds of a registered collider.
  Rect Bounds(const Collider2D* c);
  /// Whether a registered collider contains the point.
  bool Contains(const Collider2D* c, Vector2 p);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

/// Static facade over the current runtime's physics world.
class Physics2D {
 public:
  /// See Physics2DWorld::Raycast; `distance` defaults to unlimited.
  static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e30f);
  /// The first collider containing the point, or null.
  static Collider2D* OverlapPoint(Vector2 point);
};

}  // namespace engine
