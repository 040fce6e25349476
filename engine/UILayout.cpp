// Anchored layout in pixels: each rectangle is computed from its parent's, so a canvas refits
// whenever the screen or the camera viewport changes, without any cached state to go stale.
#include "engine/UILayout.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Current.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace engine {
namespace {

// Turns the current runtime's canvases into one flat list of pixel rectangles. Layout picks
// enabled canvases with no enabled canvas above them, and LayoutSubtree walks down from each,
// handing a child its parent's rectangle and scale. A nested canvas is thus laid out like any
// other child, and its nodes carry the outer canvas. ScreenRect searches that same list, while
// Popup depends on the screen size alone.
bool HasCanvasAncestor(const Transform* t) {
  for (const Transform* p = t->parent(); p; p = p->parent())
    if (auto* c = p->object()->GetComponent<Canvas>(); c && c->IsEnabled()) return true;
  return false;
}

void LayoutSubtree(Transform* t, Canvas* canvas, Rect rect, Vector2 scale,
                   std::vector<UINode>& out) {
  out.push_back({t, canvas, rect, scale.y});
  SceneObject* go = t->object();
  const Toggle* toggle = go->GetComponent<Toggle>();
  for (Transform* child : t->children()) {
    SceneObject* cg = child->object();
    // IsActiveSelf is enough because Layout has checked the canvas up the tree and the walk never
    // enters an inactive object. Skipping a child drops its whole subtree.
    if (cg->IsDestroyed() || !cg->IsActiveSelf()) continue;
    // A toggle shows its check mark only while it is on.
    if (toggle && toggle->IsEnabled() && !toggle->IsOn() && cg->name == "Checkmark") continue;
    const Vector3 ls = child->localScale;
    const Vector2 childScale{scale.x * std::fabs(ls.x), scale.y * std::fabs(ls.y)};
    // ChildRect applies the child's localScale itself, so it gets the parent's scale; childScale
    // would count that factor twice. At scale 2, localScale 0.5 turns 100 units of extraSize into
    // 100 pixels, and grandchildren work at scale 1.
    LayoutSubtree(child, canvas, UILayout::ChildRect(rect, *child, scale), childScale, out);
  }
}

}  // namespace

Rect UILayout::CanvasArea(const Canvas& canvas) {
  const Rect screen{0, 0, static_cast<float>(Screen::Width()),
                    static_cast<float>(Screen::Height())};
  if (!canvas.fitCameraViewport) return screen;
  const Camera* cam = Camera::Main();
  return cam ? cam->PixelRect() : screen;
}

float UILayout::CanvasScale(const Canvas& canvas, Rect area) {
  const Vector2 ref = canvas.referenceSize;
  // The divisions and logarithms below need positive sizes; anything else falls back to one pixel
  // per unit.
  if (ref.x <= 0 || ref.y <= 0 || area.width <= 0 || area.height <= 0) return 1;
  // Blending in log space keeps the scale between the two fits symmetric, as UI scalers do.
  const float logW = std::log2(area.width / ref.x), logH = std::log2(area.height / ref.y);
  const float m = Clamp01(canvas.widthOrHeight);
  // At m = 0 the width alone decides, at 1 the height. An area of 2160x1920 over a 1080x1920
  // reference has logs 1 and 0, so m = 0.5 gives 2^0.5, about 1.41.
  return std::exp2(logW + (logH - logW) * m);
}

Rect UILayout::ChildRect(const Rect& parent, const Transform& child, Vector2 unitScale) {
  const RectLayout& l = child.rect;
  const float aminX = parent.x + l.anchorMin.x * parent.width,
              aminY = parent.y + l.anchorMin.y * parent.height;
  const float amaxX = parent.x + l.anchorMax.x * parent.width,
              amaxY = parent.y + l.anchorMax.y * parent.height;
  const Vector3 ls = child.localScale;
  // The anchor span is already in pixels, so only extraSize takes unitScale. With both anchors at
  // 0.5 the span is 0, and 200 units at scale 2 make 400 pixels.
  const float w = ((amaxX - aminX) + l.extraSize.x * unitScale.x) * std::fabs(ls.x);
  const float h = ((amaxY - aminY) + l.extraSize.y * unitScale.y) * std::fabs(ls.y);
  // The pivot point does not depend on localScale, so scaling grows the rectangle around its
  // pivot.
  const float px = aminX + (amaxX - aminX) * l.pivot.x + l.anchoredPosition.x * unitScale.x;
  const float py = aminY + (amaxY - aminY) * l.pivot.y + l.anchoredPosition.y * unitScale.y;
  return {px - l.pivot.x * w, py - l.pivot.y * h, w, h};
}

std::vector<UINode> UILayout::Layout() {
  std::vector<UINode> out;
  Runtime* rt = Runtime::Current();
  if (!rt) return out;
  std::vector<Canvas*> canvases;
  for (auto& o : rt->objects()) {
    if (o->IsDestroyed() || !o->IsActiveInTree()) continue;
    auto* c = o->GetComponent<Canvas>();
    if (c && c->IsEnabled() && !HasCanvasAncestor(o->transform())) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->drawOrder < b->drawOrder; });
  for (Canvas* c : canvases) {
    const Rect area = CanvasArea(*c);
    const float s = CanvasScale(*c, area);
    LayoutSubtree(c->transform(), c, area, {s, s}, out);
  }
  return out;
}

std::optional<Rect> UILayout::ScreenRect(const Transform* transform) {
  if (!transform) return std::nullopt;
  for (const UINode& n : Layout())
    if (n.transform == transform) return n.pixels;
  return std::nullopt;
}

PopupLayout UILayout::Popup(int screenWidth, int screenHeight) {
  const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  PopupLayout p;
  const float unit = std::min(w / 1080.0f, h / 1920.0f);  // the UI's 9:16 reference
  const float boxW = std::min(w * 0.84f, 900 * unit * 1.2f), boxH = std::min(h * 0.6f, 560 * unit);
  p.box = {(w - boxW) * 0.5f, (h - boxH) * 0.5f, boxW, boxH};
  p.fontPixels = std::max(10.0f, 44 * unit);
  const float pad = 36 * unit;
  const float titleH = p.fontPixels * 1.6f;
  p.title = {p.box.x + pad, p.box.y + boxH - pad - titleH, boxW - 2 * pad, titleH};
  const float buttonH = std::max(24.0f, 120 * unit), buttonW = std::max(60.0f, 300 * unit);
  p.button = {p.box.x + (boxW - buttonW) * 0.5f, p.box.y + pad, buttonW, buttonH};
  const float textTop = p.title.y - pad * 0.5f, textBottom = p.button.y + buttonH + pad * 0.5f;
  // Title and button have minimum heights but the box has none, so they can overlap on a tiny
  // screen. At 54x96, textTop is 9.3 above the box's bottom and textBottom 26.7, which gives
  // height 0 rather than a negative one.
  p.text = {p.box.x + pad, textBottom, boxW - 2 * pad, std::max(0.0f, textTop - textBottom)};
  return p;
}

}  // namespace engine
