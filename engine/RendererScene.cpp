// The world (cameras, clears, sprites, lines, texts, gliding cameras, videos), the UI
// canvases and the popup overlay, written down as the frame's operations.
#include "engine/RendererImpl.h"

namespace engine {

namespace {

// One thing to draw in world space, sorted by order then by creation.
struct WorldItem {
  int order = 0;
  size_t sequence = 0;
  // Borrowed from the scene object for the length of one DrawWorld call, not owned. Its concrete
  // type is found again by dynamic_cast when it is drawn.
  const Component* component = nullptr;
};

}  // namespace

// The scale comes from projecting a second point, one world unit along the camera's own up axis,
// and measuring the distance on screen, so a rolled camera gives the same ppu as an upright one.
// On false the outputs must not be used: a point at or before the near plane returns before either
// is written.
bool Renderer::Impl::Project(const Camera& cam, Vector3 world, SDL_FPoint& at, float& ppu) const {
  const Vector3 s0 = cam.WorldToScreen(world);
  if (!cam.orthographic && s0.z <= cam.nearPlane) return false;
  const Vector3 up = cam.transform()->WorldRotation().Rotate({0, 1, 0});
  const Vector3 s1 = cam.WorldToScreen(world + up);
  ppu = std::hypot(s1.x - s0.x, s1.y - s0.y);
  at = {s0.x, FlipY(s0.y)};
  return std::isfinite(ppu) && std::isfinite(at.x) && std::isfinite(at.y);
}

// A separating-axis test: first the corners' bounding box against the clip, then both shapes
// projected onto the rectangle's edge directions. The corners must run round the rectangle in
// order, since neighbours are taken as edges. Shapes that merely touch count as on screen.
bool Renderer::Impl::OffScreen(const SDL_Rect& clip, const SDL_FPoint corners[4]) {
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, corners[i].x), maxX = std::max(maxX, corners[i].x);
    minY = std::min(minY, corners[i].y), maxY = std::max(maxY, corners[i].y);
  }
  const float cx0 = static_cast<float>(clip.x), cy0 = static_cast<float>(clip.y);
  const float cx1 = cx0 + static_cast<float>(clip.w), cy1 = cy0 + static_cast<float>(clip.h);
  if (maxX < cx0 || minX > cx1 || maxY < cy0 || minY > cy1) return true;
  const SDL_FPoint box[4] = {{cx0, cy0}, {cx1, cy0}, {cx1, cy1}, {cx0, cy1}};
  // The bounding box alone is too generous for a turned sprite. With a clip of 0..100 both ways
  // and a diamond with corners (90,120), (120,90), (150,120), (120,150), the boxes overlap. Along
  // the edge (30,30), though, the diamond spans 6300..8100 and the clip 0..6000, so it is off
  // screen.
  for (int e = 0; e < 2; ++e) {  // the rectangle's own two edge directions
    const float ax = corners[e + 1].x - corners[e].x, ay = corners[e + 1].y - corners[e].y;
    float lo = 0, hi = 0, blo = 0, bhi = 0;
    for (int i = 0; i < 4; ++i) {
      // The axis is not normalised. Both shapes are projected onto the same one, so its length
      // scales both spans alike and the comparison holds.
      const float p = corners[i].x * ax + corners[i].y * ay, q = box[i].x * ax + box[i].y * ay;
      lo = i ? std::min(lo, p) : p, hi = i ? std::max(hi, p) : p;
      blo = i ? std::min(blo, q) : q, bhi = i ? std::max(bhi, q) : q;
    }
    if (bhi < lo || blo > hi) return true;
  }
  return false;
}

// Works from cheap tests to dear ones: place and size, then the viewport test, then the visible
// part, and last a raster. The statistics count a sprite once something has been drawn for it.
void Renderer::Impl::DrawSprite(const Camera& cam, const Sprite& sr) {
  if (sr.picture.empty()) return;
  SpriteSource* src = Source(sr.picture.path);
  if (!src) return;
  const Transform* t = sr.transform();
  SDL_FPoint at;
  float ppu;
  if (!Project(cam, t->WorldPosition(), at, ppu)) return;
  const Vector3 scale = t->WorldScale();
  const Vector2 world = WorldSize(sr, *src);
  const float worldW = world.x, worldH = world.y;
  const float w = worldW * ppu, h = worldH * ppu;
  // The comparison is written as a negation so that a NaN size is turned away too. Less than half
  // a pixel either way is not drawn.
  if (!(w >= 0.5f && h >= 0.5f) || !std::isfinite(w) || !std::isfinite(h)) return;
  const float px = sr.picture.pivot.x, py = sr.picture.pivot.y;
  // The pivot is a fraction measured from the bottom left while screen y runs down, hence 1 - py.
  // With a pivot of (0.5, 0) and h = 80 the top edge lies 80 pixels above the projected point, so
  // the sprite stands on it.
  const SDL_FRect dst{at.x - px * w, at.y - (1 - py) * h, w, h};
  const int flip = FlipOf(sr, scale);
  const double angle = ScreenAngle(cam, *t);
  const bool turned = std::fabs(angle) >= 0.01;
  const SDL_FPoint centre{px * w, (1 - py) * h};
  const float rad = static_cast<float>(angle) * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
  // Screen point of a point of the unturned destination, and back.
  const SDL_FPoint pivot{dst.x + centre.x, dst.y + centre.y};
  // With y running down, a positive angle turns clockwise here. VisiblePart undoes this same turn,
  // so the two must keep matching signs.
  auto turn = [&](float x, float y, float c, float s) -> SDL_FPoint {
    const float dx = x - pivot.x, dy = y - pivot.y;
    return {pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c};
  };
  SDL_FPoint corners[4] = {
      {dst.x, dst.y}, {dst.x + w, dst.y}, {dst.x + w, dst.y + h}, {dst.x, dst.y + h}};
  if (turned)
    for (SDL_FPoint& c : corners) c = turn(c.x, c.y, cs, sn);
  // Tested before any raster is asked for, so sprites outside the viewport cost no rasterising.
  if (OffScreen(clip, corners)) return;

  SvgRect visible;
  if (!VisiblePart(dst, sr.picture.pivot, turned, cs, sn, flip, *src, visible)) return;
  // Vector art under an orthographic glide may be drawn from rasters of other sizes. When
  // DrawGliding returns false it has drawn nothing, and the sprite takes the ordinary path below.
  if (cam.glideEnd && cam.orthographic && src->svg &&
      DrawGliding(cam, sr, *src, dst, {worldW, worldH}, flip, angle, visible)) {
    ++stats->sprites;
    return;
  }
  const RasterCache::Raster* r = SpriteTexture(*src, sr.picture.path, w, h, visible, &sr);
  if (!r) return;
  DrawRaster(*r, *src, dst, flip, angle, centre, sr.color);
  ++stats->sprites;
}

