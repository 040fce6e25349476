// Box2D-backed point and ray queries. Every collider is a static body whose fixture is rebuilt
// in world coordinates whenever its object's transform or shape changed since the last query.
#include "engine/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/SceneObject.h"

namespace engine {

// Keeps one entry per registered collider and answers queries from it. Adding a collider only
// records it; its Box2D body appears when a query first calls Sync, which compares a signature of
// transform and outline with the stored one and rebuilds on a difference. Bounds and Contains sync
// just the collider asked about, while PointQuery syncs them all, looks for a shape containing the
// origin, and casts a ray only if there is none. Remove must come before a collider dies, since
// the map and the body both hold its raw address.
struct PhysicsWorld::Impl {
  b2World world{b2Vec2(0, 0)};
  struct Entry {
    b2Body* body = nullptr;
    std::vector<float> signature;
    uint64_t order = 0;
    Rect bounds;
  };
  std::map<const Collider*, Entry> entries;
  uint64_t nextOrder = 0;

  // Rebuilds the fixture when anything that shapes it changed.
  void Sync(const Collider* c, Entry& e) {
    std::vector<Vector2> poly;
    float radius = 0;
    c->LocalShape(poly, radius);
    const Transform* t = c->transform();
    const Vector3 pos = t->WorldPosition();
    const Quaternion rot = t->WorldRotation();
    const Vector3 scale = t->WorldScale();
    // Whatever shapes the fixture must be in here, or a change to it goes unnoticed. The z of
    // position and scale are left out: outline points have local z 0 and only world x and y reach
    // Box2D.
    std::vector<float> sig{pos.x, pos.y, rot.x, rot.y, rot.z, rot.w, scale.x, scale.y, radius};
    for (Vector2 p : poly) {
      sig.push_back(p.x);
      sig.push_back(p.y);
    }
    if (sig == e.signature && e.body) return;
    // Stored before the early returns below, so a collapsed shape keeps a body without fixtures
    // and is not rebuilt on every query.
    e.signature = std::move(sig);
    if (e.body) world.DestroyBody(e.body);
    e.body = nullptr;
    e.bounds = {};
    b2BodyDef def;
    def.type = b2_staticBody;
    e.body = world.CreateBody(&def);
    e.body->GetUserData().pointer = reinterpret_cast<uintptr_t>(c);
    b2FixtureDef fd;
    if (radius > 0) {
      const Vector3 centre = t->LocalToWorld({poly[0].x, poly[0].y, 0});
      // A circle stays a circle under uneven scale: radius 0.5 at scale (2, -3) gives 1.5, the
      // sign of a mirrored axis being dropped.
      const float r = radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
      if (r <= 1e-6f) return;
      b2CircleShape s;
      s.m_p.Set(centre.x, centre.y);
      s.m_radius = r;
      fd.shape = &s;
      e.body->CreateFixture(&fd);
      e.bounds = {centre.x - r, centre.y - r, 2 * r, 2 * r};
      return;
    }
    std::vector<b2Vec2> world_pts;
    for (Vector2 p : poly) {
      const Vector3 w = t->LocalToWorld({p.x, p.y, 0});
      world_pts.emplace_back(w.x, w.y);
    }
    if (world_pts.size() > b2_maxPolygonVertices) world_pts.resize(b2_maxPolygonVertices);
    // Box2D turns a degenerate outline into a unit box; a collapsed shape must hit nothing instead.
    double area = 0;
    for (size_t i = 0; i < world_pts.size(); ++i) {
      const b2Vec2 a = world_pts[i], b = world_pts[(i + 1) % world_pts.size()];
      // Sums to twice the signed area: a 1 by 1 box gives 2 or -2 depending on its winding, hence
      // the fabs below. Doubles limit the rounding when a small shape lies far from the origin.
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (world_pts.size() < 3 || std::fabs(area) < 1e-8) return;
    {
      float x0 = world_pts[0].x, x1 = x0, y0 = world_pts[0].y, y1 = y0;
      for (auto& p : world_pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
      }
      // Below Box2D's welding tolerance the hull collapses; such a sliver is not touchable anyway.
      if (x1 - x0 < 0.01f || y1 - y0 < 0.01f) return;
    }
    b2PolygonShape s;
    s.Set(world_pts.data(), static_cast<int32>(world_pts.size()));
    fd.shape = &s;
    e.body->CreateFixture(&fd);
    float minx = world_pts[0].x, maxx = minx, miny = world_pts[0].y, maxy = miny;
    for (auto& p : world_pts) {
      minx = std::min(minx, p.x);
      maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y);
      maxy = std::max(maxy, p.y);
    }
    e.bounds = {minx, miny, maxx - minx, maxy - miny};
  }

