// The Box2D world behind the colliders: static bodies rebuilt lazily when their transform changed,
// and the point ray cast the game uses to find what a finger touches. It knows nothing of the
// runtime that owns it.
#pragma once
#include <memory>

#include "engine/Collider.h"
#include "engine/Math.h"

namespace engine {

/// The Box2D world behind the colliders. Shapes are rebuilt lazily when their transform changed.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  void Add(Collider* c);
  void Remove(Collider* c);
  /// Ray from `origin` along `direction` (any length; zero means "the collider containing the
  /// origin"). A collider that contains the origin is hit at distance 0.
  PointHit PointQuery(Vector2 origin, Vector2 direction, float distance);
  /// The world-space bounds of a registered collider.
  Rect Bounds(const Collider* c);
  /// Whether a registered collider contains the point.
  bool Contains(const Collider* c, Vector2 p);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