// Maps the four clip corners back into source pixels and takes their bounds, cut to the picture.
// For a turned sprite this is a box around the true visible shape, so it may be larger than needed
// but not smaller. cs and sn are those of the forward angle and are read only when turned is set.
bool Renderer::Impl::VisiblePart(const SDL_FRect& dst, Vector2 pivotFraction, bool turned, float cs,
                                 float sn, int flip, const SpriteSource& src, SvgRect& out) const {
  const SDL_FPoint pivot{dst.x + pivotFraction.x * dst.w, dst.y + (1 - pivotFraction.y) * dst.h};
  const float nw = static_cast<float>(src.w), nh = static_cast<float>(src.h);
  // The bounds start inside out, so the first corner sets all four of them or the later clamp
  // corrects what is left.
  float u0 = nw, u1 = 0, v0 = nh, v1 = 0;
  const float cx0 = static_cast<float>(clip.x), cy0 = static_cast<float>(clip.y);
  const float cx1 = cx0 + static_cast<float>(clip.w), cy1 = cy0 + static_cast<float>(clip.h);
  for (SDL_FPoint c :
       {SDL_FPoint{cx0, cy0}, SDL_FPoint{cx1, cy0}, SDL_FPoint{cx1, cy1}, SDL_FPoint{cx0, cy1}}) {
    SDL_FPoint q = c;
    if (turned) {
      // Turned back by the sprite's angle about its pivot.
      const float dx = c.x - pivot.x, dy = c.y - pivot.y;
      // The inverse of the turn in DrawSprite: the same cosine, with the sine's sign swapped.
      q = {pivot.x + dx * cs + dy * sn, pivot.y - dx * sn + dy * cs};
    }
    float u = (q.x - dst.x) / dst.w, v = (q.y - dst.y) / dst.h;
    // A destination 400 wide at x = -100 holds an 800 pixel wide picture, and the clip runs from 0
    // to 100. Unflipped, u goes from 0.25 to 0.5, source pixels 200 to 400. Mirrored it goes from
    // 0.75 to 0.5, pixels 400 to 600. The min and max below cope with the reversed order.
    if (flip & SDL_FLIP_HORIZONTAL) u = 1 - u;
    if (flip & SDL_FLIP_VERTICAL) v = 1 - v;
    u0 = std::min(u0, u * nw), u1 = std::max(u1, u * nw), v0 = std::min(v0, v * nh),
    v1 = std::max(v1, v * nh);
  }
  u0 = std::clamp(u0, 0.0f, nw), u1 = std::clamp(u1, 0.0f, nw), v0 = std::clamp(v0, 0.0f, nh),
  v1 = std::clamp(v1, 0.0f, nh);
  // Nothing of the picture lies in the clip. Callers take false as a reason to make no raster.
  if (u1 <= u0 || v1 <= v0) return false;
  out = {u0, v0, u1 - u0, v1 - v0};
  return true;
}

// The way back from VisiblePart: a raster may hold just a part of the picture, and this finds
// where that part lands within the destination of the whole picture, before any turning.
SDL_FRect Renderer::Impl::PartOnScreen(const RasterCache::Raster& r, const SpriteSource& src,
                                       const SDL_FRect& dst, int flip) {
  const float nw = static_cast<float>(src.w), nh = static_cast<float>(src.h);
  float a0 = r.part.x / nw, a1 = (r.part.x + r.part.width) / nw;
  float b0 = r.part.y / nh, b1 = (r.part.y + r.part.height) / nh;
  // Mirroring swaps the ends of the interval as well as their values, which keeps the width
  // positive. A part from 0.25 to 0.5 becomes 0.5 to 0.75, not 0.75 to 0.5.
  if (flip & SDL_FLIP_HORIZONTAL) std::tie(a0, a1) = std::pair(1 - a1, 1 - a0);
  if (flip & SDL_FLIP_VERTICAL) std::tie(b0, b1) = std::pair(1 - b1, 1 - b0);
  return {dst.x + a0 * dst.w, dst.y + b0 * dst.h, (a1 - a0) * dst.w, (b1 - b0) * dst.h};
}

