// Colliders register with their runtime's physics world while enabled; their shapes in local
// space are what the world turns into fixtures.
#include "engine/Collider.h"

#include "engine/PhysicsWorld.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {

SceneObject* PointHit::object() const { return collider ? collider->object() : nullptr; }

void Collider::OnEnable() {
  // With no current runtime the collider stays unregistered and nothing is retried here; the next
  // OnEnable is the next chance.
  if (Runtime* rt = Runtime::Current()) rt->physics().Add(this);
}
void Collider::OnDisable() {
  if (Runtime* rt = Runtime::Current()) rt->physics().Remove(this);
}
Rect Collider::WorldBounds() const {
  Runtime* rt = Runtime::Current();
  return rt ? rt->physics().Bounds(this) : Rect{};
}
bool Collider::ContainsPoint(Vector2 p) const {
  Runtime* rt = Runtime::Current();
  return rt && rt->physics().Contains(this, p);
}

// Corners run counter-clockwise from the lower left. Size {2, 2} with a zero offset gives (-1,
// -1), (1, -1), (1, 1), (-1, 1).
void BoxCollider::LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const {
  const float hx = size.x * 0.5f, hy = size.y * 0.5f;
  polygon = {{offset.x - hx, offset.y - hy},
             {offset.x + hx, offset.y - hy},
             {offset.x + hx, offset.y + hy},
             {offset.x - hx, offset.y + hy}};
  circleRadius = 0;
}
void CircleCollider::LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const {
  // A circle passes its centre as the single point of the outline, next to its radius.
  polygon = {offset};
  circleRadius = radius;
}
void PolygonCollider::LocalShape(std::vector<Vector2>& polygon, float& circleRadius) const {
  // The points are appended, so whatever the caller's vector held must go first; the box and
  // circle versions replace it by assignment.
  polygon.clear();
  for (Vector2 p : points) polygon.push_back(p + offset);
  circleRadius = 0;
}

}  // namespace engine
