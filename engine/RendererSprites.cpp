// Sprite sources, their rasters and the making of them: on the spot, in bands, on the workers,
// as stand-ins made once something of them shows, and for the end of a glide.
#include "engine/RendererImpl.h"

namespace engine {

namespace {

// The length check comes first because `substr` would throw on a start past the end. The case is
// ignored, so "A.SVG" counts too, while a path shorter than four characters does not.
bool EndsWithSvg(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".svg";
}

// Where a copy of `texW` x `texH` texels onto `dst` lands once clipped to `clip`, the way SDL's
// own blitter clips (source edges rounded to the nearest texel), with the integer destination SDL
// would use. False when nothing is visible; `clipped` false when it lies inside the clip anyway.
bool ClipCopy(const SDL_FRect& dst, int texW, int texH, int flip, const SDL_Rect& clip,
              SDL_Rect& src, SDL_Rect& out, bool& clipped) {
  // Positions are truncated toward zero and sizes are at least 1, so a copy 0.4 pixels wide still
  // covers one.
  const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
  const int w = std::max(1, static_cast<int>(dst.w)), h = std::max(1, static_cast<int>(dst.h));
  const int vx0 = std::max(x0, clip.x), vy0 = std::max(y0, clip.y);
  const int vx1 = std::min(x0 + w, clip.x + clip.w), vy1 = std::min(y0 + h, clip.y + clip.h);
  if (vx1 <= vx0 || vy1 <= vy0) return false;
  clipped = vx0 != x0 || vy0 != y0 || vx1 != x0 + w || vy1 != y0 + h;
  // `src` and `out` are left untouched here, so the caller must have set `src` to the whole
  // picture beforehand.
  if (!clipped) return true;
  // With 100 texels drawn 200 wide from x = -20 and a clip from 0 to 100, the visible span starts
  // 20 pixels in and ends 120 in, which gives texels 10 to 60.
  double s0 = static_cast<double>(vx0 - x0) * texW / w,
         s1 = static_cast<double>(vx1 - x0) * texW / w;
  double t0 = static_cast<double>(vy0 - y0) * texH / h,
         t1 = static_cast<double>(vy1 - y0) * texH / h;
  // A mirrored copy shows the opposite end of the picture, so the span is measured from the far
  // edge: 10 to 60 of 100 becomes 40 to 90.
  if (flip & SDL_FLIP_HORIZONTAL) std::tie(s0, s1) = std::pair(texW - s1, texW - s0);
  if (flip & SDL_FLIP_VERTICAL) std::tie(t0, t1) = std::pair(texH - t1, texH - t0);
  // The clamps keep at least one texel inside the picture. With 4 texels stretched over 400 pixels
  // and 10 showing, the span 0 to 0.1 rounds to nothing and is widened to one texel.
  src.x = std::clamp(static_cast<int>(std::lround(s0)), 0, texW - 1);
  src.y = std::clamp(static_cast<int>(std::lround(t0)), 0, texH - 1);
  src.w = std::clamp(static_cast<int>(std::lround(s1)), src.x + 1, texW) - src.x;
  src.h = std::clamp(static_cast<int>(std::lround(t1)), src.y + 1, texH) - src.y;
  out = {vx0, vy0, vx1 - vx0, vy1 - vy0};
  return true;
}

}  // namespace

SpriteSource* Renderer::Impl::Source(const std::string& path) {
  auto [it, fresh] = sprites.try_emplace(path);
  SpriteSource& s = it->second;
  if (!fresh) return s.failed ? nullptr : &s;
  const std::string full = Resources::Path(path);
  s.svg = EndsWithSvg(path);
  if (s.svg) {
    std::ifstream in(full, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    s.bytes = ss.str();
    // The stream state catches a file that did not open; the size check catches one that opened
    // but held nothing.
    if (!in || s.bytes.empty()) {
      Log::Warning("sprite '" + path + "' cannot be read");
      s.failed = true;
      return nullptr;
    }
    // The size comes from the root element; only a header we cannot read costs a rasterisation.
    s.info = SvgInfo::Parse(s.bytes);
    if (s.info) {
      s.w = s.info->PixelWidth();
      s.h = s.info->PixelHeight();
    } else {
      // The RWops reads straight from `s.bytes` without copying, and the SVG loader does not close
      // it, hence the explicit close after the load.
      SDL_RWops* rw = SDL_RWFromConstMem(s.bytes.data(), static_cast<int>(s.bytes.size()));
      SDL_Surface* natural = IMG_LoadSVG_RW(rw);
      SDL_RWclose(rw);
      if (!natural) {
        Log::Warning("sprite '" + path + "' cannot be read: " + IMG_GetError());
        s.failed = true;
        return nullptr;
      }
      s.w = natural->w;
      s.h = natural->h;
      SDL_FreeSurface(natural);
      ++stats->svgRasterisations;
    }
    if (s.w <= 0 || s.h <= 0) {
      s.failed = true;
      return nullptr;
    }
  } else {
    SDL_Surface* img = IMG_Load(full.c_str());
    if (!img) {
      Log::Warning("sprite '" + path + "' cannot be read: " + IMG_GetError());
      s.failed = true;
      return nullptr;
    }
    s.w = img->w;
    s.h = img->h;
    s.png.tex = TextureFrom(img);
    s.png.w = img->w;
    s.png.h = img->h;
    SDL_FreeSurface(img);
    if (!s.png.tex) {
      s.failed = true;
      return nullptr;
    }
    SDL_SetTextureBlendMode(s.png.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s.png.tex, SDL_ScaleModeLinear);
    Tag(s.png.tex);
  }
  return &s;
}

const RasterCache::Raster* Renderer::Impl::SpriteTexture(SpriteSource& s, const std::string& path,
                                                         float pxW, float pxH,
                                                         const SvgRect& visible, const void* user) {
  if (!s.svg) {
    s.png.lastUsed = frame;
    // Bitmaps share this one slot, so the pointer returned for one is overwritten by the next
    // bitmap asked for.
    pngRaster = {};
    pngRaster.texture = s.png.tex;
    pngRaster.width = s.png.w;
    pngRaster.height = s.png.h;
    pngRaster.part = {0, 0, static_cast<float>(s.w), static_cast<float>(s.h)};
    return &pngRaster;
  }
  const int bucket = Bucket(std::max({pxW, pxH, 1.0f}));
  if (const RasterCache::Raster* r = rasters.Find(path, bucket, visible, user)) return r;
  // One a worker is making is waited for rather than made twice.
  if (const RasterCache::Raster* r = AdoptPending(path, bucket, visible, user)) return r;
  // Planning may cut a new document out of the SVG, so it waits until both lookups have missed.
  RasterPlan plan = PlanRaster(s, pxW, pxH, visible);
  if (std::optional<std::pair<int, int>> size = DeferredSize(s, plan))
    return rasters.Add(
        path, bucket, 0, [&]() { return StandIn(s, path, std::move(plan), *size); }, user);
  const RasterCache::Raster* made = rasters.Add(
      path, bucket, plan.expected, [&]() { return MakeRaster(s, plan); }, user);
  if (!made) {
    Log::Warning("sprite '" + path + "' cannot be rasterised");
    // Makes Source return null for this path from now on, so the rasterisation is not tried again
    // on later draws.
    s.failed = true;
  }
  return made;
}

// Decides what to rasterise and how large, without making anything. It moves between screen
// pixels, raster pixels and the picture's own units; `scale` leads from the last to raster pixels.
Renderer::Impl::RasterPlan Renderer::Impl::PlanRaster(const SpriteSource& s, float pxW, float pxH,
                                                      const SvgRect& visible) const {
  RasterPlan plan;
  const float want = std::max({pxW, pxH, 1.0f});
  plan.bucket = Bucket(want);
  // Rasterised at the size wanted now, so a sprite that keeps its size is copied pixel for
  // pixel (the renderer's fast path); others of the same bucket are scaled from it.
  const float nw = static_cast<float>(s.w), nh = static_cast<float>(s.h);
  // The longer side gets the wanted size: a 200 x 100 picture wanted at 399.6 rounds to 400, so
  // the scale is 2 and the full raster 400 x 200.
  const float scale = std::round(want) / std::max(nw, nh);
  const float fullW = std::ceil(nw * scale), fullH = std::ceil(nh * scale);
  // Cropping pays only once the full raster outgrows a set number of screens, and it needs a
  // document whose header was read and that can be cropped.
  const bool crop =
      fullW * fullH > kWholeRasterScreens * screenW * screenH && s.info && s.info->CanCrop();
  SvgRect part{0, 0, nw, nh};
  int boxW = 0, boxH = 0;
  std::string cropped;
  if (crop) {
    // The visible part grown by the margin, snapped to the grid in raster pixels.
    const float toRaster = scale * nw / std::max(pxW, 1.0f);  // screen pixels to raster pixels
    // The margin lets the view move a little before it leaves the raster and another has to be
    // made.
    const float margin = kCropMargin * std::max(screenW, screenH) * toRaster;
    // Edges snap outward, so the crop cannot lose anything visible, and views that differ slightly
    // tend to land on the same part.
    const auto snapDown = [](float v) { return std::floor(v / kCropGrid) * kCropGrid; };
    const auto snapUp = [](float v) { return std::ceil(v / kCropGrid) * kCropGrid; };
    const float x0 = std::max(0.0f, snapDown(visible.x * scale - margin));
    const float y0 = std::max(0.0f, snapDown(visible.y * scale - margin));
    const float x1 = std::min(fullW, snapUp((visible.x + visible.width) * scale + margin));
    const float y1 = std::min(fullH, snapUp((visible.y + visible.height) * scale + margin));
    boxW = std::max(1, static_cast<int>(x1 - x0));
    boxH = std::max(1, static_cast<int>(y1 - y0));
    // Worked back from the whole-pixel box rather than from the visible rectangle, so that the
    // part and the box describe the same area.
    part = {x0 / scale, y0 / scale, static_cast<float>(boxW) / scale,
            static_cast<float>(boxH) / scale};
    if (auto doc = s.info->Crop(s.bytes, part)) cropped = std::move(*doc);
  }
  // Reached both when no crop was wanted and when Crop failed. The box is a square the picture is
  // fitted into, so a 200 x 100 picture wanted at 400 gets a 400 x 400 box.
  if (cropped.empty()) {
    const int box = std::min(kMaxRaster, static_cast<int>(std::lround(want)));
    boxW = boxH = box;
    part = {0, 0, nw, nh};
  } else if (boxW > kMaxRaster || boxH > kMaxRaster) {
    // Far more than a screen is on show (a huge rotated picture): stretch a smaller raster.
    const float k = static_cast<float>(kMaxRaster) / static_cast<float>(std::max(boxW, boxH));
    // `part` stays as it was and both sides shrink by the same factor: a box twice the limit gets
    // k = 0.5 and half the pixels each way.
    boxW = std::max(1, static_cast<int>(static_cast<float>(boxW) * k));
    boxH = std::max(1, static_cast<int>(static_cast<float>(boxH) * k));
  }
  // For a whole picture the square box would overstate the size, so the smaller of box and full
  // size counts: 400 x 200 x 4 = 320000 bytes, not 640000. Realise also uses this figure to choose
  // between a worker and the calling thread.
  plan.expected = cropped.empty()
                      ? static_cast<size_t>(std::min(fullW, static_cast<float>(boxW))) *
                            static_cast<size_t>(std::min(fullH, static_cast<float>(boxH))) * 4
                      : static_cast<size_t>(boxW) * static_cast<size_t>(boxH) * 4;
  plan.part = part;
  plan.boxW = boxW;
  plan.boxH = boxH;
  plan.cropped = std::move(cropped);
  return plan;
}

// Draws a document into a surface and, in the same pass over the pixels, turns them into ARGB and
// notes which texels are solid or inked. It makes no texture; that is left to the callers.
std::unique_ptr<Renderer::Impl::Pixels> Renderer::Impl::Rasterise(const std::string& doc, int boxW,
                                                                  int boxH) {
  auto out = std::make_unique<Pixels>();
  SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
  SDL_Surface* img = IMG_LoadSizedSVG_RW(rw, boxW, boxH);
  SDL_RWclose(rw);
  out->img = img;
  // A surface in another format goes back unchanged, with null `userdata` and no rows noted.
  // Callers recognise it by that and convert it themselves.
  if (!img || img->format->format != SDL_PIXELFORMAT_ABGR8888) return out;
  out->solid.resize(static_cast<size_t>(img->h));
  // All pixels are ANDed into this, so its alpha byte stays 0xff only if each pixel is fully
  // opaque.
  uint32_t all = 0xff000000u;
  for (int y = 0; y < img->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(img->pixels) +
                                            static_cast<ptrdiff_t>(y) * img->pitch);
    for (int x = 0; x < img->w; ++x) {
      const uint32_t p = row[x];
      all &= p;
      // Swaps red and blue and leaves alpha and green in place: 0xff112233 becomes 0xff332211.
      row[x] = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
    }
    out->solid[static_cast<size_t>(y)] = Occlusion::LongestSolid(row, img->w);
    Occlusion::Inked(row, img->w, out->inked);
  }
  // The surface's format field still says ABGR although the pixels are now ARGB, so this mark is
  // what readers must go by. Both marks have to be non-zero, since zero stands for untouched
  // pixels.
  img->userdata = reinterpret_cast<void*>(  // NOLINT(performance-no-int-to-ptr)
      static_cast<uintptr_t>((all & 0xff000000u) == 0xff000000u ? kOpaqueMark : kArgbMark));
  return out;
}

// Turns a finished surface into a cache entry, with a texture holding the pixels or a 1 x 1
// texture that serves as the key to them in `held`.
std::optional<RasterCache::Raster> Renderer::Impl::RasterFromSurface(std::unique_ptr<Pixels> px,
                                                                     const RasterPlan& plan) {
  SDL_Surface* img = px ? px->img : nullptr;
  if (!img) return std::nullopt;
  RasterCache::Raster r;
  r.part = plan.part;
  const auto mark = reinterpret_cast<uintptr_t>(img->userdata);
  SDL_Texture* tex = nullptr;
  bool keep = false;
  if (mark && softwareTarget) {
    // The texels stay where they are, behind a stand-in.
    tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 1, 1);
    // If the texture could not be made, the surface stays with `px` instead of being filed under a
    // null key.
    keep = tex != nullptr;
  } else if (mark) {
    // The same pixels, read in the byte order Rasterise left them in.
    SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormatFrom(img->pixels, img->w, img->h, 32,
                                                           img->pitch, SDL_PIXELFORMAT_ARGB8888);
    if (argb) tex = TextureFrom(argb);
    // This surface only borrowed the pixels, so freeing it leaves `img` intact.
    SDL_FreeSurface(argb);
  } else {
    tex = TextureFrom(img);
  }
  // A cropped raster may come out a pixel larger than asked (rounding up); the extra
  // column or row lies outside `part` and is never sampled.
  r.width = plan.whole() ? img->w : std::min(img->w, plan.boxW);
  r.height = plan.whole() ? img->h : std::min(img->h, plan.boxH);
  // Counts the surface as it is in memory, including an extra row or column that `width` and
  // `height` leave out.
  r.bytes = static_cast<size_t>(img->w) * static_cast<size_t>(img->h) * 4;
  if (!tex) return std::nullopt;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  Tag(tex, mark == kOpaqueMark);
  // The entry records the texture's current tag, so this has to come after the call to Tag.
  if (mark && px->inked.rows() == img->h)
    solidTexels[tex] = {TagOf(tex), std::move(px->solid), std::move(px->inked)};
  if (keep) {
    // Ownership passes to `held`; clearing `px->img` leaves a single owner.
    held[tex] = {img, nullptr};
    px->img = nullptr;
  }
  r.texture = tex;
  ++stats->svgRasterisations;
  return r;
}