void Renderer::Impl::DrawRaster(const RasterCache::Raster& r, const SpriteSource& src,
                                const SDL_FRect& dst, int flip, double angle, SDL_FPoint centre,
                                Color tint) {
  // The centre is given relative to the whole destination, but the drawn rectangle is the part. It
  // is therefore shifted by the part's offset, so that parts of one picture turn about the same
  // screen point: a centre at 200 with a part starting 100 pixels in becomes 100.
  const SDL_FRect part = PartOnScreen(r, src, dst, flip);
  DrawTexture(static_cast<SDL_Texture*>(r.texture), part, tint, angle,
              {centre.x - (part.x - dst.x), centre.y - (part.y - dst.y)}, flip, r.width, r.height);
}

// Repeats DrawSprite's placing, but under the framing the glide ends at, and asks for the raster
// that will suit it there. The caller must have checked cam.glideEnd, which is dereferenced here.
// The angle and the camera's up axis are the present ones.
std::optional<RasterCache::Raster> Renderer::Impl::AskForEnd(const Camera& cam, const Sprite& sr,
                                                             SpriteSource& src, Vector2 worldSize,
                                                             int flip, double angle) {
  const Transform* t = sr.transform();
  const Camera::Framing& end = *cam.glideEnd;
  const Vector3 e0 = cam.WorldToScreenFrom(end, t->WorldPosition());
  const Vector3 e1 = cam.WorldToScreenFrom(
      end, t->WorldPosition() + cam.transform()->WorldRotation().Rotate({0, 1, 0}));
  const float ppuEnd = std::hypot(e1.x - e0.x, e1.y - e0.y);
  const float wEnd = worldSize.x * ppuEnd, hEnd = worldSize.y * ppuEnd;
  // Too small to be drawn at the end of the glide, so there is nothing to prepare. The sprite may
  // still be visible now.
  if (!std::isfinite(ppuEnd) || wEnd < 0.5f || hEnd < 0.5f) return std::nullopt;
  const Vector2 pivot = sr.picture.pivot;
  const SDL_FRect dstEnd{e0.x - pivot.x * wEnd, FlipY(e0.y) - (1 - pivot.y) * hEnd, wEnd, hEnd};
  const bool turned = std::fabs(angle) >= 0.01;
  const float rad = static_cast<float>(angle) * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
  SvgRect visibleEnd;
  // VisiblePart reads the clip member, so the end picture is judged against the viewport of the
  // camera being drawn. This has to run while that clip is set.
  if (!VisiblePart(dstEnd, pivot, turned, cs, sn, flip, src, visibleEnd)) return std::nullopt;
  return GlideRaster(src, sr.picture.path, wEnd, hEnd, visibleEnd, &sr, MayAskForEnd(sr));
}

// Asks for the end raster of a sprite that is not being shown and drops the result; nothing is
// drawn. As in AskForEnd, the camera must have a glide end.
void Renderer::Impl::PrepareHidden(const Camera& cam, const Sprite& sr) {
  if (sr.picture.empty()) return;
  SpriteSource* src = Source(sr.picture.path);
  if (!src || !src->svg) return;
  AskForEnd(cam, sr, *src, WorldSize(sr, *src), FlipOf(sr, sr.transform()->WorldScale()),
            ScreenAngle(cam, *sr.transform()));
}

// Each axis is settled by itself: a positive drawSize wins, otherwise the source size over
// pixelsPerUnit, with 100 standing in for a value that is not positive. The scale's sign is
// dropped because FlipOf deals with mirroring. Art 256 pixels wide at 100 per unit and scale -2
// gives 5.12.
Vector2 Renderer::Impl::WorldSize(const Sprite& sr, const SpriteSource& src) {
  const Vector3 scale = sr.transform()->WorldScale();
  const float ppuArt = sr.picture.pixelsPerUnit > 0 ? sr.picture.pixelsPerUnit : 100;
  return {
      (sr.drawSize.x > 0 ? sr.drawSize.x : static_cast<float>(src.w) / ppuArt) * std::fabs(scale.x),
      (sr.drawSize.y > 0 ? sr.drawSize.y : static_cast<float>(src.h) / ppuArt) *
          std::fabs(scale.y)};
}

