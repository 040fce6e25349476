// SDL_Renderer drawing of one frame: the renderer's state, the frame written down as operations,
// what changed, the replay of the changed areas; and the public calls. The parts are named in
// engine/RendererImpl.h.
#include "engine/RendererImpl.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

std::array<uint8_t, 4> PixelImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

namespace {

// Rasters come and go by the megabyte. Under glibc's sliding mmap threshold (it rises to the
// largest block freed so far) they end up carved out of the heap, where a freed one stays resident
// behind a live neighbour; a fixed threshold maps each large block on its own, so freeing it hands
// its pages back at once. Not lower than this: the software renderer's per-frame scratch (a few
// hundred kilobytes) would then be mapped and faulted in anew every frame. Set once, early.
void TuneAllocator() {
#if defined(__GLIBC__)
  static const bool tuned = mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024) == 1;
  (void)tuned;
#endif
}

}  // namespace

void Renderer::Impl::Release(SDL_Texture* t) {
  solidTexels.erase(t);
  deferred.erase(t);
  if (auto it = held.find(t); it != held.end()) {
    if (it->second.real) SDL_DestroyTexture(it->second.real);
    SDL_FreeSurface(it->second.img);
    held.erase(it);
  }
  SDL_DestroyTexture(t);
}

Renderer::Impl::~Impl() {
  for (auto& [k, s] : sprites) Free(s.png);
  rasters.Clear();
  for (auto& [k, t] : texts) Free(t);
  for (auto& [k, t] : roundedMasks) Free(t);
  for (auto& v : videos) Free(v.tex);
  CloseLeastRecentFaces(0);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (surface) SDL_FreeSurface(surface);
  if (ttfStarted) TTF_Quit();
}

Renderer::Impl::Op Renderer::Impl::CopyOp(SDL_Texture* tex, SDL_Color mod, const SDL_Rect& src,
                                          int flip) {
  Op op;
  op.kind = Op::Copy;
  op.tex = tex;
  op.color = mod;
  op.src = src;
  op.flip = flip;
  return op;
}