// Looks up a raster for a glide without making one on the spot. On a miss it can ask for one,
// unless a pending job already covers the view, and returns nothing for now. The result is a copy,
// not a pointer into the cache.
std::optional<RasterCache::Raster> Renderer::Impl::GlideRaster(SpriteSource& s,
                                                               const std::string& path, float pxW,
                                                               float pxH, const SvgRect& visible,
                                                               const void* user, bool mayAsk) {
  // The same bucket rule as in SpriteTexture, so each finds what the other had made.
  const int bucket = Bucket(std::max({pxW, pxH, 1.0f}));
  if (const RasterCache::Raster* r = rasters.Find(path, bucket, visible, user)) return *r;
  if (mayAsk && !PendingFor(path, bucket, visible))
    Ask(s, {path, PlanRaster(s, pxW, pxH, visible), 0, frame});
  return std::nullopt;
}

// The index holds only until `pending` changes; Adopt erases the entry, which shifts those after
// it.
std::optional<size_t> Renderer::Impl::PendingFor(const std::string& path, int bucket,
                                                 const SvgRect& visible) const {
  for (size_t i = 0; i < pending.size(); ++i)
    if (pending[i].path == path && pending[i].plan.bucket == bucket &&
        RasterCache::Covers(pending[i].plan.part, visible))
      return i;
  return std::nullopt;
}