// Draws from a raster near the present size, the end raster, or both together, instead of making
// one for each size passed through. False means nothing was drawn and the caller must draw the
// sprite itself.
bool Renderer::Impl::DrawGliding(const Camera& cam, const Sprite& sr, SpriteSource& src,
                                 const SDL_FRect& dst, Vector2 worldSize, int flip, double angle,
                                 const SvgRect& visible) {
  constexpr int kFitBuckets = 6;  // 1.125^6 is about 2
  const Vector2 pivot = sr.picture.pivot;
  const bool turned = std::fabs(angle) >= 0.01;
  const int now = Bucket(std::max(dst.w, dst.h));
  const auto fits = [now](const RasterCache::Raster& r) {
    return std::abs(r.bucket - now) <= kFitBuckets;
  };
  // Looked up before the end raster is made, so making it cannot free the one on screen. The
  // sprite's picture member is a second address of its own for the cache's bookkeeping.
  std::optional<RasterCache::Raster> nearest, atEnd;
  if (const RasterCache::Raster* r =
          rasters.FindNearest(sr.picture.path, now, visible, &sr.picture))
    nearest = *r;
  atEnd = AskForEnd(cam, sr, src, worldSize, flip, angle);
  const SDL_FPoint centre{pivot.x * dst.w, (1 - pivot.y) * dst.h};
  // The end raster takes over as soon as it covers what is visible and is no further off in size
  // steps. A tie goes to it: at bucket 20, an end raster at 23 replaces a nearest one at 17.
  if (atEnd && RasterCache::Covers(atEnd->part, visible) &&
      (!nearest || std::abs(atEnd->bucket - now) <= std::abs(nearest->bucket - now)))
    nearest = atEnd;
  // One raster does the whole job if the nearest is within six steps, if the end raster is absent
  // or too far off in size itself, or if it covers everything visible. A turned sprite also stays
  // with one, since the bands below are upright rectangles and DrawRasterIn draws at angle 0.
  if (nearest && (fits(*nearest) || !atEnd || !fits(*atEnd) || turned ||
                  RasterCache::Covers(atEnd->part, visible))) {
    DrawRaster(*nearest, src, dst, flip, angle, centre, sr.color);
    return true;
  }
  if (!nearest) {
    if (!atEnd || !RasterCache::Covers(atEnd->part, visible)) return false;
    DrawRaster(*atEnd, src, dst, flip, angle, centre, sr.color);
    return true;
  }
  // The end raster over its own part, the nearest one around it in up to four bands.
  const SDL_Rect p =
      CoveredPixels(PartOnScreen(*atEnd, src, dst, flip), atEnd->width, atEnd->height);
  // Whole pixel edges are shared by the end raster's area and the bands around it, so they meet
  // without overlapping and a translucent sprite is not blended twice along a seam.
  const int x0 = p.x, y0 = p.y, x1 = p.x + p.w, y1 = p.y + p.h;
  const SDL_Rect view = clip;
  const int vx1 = view.x + view.w, vy1 = view.y + view.h;
  // The upper and lower bands take the full width, the side ones just the height between them. In
  // an 800 by 600 view with the end part at (200,100), 400 by 300, they are 800x100, 800x200,
  // 200x300 and 200x300. A band with no area is skipped by DrawRasterIn.
  const SDL_Rect bands[4] = {{view.x, view.y, view.w, y0 - view.y},
                             {view.x, y1, view.w, vy1 - y1},
                             {view.x, y0, x0 - view.x, y1 - y0},
                             {x1, y0, vx1 - x1, y1 - y0}};
  for (const SDL_Rect& b : bands) DrawRasterIn(b, *nearest, src, dst, flip, centre, sr.color);
  DrawRasterIn({x0, y0, x1 - x0, y1 - y0}, *atEnd, src, dst, flip, centre, sr.color);
  return true;
}

// Narrows the clip for one unturned draw and then puts it back. Both clip members are restored
// from clip, so they must be equal on entry, as DrawWorld leaves them for each camera.
void Renderer::Impl::DrawRasterIn(const SDL_Rect& area, const RasterCache::Raster& r,
                                  const SpriteSource& src, const SDL_FRect& dst, int flip,
                                  SDL_FPoint centre, Color tint) {
  const SDL_Rect view = clip;
  SDL_Rect cut{};
  // SDL reports no intersection for empty or negative sizes, so an end part reaching past the view
  // needs no special case.
  if (!SDL_IntersectRect(&area, &view, &cut)) return;
  clip = cut;
  opClip = cut;
  DrawRaster(r, src, dst, flip, 0, centre, tint);
  clip = view;
  opClip = view;
}

