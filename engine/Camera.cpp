// Projection arithmetic shared by input (screen to world) and the renderer (world to screen).
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/Current.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {

// Takes the first match in the runtime's object order, so when several enabled cameras have isMain
// set, the earliest object wins. Null when there is no current runtime or no such camera.
Camera* Camera::Main() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  for (auto& o : rt->objects()) {
    if (o->IsDestroyed() || !o->IsActiveInTree()) continue;
    for (auto* c : o->GetComponents<Camera>())
      if (c->IsEnabled() && c->isMain) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::All() {
  std::vector<Camera*> r;
  Runtime* rt = Runtime::Current();
  if (!rt) return r;
  for (auto& o : rt->objects()) {
    if (o->IsDestroyed() || !o->IsActiveInTree()) continue;
    for (auto* c : o->GetComponents<Camera>())
      if (c->IsEnabled()) r.push_back(c);
  }
  // Stable, so cameras of equal depth keep the order of their objects.
  std::stable_sort(r.begin(), r.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return r;
}

Rect Camera::PixelRect() const {
  const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  // Fractions outside the screen are cut off, as a viewport cannot leave the screen.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // The far edge is clamped, not the width: x = -0.25 with width 1 gives edges 0 and 0.75, so the
  // visible part stays where it was.
  const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f),
              y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

float Camera::Aspect() const {
  const Rect p = PixelRect();
  return p.height > 0 ? p.width / p.height : 1.0f;
}

Vector3 Camera::Forward() const { return transform()->WorldRotation().Rotate({0, 0, 1}); }

// Maps the pixel to -1..1 across the viewport, then scales by the half extents: in a viewport 800
// wide starting at 0, x = 600 gives nx = 0.5. screen.z is the distance in front of the camera.
Vector3 Camera::ScreenToWorld(Vector3 screen) const {
  const Rect p = PixelRect();
  const float nx = p.width > 0 ? (screen.x - p.x) / p.width * 2.0f - 1.0f : 0.0f;
  const float ny = p.height > 0 ? (screen.y - p.y) / p.height * 2.0f - 1.0f : 0.0f;
  float halfH, halfW;
  if (orthographic) {
    halfH = halfHeight;
  } else {
    // The view widens with distance, so in perspective a screen.z of 0 yields the camera's own
    // position for every pixel.
    halfH = std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f) * screen.z;
  }
  halfW = halfH * Aspect();
  const Vector3 local{nx * halfW, ny * halfH, screen.z};
  const Transform* t = transform();
  return t->WorldPosition() + t->WorldRotation().Rotate(local);
}

// A point in the camera's own axes to its pixel in viewport `p`, the top edge `halfH` world
// units above the middle; z is the distance in front.
static Vector3 ToPixel(Vector3 local, float halfH, float aspect, const Rect& p) {
  // In perspective a point level with the camera has z = 0 and so no half height to divide by.
  if (halfH == 0) halfH = 1e-6f;
  const float nx = local.x / (halfH * aspect), ny = local.y / halfH;
  // z keeps its sign, which matters to callers: behind a perspective camera halfH is negative too,
  // and the point lands mirrored.
  return {p.x + (nx + 1) * 0.5f * p.width, p.y + (ny + 1) * 0.5f * p.height, local.z};
}

Vector3 Camera::WorldToScreen(Vector3 world) const {
  const Transform* t = transform();
  const Vector3 local = t->WorldRotation().Inverse().Rotate(world - t->WorldPosition());
  const float halfH = orthographic
                          ? halfHeight
                          : std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f) * local.z;
  return ToPixel(local, halfH, Aspect(), PixelRect());
}

// Position and half height come from `framing`, rotation and viewport from this camera. The half
// height ignores depth, so the projection is orthographic whatever the camera's mode.
Vector3 Camera::WorldToScreenFrom(const Framing& framing, Vector3 world) const {
  const Vector3 local = transform()->WorldRotation().Inverse().Rotate(world - framing.position);
  return ToPixel(local, framing.halfHeight, Aspect(), PixelRect());
}

// Only queues a request, holding the viewport as unclamped screen fractions; without a current
// runtime it does nothing.
void Camera::Clear(bool clearDepth, bool clearColor, Color color) {
  if (Runtime* rt = Runtime::Current())
    rt->clearRequests().push_back({rect, color, clearColor, clearDepth});
}

}  // namespace engine