SDL_Rect Renderer::Impl::Outward(float x0, float y0, float x1, float y1) {
  // A pixel of slack each way: the blitters round edges either way.
  const int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
  const int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

void Renderer::Impl::Emit(Op op) {
  const SDL_Rect screen{0, 0, static_cast<int>(screenW), static_cast<int>(screenH)};
  op.owner = emitting;
  if (opClip) {
    op.hasClip = true;
    op.clip = *opClip;
  }
  uint64_t h = op.kind;
  Mix(h, static_cast<uint64_t>(op.opaque) | static_cast<uint64_t>(op.ex) << 1 |
             static_cast<uint64_t>(op.intDst) << 2 | static_cast<uint64_t>(op.hasClip) << 3);
  Mix(h, Pack(op.color));
  if (op.hasClip) MixRect(h, op.clip);
  switch (op.kind) {
    case Op::Fill:
      MixFRect(h, op.dstF);
      op.bounds = Outward(op.dstF.x, op.dstF.y, op.dstF.x + op.dstF.w, op.dstF.y + op.dstF.h);
      break;
    case Op::Copy: {
      Mix(h, TagOf(op.tex));
      Mix(h, reinterpret_cast<uintptr_t>(op.tex));
      MixRect(h, op.src);
      Mix(h, static_cast<uint32_t>(op.flip));
      if (op.intDst) {
        MixRect(h, op.dstI);
        op.bounds = op.dstI;
      } else {
        MixFRect(h, op.dstF);
        const SDL_FRect& d = op.dstF;
        if (op.ex && std::fabs(op.angle) >= 0.01) {
          uint64_t a = 0;
          std::memcpy(&a, &op.angle, sizeof a);
          Mix(h, a);
          MixF(h, op.centre.x), MixF(h, op.centre.y);
          const float rad = static_cast<float>(op.angle) * kPi / 180;
          const float cs = std::cos(rad), sn = std::sin(rad);
          const float px = d.x + op.centre.x, py = d.y + op.centre.y;
          float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
          for (SDL_FPoint c : {SDL_FPoint{d.x, d.y}, SDL_FPoint{d.x + d.w, d.y},
                               SDL_FPoint{d.x + d.w, d.y + d.h}, SDL_FPoint{d.x, d.y + d.h}}) {
            const float dx = c.x - px, dy = c.y - py;
            const float x = px + dx * cs - dy * sn, y = py + dx * sn + dy * cs;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
          op.bounds = Outward(x0, y0, x1, y1);
        } else {
          op.bounds = Outward(d.x, d.y, d.x + d.w, d.y + d.h);
        }
      }
      break;
    }
    case Op::Geometry: {
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (size_t i = op.first; i < op.first + op.count; ++i) {
        const SDL_Vertex& v = opVerts[i];
        MixF(h, v.position.x), MixF(h, v.position.y);
        Mix(h, Pack(v.color));
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
      }
      op.bounds = Outward(x0, y0, x1, y1);
      break;
    }
  }
  op.key = h;
  SDL_Rect b{};
  if (!SDL_IntersectRect(&op.bounds, op.hasClip ? &op.clip : &screen, &b)) return;
  op.bounds = b;
  ops.push_back(op);
}

void Renderer::Impl::FindDamage() {
  damage.clear();
  const SDL_Rect screen{0, 0, static_cast<int>(screenW), static_cast<int>(screenH)};
  if (wholeNext || direct) {
    damage.push_back(screen);
    return;
  }
  // Operations of the last frame by key, in their order; each finds at most one partner.
  std::unordered_multimap<uint64_t, size_t> before;
  before.reserve(lastOps.size());
  for (size_t i = 0; i < lastOps.size(); ++i) before.emplace(lastOps[i].key, i);
  std::vector<bool> kept(lastOps.size(), false);
  long lastIndex = -1;
  for (const Op& op : ops) {
    auto [lo, hi] = before.equal_range(op.key);
    auto best = before.end();
    for (auto it = lo; it != hi; ++it)
      if (best == before.end() || it->second < best->second) best = it;
    if (best == before.end()) {
      damage.push_back(op.bounds);
      continue;
    }
    // Unchanged operations drawn in another order than before may cover each other otherwise.
    if (static_cast<long>(best->second) < lastIndex) {
      damage.assign(1, screen);
      return;
    }
    lastIndex = static_cast<long>(best->second);
    kept[best->second] = true;
    before.erase(best);
  }
  for (size_t i = 0; i < lastOps.size(); ++i)
    if (!kept[i]) damage.push_back(lastOps[i].bounds);
  // Overlapping areas become one, so no pixel is drawn twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < damage.size() && !merged; ++i)
      for (size_t j = i + 1; j < damage.size(); ++j)
        if (SDL_HasIntersection(&damage[i], &damage[j])) {
          SDL_UnionRect(&damage[i], &damage[j], &damage[i]);
          damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
  }
  double area = 0;
  for (const SDL_Rect& r : damage) area += static_cast<double>(r.w) * r.h;
  if (damage.size() > kMaxDamageRects || area > kWholeRedrawShare * screenW * screenH)
    damage.assign(1, screen);
}

SDL_Texture* Renderer::Impl::TextureFrom(SDL_Surface* s) {
  if (!softwareTarget || !s) return SDL_CreateTextureFromSurface(renderer, s);
  SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Texture* t = argb ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, argb->w, argb->h)
                        : nullptr;
  if (t && SDL_UpdateTexture(t, nullptr, argb->pixels, argb->pitch) != 0) {
    SDL_DestroyTexture(t);
    t = nullptr;
  }
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  if (argb != s) SDL_FreeSurface(argb);
  return t ? t : SDL_CreateTextureFromSurface(renderer, s);
}

void Renderer::Impl::FindTarget() {
  target = {};
  SDL_Surface* t = surface;
  if (!t && window && keepsPixels) t = SDL_GetWindowSurface(window);
  if (!t || !softwareTarget || SDL_MUSTLOCK(t)) return;
  const Uint32 f = t->format->format;
  // The window's own surface may carry no alpha; its colour bytes sit where ours do.
  if (f != SDL_PIXELFORMAT_ARGB8888 && f != SDL_PIXELFORMAT_RGB888) return;
  target = {t->pixels, t->w, t->h, t->pitch};
}

bool Renderer::Impl::AsBlit(const Op& op, Blit::Copy& c, int& texW, int& texH,
                            std::optional<Blit::Turn>& turn) const {
  if (!target.pixels) return false;
  turn.reset();
  if (op.ex && std::fabs(op.angle) >= 0.01) turn = Blit::Turn{op.angle, op.centre.x, op.centre.y};
  Uint32 format = 0;
  int access = 0;
  if (auto it = held.find(op.tex); it != held.end()) {
    if (!it->second.img) return false;
    texW = it->second.img->w;
    texH = it->second.img->h;
  } else if (SDL_QueryTexture(op.tex, &format, &access, &texW, &texH) != 0 ||
             format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING) {
    return false;
  }
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(op.tex, &scale);
  c.src = {op.src.x, op.src.y, op.src.w, op.src.h};
  // Where SDL puts a copy: its corner and size each cut to whole pixels.
  c.dst = op.intDst ? Blit::Rect{op.dstI.x, op.dstI.y, op.dstI.w, op.dstI.h}
                    : Blit::Rect{static_cast<int>(op.dstF.x), static_cast<int>(op.dstF.y),
                                 static_cast<int>(op.dstF.w), static_cast<int>(op.dstF.h)};
  c.flipX = (op.flip & SDL_FLIP_HORIZONTAL) != 0;
  c.flipY = (op.flip & SDL_FLIP_VERTICAL) != 0;
  c.r = op.color.r, c.g = op.color.g, c.b = op.color.b, c.a = op.color.a;
  c.blend = !((TagOf(op.tex) & 1 || Opaque(op.tex)) && op.color.a == 255);
  c.filter = scale == SDL_ScaleModeNearest ? Blit::Filter::Nearest : Blit::Filter::Bilinear;
  return true;
}

bool Renderer::Impl::DirectCopy(const Op& op, const Blit::Copy& c,
                                const std::optional<Blit::Turn>& turn, int texW, int texH,
                                const Blit::Rect* cuts, size_t count) {
  const auto draw = [&](const Blit::Source& from, const Blit::Rect& cut) {
    if (turn)
      Blit::DrawTurned(from, target, c, *turn, cut);
    else
      Blit::Draw(from, target, c, cut);
  };
  if (sdlQueued) {
    SDL_RenderFlush(renderer);
    sdlQueued = false;
  }
  if (auto it = held.find(op.tex); it != held.end()) {
    const SDL_Surface* img = it->second.img;
    for (size_t i = 0; i < count; ++i) draw({img->pixels, texW, texH, img->pitch}, cuts[i]);
    return true;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(op.tex, nullptr, &pixels, &pitch) != 0) return false;
  for (size_t i = 0; i < count; ++i) draw({pixels, texW, texH, pitch}, cuts[i]);
  SDL_UnlockTexture(op.tex);
  return true;
}

const Renderer::Impl::SolidTexels* Renderer::Impl::SolidOf(SDL_Texture* tex, int texH) const {
  auto it = solidTexels.find(tex);
  if (it == solidTexels.end() || it->second.tag != TagOf(tex) ||
      it->second.rows.size() != static_cast<size_t>(texH) || it->second.inked.rows() != texH)
    return nullptr;
  return &it->second;
}

void Renderer::Impl::Replay() {
  if (target.pixels && !direct)
    ReplayCulled();
  else
    ReplayAll();
  NoteHiddenAtEnd();
  SDL_RenderSetClipRect(renderer, nullptr);
  if (sdlQueued && target.pixels) SDL_RenderFlush(renderer);
  sdlQueued = false;
}

void Renderer::Impl::ReplayAll() {
  // What the damaged areas show of stand-ins is made first, side by side.
  std::vector<SDL_Texture*> wanted;
  for (const SDL_Rect& area : damage)
    for (const Op& op : ops)
      if (op.kind == Op::Copy && deferred.contains(op.tex) &&
          SDL_HasIntersection(&op.bounds, &area))
        wanted.push_back(op.tex);
  if (!wanted.empty()) Realise(wanted);
  for (const SDL_Rect& area : damage) {
    for (const Op& op : ops) {
      SDL_Rect c{};
      if (!SDL_IntersectRect(&op.bounds, &area, &c)) continue;
      if (op.hasClip && !SDL_IntersectRect(&c, &op.clip, &c)) continue;
      // The clip is the damaged area (within the op's own viewport), not the op's bounds: the
      // bounds are a pixel generous, and the blitters must cut the same edges every frame.
      SDL_Rect cut = area;
      if (op.hasClip) SDL_IntersectRect(&cut, &op.clip, &cut);
      if (op.kind == Op::Copy) {
        Blit::Copy copy;
        std::optional<Blit::Turn> turn;
        int texW = 0, texH = 0;
        const Blit::Rect r{cut.x, cut.y, cut.w, cut.h};
        if (AsBlit(op, copy, texW, texH, turn) && DirectCopy(op, copy, turn, texW, texH, &r, 1))
          continue;
      }
      SDL_RenderSetClipRect(renderer, &cut);
      Run(op);
      sdlQueued = true;
    }
  }
}

void Renderer::Impl::ReplayCulled() {
  const int64_t skipped = stats->skippedPixels;
  PlanAreas();
  std::vector<SDL_Texture*> wanted;
  for (const Planned& p : planned)
    if (p.lazy) wanted.push_back(ops[p.op].tex);
  if (!wanted.empty()) {
    // Planned again with the new texels known: what they hide is left out (a stand-in hides
    // nothing, so no other one shows that did not before).
    Realise(wanted);
    stats->skippedPixels = skipped;
    PlanAreas();
  }
  size_t at = 0;
  for (size_t a = 0; a < damage.size(); ++a)
    for (; at < areaEnds[a]; ++at) DrawPlanned(planned[at]);
  NoteHiddenRasters();
}

void Renderer::Impl::NoteHiddenRasters() {
  const SDL_Rect screen{0, 0, static_cast<int>(screenW), static_cast<int>(screenH)};
  if (!judging) hiddenFor.clear();
  if (!judging || damage.size() != 1 || !SDL_RectEquals(&damage[0], &screen)) return;
  std::unordered_set<const SDL_Texture*> shown;
  for (const Planned& p : planned)
    if (ops[p.op].kind == Op::Copy) shown.insert(ops[p.op].tex);
  std::unordered_map<const SDL_Texture*, int> still;
  for (const Op& op : ops) {
    if (op.kind != Op::Copy || shown.contains(op.tex) || still.contains(op.tex)) continue;
    // Only the rasters kept here, made; a stand-in costs nothing.
    auto h = held.find(op.tex);
    if (h == held.end() || !h->second.img) continue;
    auto before = hiddenFor.find(op.tex);
    still[op.tex] = before == hiddenFor.end() ? 1 : before->second + 1;
  }
  hiddenFor.swap(still);
  for (auto it = hiddenFor.begin(); it != hiddenFor.end();)
    if (it->second >= kHiddenFrames) {
      rasters.Forget(const_cast<SDL_Texture*>(it->first));
      it = hiddenFor.erase(it);
    } else {
      ++it;
    }
}

std::optional<SDL_Rect> Renderer::Impl::EndOnScreen(const Camera& cam) const {
  const Camera::Framing& end = *cam.glideEnd;
  const Vector3 o = cam.WorldToScreenFrom(end, {0, 0, 0});
  const Vector3 ax = cam.WorldToScreenFrom(end, {1, 0, 0}) - o;
  const Vector3 ay = cam.WorldToScreenFrom(end, {0, 1, 0}) - o;
  const float det = ax.x * ay.y - ax.y * ay.x;
  if (!(std::fabs(det) > 1e-9f) || !std::isfinite(det)) return std::nullopt;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  const float cx0 = static_cast<float>(clip.x), cy0 = static_cast<float>(clip.y);
  const float cx1 = cx0 + static_cast<float>(clip.w), cy1 = cy0 + static_cast<float>(clip.h);
  for (SDL_FPoint c :
       {SDL_FPoint{cx0, cy0}, SDL_FPoint{cx1, cy0}, SDL_FPoint{cx1, cy1}, SDL_FPoint{cx0, cy1}}) {
    // The corner in the world at the end framing (engine pixels have y up), then on screen now.
    const float dx = c.x - o.x, dy = FlipY(c.y) - o.y;
    const float u = (dx * ay.y - dy * ay.x) / det, v = (ax.x * dy - ax.y * dx) / det;
    const Vector3 now = cam.WorldToScreen({u, v, 0});
    const float px = now.x, py = FlipY(now.y);
    if (!std::isfinite(px) || !std::isfinite(py)) return std::nullopt;
    x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
  }
  // Near its end the end view is the viewport, give or take the rounding of its edges.
  constexpr float kSlack = 2;
  if (x0 < cx0 - kSlack || y0 < cy0 - kSlack || x1 > cx1 + kSlack || y1 > cy1 + kSlack)
    return std::nullopt;
  const SDL_Rect r = Outward(x0, y0, x1, y1);
  SDL_Rect inside{};
  if (!SDL_IntersectRect(&r, &clip, &inside)) return std::nullopt;
  return inside;
}

void Renderer::Impl::NoteHiddenAtEnd() {
  if (!endView) return;
  const size_t plannedBefore = planned.size(), piecesBefore = pieces.size();
  const int64_t skipped = stats->skippedPixels;
  PlanArea(*endView);
  std::unordered_set<const void*> shown;
  for (size_t k = plannedBefore; k < planned.size(); ++k)
    if (const void* owner = ops[planned[k].op].owner) shown.insert(owner);
  hiddenAtEnd.clear();
  for (const Op& op : ops)
    if (op.owner && !shown.contains(op.owner) && SDL_HasIntersection(&op.bounds, &*endView))
      hiddenAtEnd.insert(op.owner);
  planned.resize(plannedBefore);
  pieces.resize(piecesBefore);
  stats->skippedPixels = skipped;
  judgedFor = judging;
}

void Renderer::Impl::PlanAreas() {
  planned.clear();
  pieces.clear();
  areaEnds.clear();
  for (const SDL_Rect& area : damage) {
    const size_t from = planned.size();
    PlanArea(area);
    // Planned from the last operation to the first; drawn the other way.
    std::reverse(planned.begin() + static_cast<std::ptrdiff_t>(from), planned.end());
    areaEnds.push_back(planned.size());
  }
}

void Renderer::Impl::PlanArea(const SDL_Rect& area) {
  hidden.Reset({area.x, area.y, area.w, area.h});
  for (size_t n = ops.size(); n-- > 0 && !hidden.Full();) {
    const Op& op = ops[n];
    SDL_Rect c{};
    if (!SDL_IntersectRect(&op.bounds, &area, &c)) continue;
    if (op.hasClip && !SDL_IntersectRect(&c, &op.clip, &c)) continue;
    Planned p;
    p.op = n;
    p.cut = area;
    if (op.hasClip) SDL_IntersectRect(&p.cut, &op.clip, &p.cut);
    // A stand-in's texels are not known yet: it is drawn wherever it reaches and hides nothing.
    p.lazy = op.kind == Op::Copy && deferred.contains(op.tex);
    p.blit = op.kind == Op::Copy && !p.lazy && AsBlit(op, p.copy, p.texW, p.texH, p.turn);
    // What is known of a texture's texels is laid out along the screen's rows; a turned copy
    // is drawn wherever it reaches and hides nothing.
    const SolidTexels* texels = p.blit && !p.turn ? SolidOf(op.tex, p.texH) : nullptr;
    const Blit::Rect cut{p.cut.x, p.cut.y, p.cut.w, p.cut.h};
    // A copy is drawn only where its texels are not all see-through, and not where hidden.
    if (texels) hidden.Reach(p.copy, p.texW, p.texH, &texels->inked, cut, reach);
    p.first = pieces.size();
    hidden.Visible({c.x, c.y, c.w, c.h}, pieces, texels ? &reach : nullptr);
    p.count = pieces.size() - p.first;
    int64_t shown = 0;
    for (size_t i = p.first; i < pieces.size(); ++i)
      shown += static_cast<int64_t>(pieces[i].w) * pieces[i].h;
    if (p.count == 0) {
      stats->skippedPixels += static_cast<int64_t>(c.w) * c.h;
      continue;
    }
    // SDL draws a fill the same in parts as whole; its other drawing is left whole.
    if (p.blit || p.lazy || op.kind == Op::Fill)
      stats->skippedPixels += static_cast<int64_t>(c.w) * c.h - shown;
    if (op.kind == Op::Fill && op.opaque) {
      // SDL fills from the corner and size each cut to whole pixels; a pixel in from every
      // edge lies inside whichever way they were cut.
      const int x0 = static_cast<int>(std::floor(op.dstF.x)) + 1;
      const int y0 = static_cast<int>(std::floor(op.dstF.y)) + 1;
      const int x1 = static_cast<int>(std::floor(op.dstF.x + op.dstF.w)) - 1;
      const int y1 = static_cast<int>(std::floor(op.dstF.y + op.dstF.h)) - 1;
      const int cx0 = std::max(x0, cut.x), cy0 = std::max(y0, cut.y);
      const int cx1 = std::min(x1, cut.x + cut.w), cy1 = std::min(y1, cut.y + cut.h);
      if (cx1 > cx0 && cy1 > cy0) hidden.HideRect({cx0, cy0, cx1 - cx0, cy1 - cy0});
    } else if (p.blit && !p.turn) {
      hidden.HideCopy(p.copy, p.texW, p.texH, texels ? texels->rows.data() : nullptr, cut);
    }
    planned.push_back(p);
  }
}

void Renderer::Impl::DrawPlanned(const Planned& p) {
  const Op& op = ops[p.op];
  if (p.blit && DirectCopy(op, p.copy, p.turn, p.texW, p.texH, pieces.data() + p.first, p.count))
    return;
  if (op.kind == Op::Fill) {
    for (size_t i = p.first; i < p.first + p.count; ++i) {
      const SDL_Rect r{pieces[i].x, pieces[i].y, pieces[i].w, pieces[i].h};
      SDL_RenderSetClipRect(renderer, &r);
      Run(op);
    }
  } else {
    SDL_RenderSetClipRect(renderer, &p.cut);
    Run(op);
  }
  sdlQueued = true;
}

SDL_Texture* Renderer::Impl::Drawable(SDL_Texture* tex) {
  if (deferred.contains(tex)) Realise(tex);
  auto it = held.find(tex);
  if (it == held.end()) return tex;
  HeldPixels& h = it->second;
  if (!h.img) return nullptr;
  if (!h.real) {
    SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormatFrom(h.img->pixels, h.img->w, h.img->h, 32,
                                                           h.img->pitch, SDL_PIXELFORMAT_ARGB8888);
    if (argb) h.real = TextureFrom(argb);
    SDL_FreeSurface(argb);
    if (!h.real) return nullptr;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(tex, &scale);
    SDL_SetTextureScaleMode(h.real, scale);
    SDL_SetTextureBlendMode(h.real, SDL_BLENDMODE_BLEND);
  }
  return h.real;
}

void Renderer::Impl::Run(const Op& op) {
  switch (op.kind) {
    case Op::Fill:
      SDL_SetRenderDrawBlendMode(renderer, op.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, op.color.r, op.color.g, op.color.b, op.color.a);
      SDL_RenderFillRectF(renderer, &op.dstF);
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      break;
    case Op::Copy: {
      SDL_Texture* tex = Drawable(op.tex);
      if (!tex) break;
      SDL_SetTextureColorMod(tex, op.color.r, op.color.g, op.color.b);
      SDL_SetTextureAlphaMod(tex, op.color.a);
      // A turned copy has see-through corners of its own making; it blends.
      if (TagOf(op.tex) & 1 || Opaque(op.tex))
        SDL_SetTextureBlendMode(tex, op.color.a == 255 && !(op.ex && std::fabs(op.angle) >= 0.01)
                                         ? SDL_BLENDMODE_NONE
                                         : SDL_BLENDMODE_BLEND);
      if (op.intDst) {
        if (op.ex)
          SDL_RenderCopyEx(renderer, tex, &op.src, &op.dstI, 0, nullptr,
                           static_cast<SDL_RendererFlip>(op.flip));
        else
          SDL_RenderCopy(renderer, tex, &op.src, &op.dstI);
      } else if (op.ex) {
        SDL_RenderCopyExF(renderer, tex, &op.src, &op.dstF, op.angle,
                          std::fabs(op.angle) >= 0.01 ? &op.centre : nullptr,
                          static_cast<SDL_RendererFlip>(op.flip));
      } else {
        SDL_RenderCopyF(renderer, tex, &op.src, &op.dstF);
      }
      break;
    }
    case Op::Geometry:
      SDL_RenderGeometry(renderer, nullptr, opVerts.data() + op.first, static_cast<int>(op.count),
                         nullptr, 0);
      break;
  }
}

Renderer::Renderer() : m_impl(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

namespace {
// PAILTAP_RENDER_DIRECT=1 draws every frame whole, every layer anew (the reference pictures the
// tests compare against are made so).
bool DirectSetting() { return pailtap::settings::GetInt("PAILTAP_RENDER_DIRECT", 0) != 0; }

bool StartTtf() {
  if (TTF_Init() != 0) {
    Log::Warning(std::string("text drawing unavailable: ") + TTF_GetError());
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<Renderer> Renderer::CreateOffscreen(int width, int height) {
  std::unique_ptr<Renderer> r(new Renderer());
  TuneAllocator();
  r->m_impl->ttfStarted = StartTtf();
  r->m_impl->direct = DirectSetting();
  r->m_impl->keepsPixels = true;  // its own surface, which nothing else draws into
  r->m_impl->softwareTarget = true;
  r->Resize(std::max(1, width), std::max(1, height));
  if (!r->m_impl->renderer) return nullptr;
  return r;
}

std::unique_ptr<Renderer> Renderer::CreateForWindow(SDL_Window* window, bool vsync) {
  std::unique_ptr<Renderer> r(new Renderer());
  TuneAllocator();
  r->m_impl->ttfStarted = StartTtf();
  r->m_impl->window = window;
  Uint32 flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  r->m_impl->renderer = SDL_CreateRenderer(window, -1, flags);
  // A GL driver that rasterises on the CPU (virtual displays, machines without a GPU) costs far
  // more than SDL's own software renderer drawing straight into the window; unless the user chose
  // a driver, take the cheaper one there.
  if (r->m_impl->renderer && !SDL_getenv("SDL_RENDER_DRIVER") && SDL_GL_GetCurrentContext()) {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    const std::string gl = name ? reinterpret_cast<const char*>(name) : "";
    if (gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
        gl.find("Software") != std::string::npos || gl.find("swrast") != std::string::npos) {
      Log::Info("renderer: " + gl + " draws on the CPU; using the software renderer instead");
      SDL_DestroyRenderer(r->m_impl->renderer);
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      r->m_impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (!r->m_impl->renderer)
    r->m_impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r->m_impl->renderer) {
    Log::Error(std::string("cannot create a renderer: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r->m_impl->renderer, SDL_BLENDMODE_BLEND);
  r->m_impl->direct = DirectSetting();
  // The software renderer draws into the window's own surface, which keeps its pixels from one
  // frame to the next; other drivers hand back a buffer of unknown content after each present.
  SDL_RendererInfo info{};
  r->m_impl->keepsPixels = SDL_GetRendererInfo(r->m_impl->renderer, &info) == 0 && info.name &&
                           std::string(info.name) == "software";
  r->m_impl->softwareTarget = r->m_impl->keepsPixels;
  return r;
}

void Renderer::Resize(int width, int height) {
  Impl& m = *m_impl;
  if (m.window) return;
  if (m.surface && m.surface->w == width && m.surface->h == height) return;
  // Textures belong to the old renderer; they are made again on demand.
  for (auto& [k, s] : m.sprites) Free(s.png);
  m.sprites.clear();
  m.rasters.Clear();
  for (auto& p : m.pending) delete static_cast<Impl::Pixels*>(m.jobs.Collect(p.job));
  m.pending.clear();
  for (auto& [k, t] : m.texts) Free(t);
  m.texts.clear();
  m.textBytes = 0;
  for (auto& v : m.videos) Free(v.tex);
  m.videos.clear();
  if (m.renderer) SDL_DestroyRenderer(m.renderer);
  if (m.surface) SDL_FreeSurface(m.surface);
  m.renderer = nullptr;
  m.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!m.surface) {
    Log::Error(std::string("cannot create the off-screen surface: ") + SDL_GetError());
    return;
  }
  m.wholeNext = true;
  m.lastOps.clear();
  m.renderer = SDL_CreateSoftwareRenderer(m.surface);
  if (!m.renderer) {
    Log::Error(std::string("cannot create the software renderer: ") + SDL_GetError());
    return;
  }
  SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
}

int Renderer::outputWidth() const {
  int w = 0, h = 0;
  if (m_impl->renderer) SDL_GetRendererOutputSize(m_impl->renderer, &w, &h);
  return w;
}
int Renderer::outputHeight() const {
  int w = 0, h = 0;
  if (m_impl->renderer) SDL_GetRendererOutputSize(m_impl->renderer, &w, &h);
  return h;
}

SDL_Renderer* Renderer::sdl() const { return m_impl->renderer; }

void Renderer::RenderFrame() {
  Impl& m = *m_impl;
  Runtime* rt = Runtime::Current();
  if (!m.renderer || !rt) return;
  const int total = m_stats.svgRasterisations, texts = m_stats.textRenders;
  m_stats = {};
  m_stats.svgRasterisations = total;
  m_stats.textRenders = texts;
  m.stats = &m_stats;
  m.events = m_events;
  ++m.frame;
  m.screenW = static_cast<float>(outputWidth());
  m.screenH = static_cast<float>(outputHeight());
  m.clip = {0, 0, static_cast<int>(m.screenW), static_cast<int>(m.screenH)};
  m.rasters.SetDefaultBudget(
      std::max(kMinRasterBudget, static_cast<size_t>(kBudgetScreens * m.screenW * m.screenH * 4)));
  m.rasters.BeginFrame();
  m.AdoptDue();
  if (static_cast<int>(m.screenW) != m.lastW || static_cast<int>(m.screenH) != m.lastH)
    m.wholeNext = true;
  m.lastW = static_cast<int>(m.screenW);
  m.lastH = static_cast<int>(m.screenH);
  m.ops.clear();
  m.opVerts.clear();
  m.opClip.reset();
  m.endView.reset();
  m.judging.reset();
  m.DrawWorld(*rt);
  if (!m.judging) {
    m.judgedFor.reset();
    m.hiddenAtEnd.clear();
  }
  m.DrawUI(*rt);
  m.DrawPopup();
  m.FindDamage();
  if (!m.damage.empty() && !m.keepsPixels) m.damage.assign(1, SDL_Rect{0, 0, m.lastW, m.lastH});
  m.FindTarget();
  m.Replay();
  m.changed = !m.damage.empty();
  m.wholeNext = false;
  for (const SDL_Rect& r : m.damage)
    m_stats.redrawnPixels += static_cast<int64_t>(r.w) * static_cast<int64_t>(r.h);
  m_stats.drawOps = static_cast<int>(m.ops.size());
  std::swap(m.ops, m.lastOps);
  m.Evict();
#if defined(__GLIBC__)
  // Large rasters freed mid-heap would otherwise stay resident; give them back once per frame.
  if (m.rasters.TakeFreed()) malloc_trim(0);
#else
  m.rasters.TakeFreed();
#endif
  m_stats.svgRasterBytes = m.rasters.Bytes();
  m_stats.textBytes = m.textBytes;
  m_stats.fontFaces = m.OpenFaces();
  m_stats.svgEvictions = m.rasters.Evictions();
  m_stats.svgRasters = m.rasters.Count();
}

void Renderer::SetRasterBudget(size_t bytes) { m_impl->rasters.SetBudget(bytes); }

void Renderer::Present() {
  Impl& m = *m_impl;
  if (!m.renderer || (!m.changed && !m.direct)) return;  // the screen shows this frame already
  const bool whole = m.damage.size() == 1 && m.damage[0].w >= m.lastW && m.damage[0].h >= m.lastH;
  if (m.window && m.keepsPixels && !m.direct && !whole) {
    // Only what changed goes to the display: the window's surface holds the rest.
    SDL_RenderFlush(m.renderer);
    SDL_UpdateWindowSurfaceRects(m.window, m.damage.data(), static_cast<int>(m.damage.size()));
  } else {
    SDL_RenderPresent(m.renderer);
  }
  m.changed = false;
}

void Renderer::Invalidate() { m_impl->wholeNext = true; }

PixelImage Renderer::ReadPixels() const {
  PixelImage img;
  const Impl& m = *m_impl;
  if (!m.renderer) return img;
  img.width = outputWidth();
  img.height = outputHeight();
  img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
  // The software renderer queues commands; reading flushes them first.
  if (SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                           img.width * 4) != 0) {
    Log::Warning(std::string("cannot read the frame: ") + SDL_GetError());
    return {};
  }
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the screen is opaque
  return img;
}

namespace {

// An SDL stream into memory, so the picture is encoded whole before anything touches the disk.
struct MemoryStream {
  std::string bytes;
  size_t pos = 0;
};

MemoryStream& StreamOf(SDL_RWops* rw) {
  return *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
}

SDL_RWops* OpenMemoryStream(MemoryStream& stream) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->hidden.unknown.data1 = &stream;
  rw->size = [](SDL_RWops* r) -> Sint64 { return static_cast<Sint64>(StreamOf(r).bytes.size()); };
  rw->seek = [](SDL_RWops* r, Sint64 offset, int whence) -> Sint64 {
    MemoryStream& m = StreamOf(r);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.pos)
                                                : static_cast<Sint64>(m.bytes.size());
    if (base + offset < 0) return -1;
    m.pos = static_cast<size_t>(base + offset);
    return static_cast<Sint64>(m.pos);
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* r, const void* data, size_t size, size_t num) -> size_t {
    MemoryStream& m = StreamOf(r);
    const size_t n = size * num;
    if (m.bytes.size() < m.pos + n) m.bytes.resize(m.pos + n);
    std::memcpy(m.bytes.data() + m.pos, data, n);
    m.pos += n;
    return num;
  };
  rw->close = [](SDL_RWops* r) -> int {
    SDL_FreeRW(r);
    return 0;
  };
  return rw;
}

}  // namespace

PixelImage Renderer::LoadPng(const std::string& file) {
  PixelImage img;
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) return img;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return img;
  img.width = rgba->w;
  img.height = rgba->h;
  img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(img.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                static_cast<size_t>(img.width) * 4);
  SDL_FreeSurface(rgba);
  return img;
}

bool Renderer::SavePng(const std::string& file) const {
  PixelImage img = ReadPixels();
  if (img.width <= 0) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                      img.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  MemoryStream png;
  SDL_RWops* rw = OpenMemoryStream(png);
  std::string error;
  bool ok = rw && IMG_SavePNG_RW(s, rw, 1) == 0;
  if (!ok) error = IMG_GetError();
  SDL_FreeSurface(s);
  // The encoder does not check what the disk does with its bytes; the atomic write does.
  ok = ok && AtomicFile::Write(file, png.bytes, error);
  if (!ok) Log::Warning("cannot write screenshot '" + file + "': " + error);
  return ok;
}

std::string Renderer::DefaultFontFile(bool bold) {
  std::string setting = pailtap::settings::Get("PAILTAP_FONT", pailtap::settings::kFont);
  if (!setting.empty()) return setting;
  return FontconfigMatch(bold ? "DejaVu Sans:bold" : "DejaVu Sans");
}

}  // namespace engine