// Projects the points, lays a quad along each segment and discs over the joints, then flushes the
// whole line at once.
void Renderer::Impl::DrawLine(const Camera& cam, const Line& lr) {
  if (lr.positions.empty() || lr.color.a <= 0) return;
  const Transform* t = lr.transform();
  std::vector<SDL_FPoint> pts;
  float ppu = 0;
  for (const Vector3& p : lr.positions) {
    const Vector3 w = lr.worldSpace ? p : t->LocalToWorld(p);
    SDL_FPoint at;
    float k;
    // A point that cannot be projected is left out, and its neighbours are joined directly.
    if (!Project(cam, w, at, k)) continue;
    // The first projected point sets the thickness for the whole line, so in perspective the line
    // does not taper.
    if (pts.empty()) ppu = k;
    pts.push_back(at);
  }
  if (pts.empty()) return;
  // Half the width in pixels, and at least half a pixel so that a thin line stays visible. A width
  // of 0.1 at 50 pixels per unit gives a radius of 2.5.
  const float r = std::max(0.5f, lr.width * ppu * 0.5f);
  const SDL_Color col = ToSdl(lr.color);
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const SDL_FPoint a = pts[i], b = pts[i + 1];
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Coinciding points have no direction, and the next step would divide by zero. The discs still
    // cover the spot.
    if (len < 1e-4f) continue;
    // The segment's normal, stretched to the radius. From (0,0) to (10,0) with r = 2 it is (0,2),
    // and the two triangles fill the strip from y = -2 to y = 2.
    const float nx = -dy / len * r, ny = dx / len * r;
    PushTri({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, col);
    PushTri({a.x + nx, a.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, col);
  }
  // Joints are rounded so a bending stream has no notches; the ends only with round caps.
  for (size_t i = 0; i < pts.size(); ++i) {
    const bool end = i == 0 || i + 1 == pts.size();
    // A line with one usable point has no segments, so it is drawn as a disc whatever its caps.
    if (!end || lr.roundCaps || pts.size() == 1) PushDisc(pts[i], r, col);
  }
  FlushGeometry();
  ++stats->lines;
}

// Renders the text at a whole pixel font size and scales the texture by k to the exact height,
// turning it about its anchor.
void Renderer::Impl::DrawTextMesh(const Camera& cam, const WorldText& tm) {
  if (tm.text.empty()) return;
  const Transform* t = tm.transform();
  SDL_FPoint at;
  float ppu;
  if (!Project(cam, t->WorldPosition(), at, ppu)) return;
  const Vector3 scale = t->WorldScale();
  const float pxSize = tm.lineHeight * ppu * std::fabs(scale.y);
  if (pxSize < 1) return;
  // For a height of 30.4 the font is made at 30 and k is about 1.013. Past either limit of the
  // clamp, k makes up the rest of the difference.
  int px = std::clamp(static_cast<int>(std::lround(pxSize)), 4, kMaxFontPixels);
  // Under a camera gliding to a framing it announced, the text is made at the size step above
  // the one on screen (the pictures' steps of 12.5 %) and scaled down, not rendered anew at
  // every size the glide passes through.
  if (cam.glideEnd && cam.orthographic)
    px = std::clamp(static_cast<int>(std::ceil(std::pow(1.125f, Bucket(pxSize)))), 4,
                    kMaxFontPixels);
  const float k = pxSize / static_cast<float>(px);
  const int h = HAlign(tm.anchor), v = VAlign(tm.anchor);
  const double angle = ScreenAngle(cam, *t);
  // Made at another size before, the block is known to scale with the size (give or take the
  // font's rounding to whole pixels): one that cannot reach into the viewport however it is
  // turned about its anchor is not made (the farm's "tap to start" in the close-up, a large
  // texture at every size step on the way).
  std::string shapeKey = tm.text;
  // The separator keeps text and font name from running together into another block's key. The
  // size is left out on purpose, as the stored shape is per font pixel.
  shapeKey += '\x1f' + tm.font + '\x1f' + (tm.bold ? 'b' : 'r') + std::to_string(TtfAlign(h));
  if (auto known = textShapes.find(shapeKey); known != textShapes.end()) {
    // No point of the block is further from its anchor than the diagonal, so this holds at every
    // angle. A shape of 5 by 1.2 at 100 pixels has a diagonal of about 514, and the slack makes
    // that about 570.
    const float reach = std::hypot(known->second.width, known->second.height) * pxSize * 1.1f + 4;
    if (at.x + reach < static_cast<float>(clip.x) ||
        at.x - reach > static_cast<float>(clip.x + clip.w) ||
        at.y + reach < static_cast<float>(clip.y) ||
        at.y - reach > static_cast<float>(clip.y + clip.h))
      return;
  }
  Texture* tex = TextTexture(tm.text, tm.font, tm.bold, px, 0, TtfAlign(h));
  if (!tex) return;
  // Emptying the table loses nothing but the early way out: each block's shape is measured again
  // the next time its texture is fetched.
  if (textShapes.size() >= kMaxTextShapes) textShapes.clear();
  textShapes[shapeKey] = {static_cast<float>(tex->w) / static_cast<float>(px),
                          static_cast<float>(tex->h) / static_cast<float>(px)};
  const float w = static_cast<float>(tex->w) * k, hh = static_cast<float>(tex->h) * k;
  // The anchor names the point of the text block that sits at the object's position.
  const float ax = h == 0 ? 0 : h == 1 ? w * 0.5f : w;
  const float ay = v == 0 ? 0 : v == 1 ? hh * 0.5f : hh;
  DrawTexture(tex->tex, {at.x - ax, at.y - ay, w, hh}, tm.color, angle, {ax, ay}, SDL_FLIP_NONE,
              tex->w, tex->h);
  ++stats->texts;
}

// Keeps one streaming texture per player and uploads to it when the frame number changes, so
// showing a video twice in one frame uploads it once.
void Renderer::Impl::DrawVideo(const VideoPlayer& vp, const SDL_FRect& area) {
  const VideoFrame& f = vp.CurrentFrame();
  // The upload reads four bytes per pixel for the full frame, so a shorter buffer must not reach
  // it. The cast comes first so that the product is worked out in size_t.
  if (f.width <= 0 || f.height <= 0 || f.rgba.size() < static_cast<size_t>(f.width) * f.height * 4)
    return;
  VideoTex* slot = nullptr;
  for (auto& v : videos)
    if (v.player.get() == &vp) slot = &v;
  if (!slot) {
    videos.push_back({Ref<VideoPlayer>(const_cast<VideoPlayer*>(&vp)), {}, -1});
    slot = &videos.back();
  }
  // A change of frame size needs a new texture. Resetting shownFrame to -1 forces an upload into
  // it. If creation fails, the null texture brings the next call back here to try again.
  if (!slot->tex.tex || slot->tex.w != f.width || slot->tex.h != f.height) {
    Free(slot->tex);
    slot->tex.tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      f.width, f.height);
    slot->tex.w = f.width;
    slot->tex.h = f.height;
    slot->shownFrame = -1;
    if (!slot->tex.tex) return;
    SDL_SetTextureScaleMode(slot->tex.tex, SDL_ScaleModeLinear);
  }
  if (slot->shownFrame != vp.frame()) {
    SDL_UpdateTexture(slot->tex.tex, nullptr, f.rgba.data(), f.width * 4);
    Tag(slot->tex.tex);  // new pixels: copies of it differ from last frame's
    slot->shownFrame = vp.frame();
  }
  slot->tex.lastUsed = frame;
  // Letterboxed: the whole picture, as large as the area allows, centred.
  const float k =
      std::min(area.w / static_cast<float>(f.width), area.h / static_cast<float>(f.height));
  // The smaller ratio wins: 1920 by 1080 in an 800 by 800 area gives 800 by 450, with 175 pixels
  // left above and below.
  const float w = static_cast<float>(f.width) * k, h = static_cast<float>(f.height) * k;
  const SDL_FRect dst{area.x + (area.w - w) * 0.5f, area.y + (area.h - h) * 0.5f, w, h};
  Op op = CopyOp(slot->tex.tex, {255, 255, 255, 255}, {0, 0, f.width, f.height}, 0);
  op.dstF = dst;
  Emit(op);
  ++stats->videos;
}