  void SyncAll() {
    for (auto& [c, e] : entries) Sync(c, e);
  }

  bool TestPoint(const Entry& e, b2Vec2 p) const {
    if (!e.body) return false;
    for (const b2Fixture* f = e.body->GetFixtureList(); f; f = f->GetNext())
      if (f->TestPoint(p)) return true;
    return false;
  }
};

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Add(Collider* c) {
  auto& e = m_impl->entries[c];
  // Adding a collider again keeps its body but moves it behind the others in the tie order.
  e.order = m_impl->nextOrder++;
}
void PhysicsWorld::Remove(Collider* c) {
  auto it = m_impl->entries.find(c);
  if (it == m_impl->entries.end()) return;
  // The ray callback reads the collider's address from the body, so a body left in the world could
  // report a collider that is gone.
  if (it->second.body) m_impl->world.DestroyBody(it->second.body);
  m_impl->entries.erase(it);
}

Rect PhysicsWorld::Bounds(const Collider* c) {
  auto it = m_impl->entries.find(c);
  if (it == m_impl->entries.end()) return {};
  m_impl->Sync(c, it->second);
  return it->second.bounds;
}

bool PhysicsWorld::Contains(const Collider* c, Vector2 p) {
  auto it = m_impl->entries.find(c);
  if (it == m_impl->entries.end()) return false;
  m_impl->Sync(c, it->second);
  return m_impl->TestPoint(it->second, b2Vec2(p.x, p.y));
}

PointHit PhysicsWorld::PointQuery(Vector2 origin, Vector2 direction, float distance) {
  m_impl->SyncAll();
  PointHit hit;
  // A shape that contains the origin is hit first, at distance 0; ties go to the earliest collider.
  uint64_t bestOrder = UINT64_MAX;
  for (auto& [c, e] : m_impl->entries) {
    // The map runs in address order, which says nothing about age, so the smallest `order` has to
    // be sought through all entries.
    if (e.order < bestOrder && m_impl->TestPoint(e, b2Vec2(origin.x, origin.y))) {
      bestOrder = e.order;
      hit.collider = const_cast<Collider*>(c);
    }
  }
  if (hit.collider) {
    hit.point = origin;
    return hit;
  }
  const float len = direction.Magnitude();
  // Without a direction the query ends as a point test; this also keeps the division by `len`
  // below from dividing by zero.
  if (len <= 0 || distance <= 0) return hit;
  // Box2D works with squared lengths in floats, and a huge "unlimited" distance such as 1e30 would
  // overflow when squared.
  const float reach = std::min(distance, 1e6f);
  const b2Vec2 p1(origin.x, origin.y);
  // Direction (3, 4) with reach 10 ends at origin + (6, 8); a hit at fraction 0.5 is then reported
  // at distance 5.
  const b2Vec2 p2(origin.x + direction.x / len * reach, origin.y + direction.y / len * reach);
  struct Callback : b2RayCastCallback {
    const Collider* best = nullptr;
    // Above the largest fraction a ray can report, 1, so the first hit is taken.
    float fraction = 2;
    b2Vec2 point;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2&, float fr) override {
      if (fr < fraction) {
        fraction = fr;
        point = p;
        // Box2D's user data is an integer by its API; it holds the collider's address.
        best = reinterpret_cast<const Collider*>(  // NOLINT(performance-no-int-to-ptr)
            f->GetBody()->GetUserData().pointer);
      }
      // Fixtures arrive in no particular order; returning the fraction shortens the ray to this
      // hit, so farther ones drop out.
      return fr;
    }
  } cb;
  m_impl->world.RayCast(&cb, p1, p2);
  if (cb.best) {
    hit.collider = const_cast<Collider*>(cb.best);
    hit.point = {cb.point.x, cb.point.y};
    hit.distance = cb.fraction * reach;
  }
  return hit;
}

}  // namespace engine