// Takes a job off the list, collects its pixels and puts them into the cache. The texture is made
// here rather than in the job.
const RasterCache::Raster* Renderer::Impl::Adopt(size_t index, const void* user) {
  PendingRaster p = std::move(pending[index]);
  pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
  std::unique_ptr<Pixels> px(static_cast<Pixels*>(jobs.Collect(p.job)));
  return rasters.Add(
      p.path, p.plan.bucket, p.plan.expected,
      [&]() { return RasterFromSurface(std::move(px), p.plan); }, user);
}

// Gives the size a raster will have before it exists, or nothing if it must be made right away.
// Copies are planned with this size, so it has to match what the rasteriser makes later; Fill pads
// a raster that falls short.
std::optional<std::pair<int, int>> Renderer::Impl::DeferredSize(const SpriteSource& s,
                                                                const RasterPlan& plan) const {
  if (!softwareTarget || direct || !s.svg) return std::nullopt;
  if (!plan.whole()) return std::pair{plan.boxW, plan.boxH};
  // Written as "not greater than zero" so that NaN is refused as well.
  if (!s.info || !(s.info->width > 0) || !(s.info->height > 0)) return std::nullopt;
  const Fit fit = FitInBox(*s.info, plan.boxW);
  return std::pair{fit.w, fit.h};
}