// The colour's own alpha is ignored: the fill is written as opaque, so it replaces what lies
// beneath.
void Renderer::Impl::FillScreenRect(const Rect& pixels, Color c) {
  Op op;
  op.kind = Op::Fill;
  op.opaque = true;
  op.color = {ToByte(c.r), ToByte(c.g), ToByte(c.b), 255};
  op.dstF = ToSdlRect(pixels, screenH);
  Emit(op);
}

// Paints the clears, gathers the drawable components once for all cameras, then runs through them
// for each camera with the clip set to its viewport.
void Renderer::Impl::DrawWorld(Runtime& rt) {
  // Clears asked for in OnBeforeCull come first: they paint behind every camera. A clear that a
  // camera's own solid clear paints over entirely is skipped, as is the frame's black start.
  const std::vector<Camera*> cameras = Camera::All();
  // One camera must contain the rectangle by itself. Two cameras that split the screen into halves
  // do not count as covering it, and the black start is then painted.
  auto coveredByCamera = [&](const Rect& r) {
    for (const Camera* cam : cameras) {
      if (cam->clearMode != ClearMode::SolidColor) continue;
      const Rect v = cam->PixelRect();
      if (v.x <= r.x && v.y <= r.y && v.x + v.width >= r.x + r.width &&
          v.y + v.height >= r.y + r.height)
        return true;
    }
    return false;
  };
  const Rect full{0, 0, screenW, screenH};
  bool fullyPainted = coveredByCamera(full);
  for (const ClearRequest& c : rt.clearRequests())
    if (c.clearColor && FractionRect(c.viewport, screenW, screenH) == full) fullyPainted = true;
  // Whatever nothing paints is black, so a screenshot never shows last frame's leftovers.
  if (!fullyPainted) FillScreenRect(full, Color::Black());
  for (const ClearRequest& c : rt.clearRequests()) {
    if (!c.clearColor) continue;
    const Rect area = FractionRect(c.viewport, screenW, screenH);
    if (!coveredByCamera(area)) FillScreenRect(area, c.color);
  }

  std::vector<WorldItem> items;
  std::vector<const VideoPlayer*> players;
  std::vector<const Sprite*> hidden;  // gathered only while a camera glides
  bool gliding = false;
  for (const Camera* cam : cameras) gliding = gliding || (cam->glideEnd && cam->orthographic);
  size_t seq = 0;
  for (auto& o : rt.objects()) {
    if (o->IsDestroyed()) continue;
    const bool shown = o->IsActiveInTree();
    if (!shown && !gliding) continue;
    for (auto& c : o->components()) {
      if (c->IsDestroyed()) continue;
      // A sprite that is not shown is kept while a camera glides, so its end raster can be asked
      // for before it appears.
      if (!shown || !c->IsEnabled()) {
        if (auto* s = gliding ? dynamic_cast<const Sprite*>(c.get()) : nullptr) hidden.push_back(s);
        continue;
      }
      const Component* comp = c.get();
      if (auto* s = dynamic_cast<const Sprite*>(comp))
        items.push_back({s->drawOrder, seq++, comp});
      else if (auto* l = dynamic_cast<const Line*>(comp))
        items.push_back({l->drawOrder, seq++, comp});
      else if (auto* t = dynamic_cast<const WorldText*>(comp))
        items.push_back({t->drawOrder, seq++, comp});
      else if (auto* v = dynamic_cast<const VideoPlayer*>(comp))
        players.push_back(v);
    }
  }
  // Stability matters: items of equal order keep the sequence in which they were gathered, and so
  // do not swap places between frames.
  std::stable_sort(items.begin(), items.end(),
                   [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });

  Camera* mainCam = Camera::Main();
  for (Camera* cam : cameras) {
    const Rect vp = cam->PixelRect();
    if (vp.width <= 0 || vp.height <= 0) continue;
    // The fill covers exactly the viewport and is written before opClip is set for this camera.
    if (cam->clearMode == ClearMode::SolidColor) FillScreenRect(vp, cam->backgroundColor);
    const SDL_FRect clipF = ToSdlRect(vp, screenH);
    clip = {static_cast<int>(std::lround(clipF.x)), static_cast<int>(std::lround(clipF.y)),
            static_cast<int>(std::lround(clipF.w)), static_cast<int>(std::lround(clipF.h))};
    opClip = clip;
    // The first gliding camera to get here sets the end view; later ones leave it alone while
    // judging is set.
    if (cam->glideEnd && cam->orthographic && !judging) {
      judging = cam->glideEnd;
      endView = EndOnScreen(*cam);
    }
    for (const WorldItem& it : items) {
      if (auto* s = dynamic_cast<const Sprite*>(it.component)) {
        // Set just around the DrawSprite call, so lines, texts and videos are written with no
        // sprite named.
        emitting = s;
        DrawSprite(*cam, *s);
        emitting = nullptr;
      } else if (auto* l = dynamic_cast<const Line*>(it.component)) {
        DrawLine(*cam, *l);
      } else if (auto* t = dynamic_cast<const WorldText*>(it.component)) {
        DrawTextMesh(*cam, *t);
      }
    }
    if (cam->glideEnd && cam->orthographic)
      for (const Sprite* s : hidden) PrepareHidden(*cam, *s);
    // A video shows in the viewport of the camera it sits on, else in the main camera's.
    for (const VideoPlayer* v : players) {
      const Camera* own = v->object()->GetComponent<Camera>();
      // Videos are written after the camera's sorted items and so lie over them, whatever those
      // items' draw order.
      const bool here = own ? own == cam : cam == mainCam;
      if (here) DrawVideo(*v, clipF);
    }
    opClip.reset();
  }
  // The last camera's viewport must not linger: what follows is measured against the whole screen.
  clip = {0, 0, static_cast<int>(screenW), static_cast<int>(screenH)};
  // Without a main camera, a video that sits on no camera matched none in the loop, so it gets the
  // whole screen.
  if (!mainCam)
    for (const VideoPlayer* v : players)
      if (!v->object()->GetComponent<Camera>()) DrawVideo(*v, {0, 0, screenW, screenH});
}

// Nodes are drawn in the order the layout returns them, later ones on top. Within a node the image
// comes first, then the slider, then the field or text.
void Renderer::Impl::DrawUI(Runtime& rt) {
  const std::vector<UINode> nodes = UILayout::Layout();
  const InputState& in = rt.input();
  const Component* pressed = events ? events->pressed() : nullptr;
  for (const UINode& n : nodes) {
    SceneObject* go = n.transform->object();
    const SDL_FRect r = ToSdlRect(n.pixels, screenH);
    ++stats->uiNodes;
    const Button* button = go->GetComponent<Button>();
    const Toggle* toggle = go->GetComponent<Toggle>();
    const InputField* field = go->GetComponent<InputField>();
    // One control on the object that is not interactable is enough to fade its image and text.
    const bool interactable =
        !((button && !button->interactable) || (toggle && !toggle->interactable) ||
          (field && !field->interactable));
    Color look = Color::White();
    if (!interactable)
      look = {0.78f, 0.78f, 0.78f, 0.5f};
    else if (pressed && in.buttonHeld() &&
             (pressed == button || pressed == toggle || pressed == field))
      look = {0.78f, 0.78f, 0.78f, 1};

    if (const Image* img = go->GetComponent<Image>(); img && img->IsEnabled()) {
      const Color c = img->color * look;
      if (img->picture.empty()) {
        FillRect(r, c, img->cornerRadius * n.scale);
      } else if (SpriteSource* src = Source(img->picture.path)) {
        SDL_FRect dst = r;
        if (img->keepAspect && src->w > 0 && src->h > 0) {
          const float k =
              std::min(r.w / static_cast<float>(src->w), r.h / static_cast<float>(src->h));
          dst = {r.x + (r.w - static_cast<float>(src->w) * k) * 0.5f,
                 r.y + (r.h - static_cast<float>(src->h) * k) * 0.5f,
                 static_cast<float>(src->w) * k, static_cast<float>(src->h) * k};
        }
        const float nw = static_cast<float>(src->w), nh = static_cast<float>(src->h);
        // The whole picture is asked for, with no cut to the visible part. The raster is still
        // placed by the part it reports.
        if (const RasterCache::Raster* t =
                SpriteTexture(*src, img->picture.path, dst.w, dst.h, {0, 0, nw, nh}, img)) {
          const SDL_FRect part{dst.x + t->part.x / nw * dst.w, dst.y + t->part.y / nh * dst.h,
                               t->part.width / nw * dst.w, t->part.height / nh * dst.h};
          DrawTexture(static_cast<SDL_Texture*>(t->texture), part, c, 0, {}, SDL_FLIP_NONE,
                      t->width, t->height);
        }
      }
    }
    if (const Slider* sl = go->GetComponent<Slider>(); sl && sl->IsEnabled()) {
      const float radius = r.h * 0.5f;
      FillRect(r, sl->backgroundColor, radius);
      if (sl->value() > 0)
        FillRect({r.x, r.y, std::max(r.h, r.w * sl->value()), r.h}, sl->fillColor, radius);
    }
    const Text* text = go->GetComponent<Text>();
    // An enabled field uses the Text component as its style and draws the content itself, so that
    // component's own text is not drawn as well.
    if (field && field->IsEnabled()) {
      DrawField(*field, text, r, n.scale, rt);
    } else if (text && text->IsEnabled()) {
      TextInBox(text->text, text->font, text->bold, static_cast<float>(text->fontSize) * n.scale,
                text->color * look, text->outline, r, text->alignment, true);
    }
  }
}