// Makes a 1 x 1 texture to stand for the raster and files the plan under it in `deferred`, from
// where Realise and Fill pick it up.
std::optional<RasterCache::Raster> Renderer::Impl::StandIn(SpriteSource& s, const std::string& path,
                                                           RasterPlan plan,
                                                           std::pair<int, int> size) {
  SDL_Texture* tex =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 1, 1);
  if (!tex) return std::nullopt;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  Tag(tex);
  held[tex] = {};
  RasterCache::Raster r;
  r.texture = tex;
  r.part = plan.part;
  // The size promised for the real raster, not that of the 1 x 1 texture.
  r.width = size.first;
  r.height = size.second;
  deferred[tex] = {&s, path, std::move(plan), size.first, size.second};
  return r;
}

void Renderer::Impl::Realise(std::vector<SDL_Texture*>& wanted) {
  std::sort(wanted.begin(), wanted.end());
  // A texture listed twice would otherwise be rasterised twice. The sort is there because `unique`
  // removes only neighbouring duplicates.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<std::pair<SDL_Texture*, uint64_t>> onWorkers;
  // The large ones are handed out first, so the workers are busy while the small ones are made
  // here. Collecting comes last, and Fill runs on this thread for both kinds.
  for (SDL_Texture* t : wanted)
    if (auto it = deferred.find(t); it != deferred.end() && it->second.plan.expected >= kAheadBytes)
      onWorkers.emplace_back(t, jobs.Submit(RasteriseJob(*it->second.src, it->second.plan)));
  for (SDL_Texture* t : wanted)
    if (auto it = deferred.find(t); it != deferred.end() && it->second.plan.expected < kAheadBytes)
      Fill(t, std::unique_ptr<Pixels>(
                  static_cast<Pixels*>(RasteriseJob(*it->second.src, it->second.plan)())));
  for (auto [t, job] : onWorkers)
    Fill(t, std::unique_ptr<Pixels>(static_cast<Pixels*>(jobs.Collect(job))));
}