// The style may be null; size, colour, font and alignment then fall back to fixed choices or the
// field's height. The rectangle returned by TextInBox tells where the caret goes.
void Renderer::Impl::DrawField(const InputField& field, const Text* style, const SDL_FRect& r,
                               float scale, Runtime& rt) {
  const bool showPlaceholder = field.text().empty();
  const std::string shown = showPlaceholder ? field.placeholder : field.DisplayText();
  const float px = style ? static_cast<float>(style->fontSize) * scale : r.h * 0.5f;
  Color c = style ? style->color : Color{0.1f, 0.1f, 0.1f, 1};
  if (showPlaceholder) c.a *= 0.5f;
  const float pad = std::max(2.0f, 12 * scale);
  // The width stops at zero, so a field narrower than its padding does not yield a negative box.
  const SDL_FRect inner{r.x + pad, r.y, std::max(0.0f, r.w - 2 * pad), r.h};
  const Align anchor = style ? style->alignment : Align::Left;
  SDL_FRect drawn = TextInBox(shown, style ? style->font : std::string(), style && style->bold, px,
                              c, Color::Clear(), inner, anchor, false);
  // The caret blinks by frame count: shown for frames 0 to 29, gone for 30 to 59, and so on. Its
  // speed therefore follows the frame rate.
  if (field.IsFocused() && (rt.frameCount() / 30) % 2 == 0) {
    // The caret sits after the entered text (or at the start while the placeholder shows).
    float x = showPlaceholder || drawn.w <= 0 ? inner.x : drawn.x + drawn.w;
    // With a centred style, typing will start in the middle, so the caret waits there instead of
    // at the left edge.
    if (showPlaceholder && HAlign(anchor) == 1) x = inner.x + inner.w * 0.5f;
    const float h = px * 1.1f;
    Color cc = style ? style->color : Color{0.1f, 0.1f, 0.1f, 1};
    FillRect({x + 1, r.y + (r.h - h) * 0.5f, std::max(1.0f, 3 * scale), h}, cc, 0);
  }
}

// Draws the top message alone, back to front: a dimming sheet over the whole screen, the box, its
// texts, then the button. Sizes follow the layout's fontPixels.
void Renderer::Impl::DrawPopup() {
  const PopupMessage* m = MessagePopup::Top();
  if (!m) return;
  const PopupLayout l = UILayout::Popup(static_cast<int>(screenW), static_cast<int>(screenH));
  FillRect({0, 0, screenW, screenH}, {0, 0, 0, 0.55f}, 0);
  FillRect(ToSdlRect(l.box, screenH), {0.97f, 0.97f, 0.95f, 1}, l.fontPixels * 0.6f);
  const Color ink{0.12f, 0.12f, 0.12f, 1};
  TextInBox(m->title, {}, true, l.fontPixels * 1.15f, ink, Color::Clear(),
            ToSdlRect(l.title, screenH), Align::Center, true);
  TextInBox(m->text, {}, false, l.fontPixels, ink, Color::Clear(), ToSdlRect(l.text, screenH),
            Align::Center, true);
  const SDL_FRect b = ToSdlRect(l.button, screenH);
  FillRect(b, {0.18f, 0.45f, 0.85f, 1}, l.fontPixels * 0.5f);
  TextInBox(m->button, {}, true, l.fontPixels, Color::White(), Color::Clear(), b, Align::Center,
            false);
}

void Renderer::Impl::Evict() {
  // A glide leaves sizes behind for good: the way back asks for its own end rasters.
  if (judging) rasters.DropUnusedFor(kLeftBehindFrames);
  // The full sweep runs on every 60th frame, so an item can outlive its limit by up to 59 frames.
  if (frame % 60 != 0) return;
  auto stale = [&](const Texture& t) { return frame - t.lastUsed > kEvictAfterFrames; };
  rasters.DropUnusedFor(kEvictAfterFrames);
  for (auto it = texts.begin(); it != texts.end();)
    if (stale(it->second)) {
      // DropText hands back the next iterator; advancing the old one after the removal would not
      // be valid.
      it = DropText(it);
    } else {
      ++it;
    }
  std::erase_if(videos, [&](VideoTex& v) {
    // A slot goes when its player reference is empty or its texture has not been drawn for a
    // while. The texture is freed here, before the slot is erased.
    if (v.player && !stale(v.tex)) return false;
    Free(v.tex);
    return true;
  });
}

}  // namespace engine