void Renderer::Impl::Fill(SDL_Texture* tex, std::unique_ptr<Pixels> px) {
  auto node = deferred.extract(tex);
  if (node.empty()) return;
  Deferred& d = node.mapped();
  SDL_Surface* img = px ? px->img : nullptr;
  const auto mark = img ? reinterpret_cast<uintptr_t>(img->userdata) : 0;
  bool solidKnown = img && mark && px->inked.rows() == img->h;
  if (img && !mark) {
    // Not in the rasteriser's usual format, so not turned into ours: convert it.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(img);
    // A failed conversion leaves null here, which ends in the warning below.
    px->img = img = argb;
  }
  // With 400 x 200 promised and 399 x 200 made, the surface is replaced by one of 400 x 200 whose
  // last column is transparent.
  if (img && (img->w < d.width || img->h < d.height)) {
    // Copies were planned with the texels promised; a raster that came out smaller gets them,
    // see-through beyond its own.
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(
        0, std::max(img->w, d.width), std::max(img->h, d.height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (whole) {
      SDL_FillRect(whole, nullptr, 0);
      // Copied row by row because the two surfaces may differ in pitch.
      for (int y = 0; y < img->h; ++y)
        std::memcpy(
            static_cast<uint8_t*>(whole->pixels) + static_cast<ptrdiff_t>(y) * whole->pitch,
            static_cast<const uint8_t*>(img->pixels) + static_cast<ptrdiff_t>(y) * img->pitch,
            static_cast<size_t>(img->w) * 4);
    }
    SDL_FreeSurface(img);
    px->img = img = whole;
    // The noted spans describe the smaller surface. Clearing this also keeps a padded raster from
    // being marked opaque.
    solidKnown = false;
  }
  if (!img) {
    Log::Warning("sprite '" + d.path + "' cannot be rasterised");
    d.src->failed = true;
    return;
  }
  HeldPixels& h = held[tex];
  h.img = img;
  h.opaque = mark == kOpaqueMark && solidKnown;
  px->img = nullptr;
  if (solidKnown) solidTexels[tex] = {TagOf(tex), std::move(px->solid), std::move(px->inked)};
  // The cache entry was added with 0 bytes, so its real weight is reported now.
  rasters.Settle(tex, static_cast<size_t>(img->w) * static_cast<size_t>(img->h) * 4);
  ++stats->svgRasterisations;
}

// Moves a copy within 0.75 pixels of its raster's size, in both directions, onto whole pixels at
// exactly that size, keeping its centre as near as rounding allows. With 100 texels, x = 10.2 and
// width 100.4 become x = 10 and width 100.
SDL_FRect Renderer::Impl::Snapped(const SDL_FRect& dst, int texW, int texH) {
  if (std::fabs(dst.w - static_cast<float>(texW)) < 0.75f &&
      std::fabs(dst.h - static_cast<float>(texH)) < 0.75f)
    return {std::round(dst.x + (dst.w - static_cast<float>(texW)) * 0.5f),
            std::round(dst.y + (dst.h - static_cast<float>(texH)) * 0.5f), static_cast<float>(texW),
            static_cast<float>(texH)};
  return dst;
}

SDL_Texture* Renderer::Impl::RasterTexture(int w, int h) {
  // Streaming on software targets, as TextureFrom makes them, so our blitter can read them.
  SDL_Texture* tex = SDL_CreateTexture(
      renderer, SDL_PIXELFORMAT_ARGB8888,
      softwareTarget ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  return tex;
}

// Chooses between one piece and bands. Small crops are drawn from the document already cut for the
// plan; bands cut their own from the source, which needs `s.info`.
std::optional<RasterCache::Raster> Renderer::Impl::MakeRaster(const SpriteSource& s,
                                                              const RasterPlan& plan) {
  if (plan.whole()) return RasteriseWhole(s, plan);
  const size_t bytes = static_cast<size_t>(plan.boxW) * static_cast<size_t>(plan.boxH) * 4;
  if (bytes <= kBandBytes || !s.info)
    return RasterFromSurface(Rasterise(plan.cropped, plan.boxW, plan.boxH), plan);
  return RasteriseBands(s, plan.part, plan.boxW, plan.boxH);
}

std::optional<RasterCache::Raster> Renderer::Impl::RasteriseWhole(const SpriteSource& s,
                                                                  const RasterPlan& plan) {
  const int box = plan.boxW;
  // Bands are cut with Crop, so a document that cannot be cropped is drawn in one piece whatever
  // its size.
  if (!s.info || !s.info->CanCrop()) return RasterFromSurface(Rasterise(s.bytes, box, box), plan);
  // The rasteriser's own arithmetic, so the bands add up to the surface it would have made.
  const Fit fit = FitInBox(*s.info, box);
  if (static_cast<size_t>(fit.w) * static_cast<size_t>(fit.h) * 4 <= kBandBytes)
    return RasterFromSurface(Rasterise(s.bytes, box, box), plan);
  // The area is the fitted size divided by the scale, so one raster pixel is exactly 1/scale
  // units; the picture's own size could differ by the rounding.
  std::optional<RasterCache::Raster> r = RasteriseBands(
      s, {0, 0, static_cast<float>(fit.w) / fit.scale, static_cast<float>(fit.h) / fit.scale},
      fit.w, fit.h);
  // Back to the area from the plan, as a raster made in one piece would carry.
  if (r) r->part = plan.part;
  return r;
}

// Rasterises an area strip by strip into one texture, so no surface of the full size is needed.
// `s.info` must be set, which both callers check.
std::optional<RasterCache::Raster> Renderer::Impl::RasteriseBands(const SpriteSource& s,
                                                                  const SvgRect& part, int w,
                                                                  int h) {
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  // The minimum wins for very wide rasters, so a band may then exceed kBandBytes.
  const int bandRows = static_cast<int>(std::max<size_t>(kMinBandRows, kBandBytes / rowBytes));
  SDL_Texture* tex = RasterTexture(w, h);
  if (!tex) return std::nullopt;
  bool opaque = true;
  std::vector<Occlusion::Span> solid(static_cast<size_t>(h));
  Occlusion::Runs inked;
  // Document units per raster row: 100 units over 200 rows give 0.5, so a band starting at row 64
  // begins 32 units down.
  const float perRow = part.height / static_cast<float>(h);
  for (int y = 0; y < h; y += bandRows) {
    const int rows = std::min(bandRows, h - y);
    const SvgRect band{part.x, part.y + static_cast<float>(y) * perRow, part.width,
                       static_cast<float>(rows) * perRow};
    const std::optional<std::string> doc = s.info->Crop(s.bytes, band);
    std::unique_ptr<Pixels> px = doc ? Rasterise(*doc, w, rows) : nullptr;
    SDL_Surface* img = px ? px->img : nullptr;
    if (img && !img->userdata) {
      // Not in the rasteriser's usual format, so not turned into ours: convert it.
      px->img = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(img);
      img = px->img;
      // Converted pixels were not examined, so the raster as a whole can no longer be called
      // opaque.
      opaque = false;
    } else if (img) {
      opaque = opaque && reinterpret_cast<uintptr_t>(img->userdata) == kOpaqueMark;
    }
    if (!img) {
      // One lost band spoils the raster. The texture is not yet tagged or listed in `solidTexels`,
      // so destroying it is all the undoing needed.
      SDL_DestroyTexture(tex);
      return std::nullopt;
    }
    // A band may come out a pixel larger than asked (rounding up); that pixel is not the
    // raster's.
    const SDL_Rect at{0, y, std::min(img->w, w), std::min(img->h, rows)};
    SDL_UpdateTexture(tex, &at, img->pixels, img->pitch);
    // Rows of unknown texels count as inked from edge to edge.
    const auto cut = [&](Occlusion::Span s) {
      return Occlusion::Span{std::min(s.from, w), std::min(s.to, w)};
    };
    for (int k = 0; k < at.h; ++k) {
      const bool known = k < px->inked.rows();
      // An unknown row gets an empty solid span, the cautious counterpart to counting it as inked
      // throughout.
      solid[static_cast<size_t>(y) + static_cast<size_t>(k)] =
          known ? cut(px->solid[static_cast<size_t>(k)]) : Occlusion::Span{};
      if (known)
        for (const Occlusion::Span* s = px->inked.begin(k); s != px->inked.end(k); ++s)
          if (!cut(*s).empty()) inked.spans.push_back(cut(*s));
      if (!known) inked.spans.push_back({0, w});
      // Closes the row even if nothing was inked, so that row numbers in `inked` keep step with
      // the raster.
      inked.EndRow();
    }
  }
  Tag(tex, opaque);
  solidTexels[tex] = {TagOf(tex), std::move(solid), std::move(inked)};
  // Counted once for the raster, however many bands it took.
  ++stats->svgRasterisations;
  RasterCache::Raster r;
  r.texture = tex;
  r.part = part;
  r.width = w;
  r.height = h;
  r.bytes = rowBytes * static_cast<size_t>(h);
  return r;
}

// Emits at most one copy. Turned sprites go out whole with a floating-point destination; upright
// ones are snapped and clipped first.
void Renderer::Impl::DrawTexture(SDL_Texture* tex, const SDL_FRect& dst, Color tint, double angle,
                                 SDL_FPoint centre, int flip, int texW, int texH) {
  const SDL_Color mod = ToSdl(tint);
  if (std::fabs(angle) >= 0.01) {
    // Turned copies are clipped conservatively: their raster already covers only what shows.
    const SDL_Rect all{0, 0, texW, texH};
    Op op = CopyOp(tex, mod, all, flip);
    op.ex = true;
    op.dstF = dst;
    op.angle = angle;
    op.centre = centre;
    Emit(op);
    return;
  }
  const SDL_FRect at = Snapped(dst, texW, texH);
  // Clipping here keeps SDL's software renderer from scaling the whole picture into a temporary
  // surface as large as the destination whenever a sprite sticks out past the screen.
  SDL_Rect src{0, 0, texW, texH}, out{};
  bool clipped = false;
  // Nothing visible, so no operation is emitted.
  if (!ClipCopy(at, texW, texH, flip, clip, src, out, clipped)) return;
  Op op = CopyOp(tex, mod, src, flip);
  // ClipCopy has already mirrored the source edges, but the texels within them still have to be
  // flipped when drawn.
  op.ex = flip != SDL_FLIP_NONE;
  if (!clipped) {
    op.dstF = at;
  } else {
    // The source was cut to fit this whole-pixel rectangle, so the two must be used together.
    op.intDst = true;
    op.dstI = out;
  }
  Emit(op);
}

}  // namespace engine
