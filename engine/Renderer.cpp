// SDL_Renderer drawing of one frame.
//
// [SECTION] Index
//  - State: everything the renderer keeps, gathered in Renderer::Impl's first lines
//  - Sprites: sprite sources (SVG documents, PNG textures) and SVG rasters per size bucket, kept
//    by the raster cache (engine/RasterCache.h: budget, who drew what, eviction); a close-up
//    rasterises only the part on screen; copies are clipped to the viewport by hand, so the
//    software renderer never scales a whole oversized picture into a temporary surface; a camera
//    gliding to a framing it announces has its rasters made once for that end, on a worker thread
//    (engine/RasterJobs.h), and scaled on the way
//  - Text: fonts, text textures under a byte budget
//  - Shapes: filled rectangles, rounded ones as coverage masks, lines as triangle strips
//  - World: cameras by depth, clears, sprites / lines / texts sorted by order, video pictures
//  - UI: canvases in draw order (images, sliders, texts, input fields), then the popup overlay
//
// Coordinates: the engine speaks pixels with the origin at the bottom-left, SDL at the top-left;
// every conversion goes through Impl::FlipY so there is exactly one place where that happens.
#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "BuildSettings.h"
#include "engine/AtomicFile.h"
#include "engine/Blit.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Occlusion.h"
#include "engine/Popup.h"
#include "engine/RasterCache.h"
#include "engine/RasterJobs.h"
#include "engine/Rendering.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/SvgInfo.h"
#include "engine/UI.h"
#include "engine/UILayout.h"
#include "engine/UiEventPass.h"
#include "engine/Video.h"

namespace engine {

std::array<uint8_t, 4> PixelImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxRaster = 4096;  // largest SVG raster side; bigger sprites are stretched
// A raster of more than this many screens is cut to the part on screen plus a margin on each side
// (a fraction of the screen's longer side), so panning a little reuses it. Every full-screen
// layer of a close-up costs its crop, so the margin is what the budget pays per layer.
constexpr float kWholeRasterScreens = 2.0f;
constexpr float kCropMargin = 0.125f;
constexpr int kCropGrid = 16;  // crop edges snap to this many raster pixels
// A raster of more bytes than this is made band by band, each band of about this size.
constexpr size_t kBandBytes = size_t{1} << 20;
constexpr size_t kMinBandRows = 16;
constexpr int kMaxFontPixels = 400;  // larger text is drawn scaled up from this size
constexpr int64_t kEvictAfterFrames = 180;
constexpr int64_t kLeftBehindFrames = 10;  // while a camera glides
// Unless set, the rasters may hold this many screenfuls of pixels of the output: a close-up of the
// farm draws about 3.9 (the hills and the cow each a screen and their margins, the buckets,
// udders and buttons; the sky under them is never made) at any output size, since its pictures
// are cropped to the screen; a budget close to what it drew before that (5.3) made the small
// screen re-rasterise every stroke. A budget in screens keeps
// large displays from re-rasterising every frame; a frame that needs more still keeps all it
// draws and frees the rest (RasterCache::MakeRoom).
constexpr float kBudgetScreens = 6.5f;
constexpr size_t kMinRasterBudget = size_t{4} << 20;
// Text textures beyond this many bytes go early, least recently drawn first: a text in the world
// is rendered anew at every size a gliding camera passes through.
constexpr size_t kTextBudget = size_t{1} << 20;
// More separate changed areas than this, or more than this share of the screen, and the whole
// frame is drawn: past that, finding what each area needs costs more than it saves.
constexpr size_t kMaxDamageRects = 24;
constexpr double kWholeRedrawShare = 0.6;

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

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

bool EndsWithSvg(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".svg";
}

std::string FontconfigMatch(const char* pattern) {
  std::string file;
  if (!FcInit()) return file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return file;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f)
      file = reinterpret_cast<const char*>(f);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

struct Texture {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  int64_t lastUsed = 0;
  size_t bytes = 0;  // texels held, for the text budget
};

void Free(Texture& t) {
  if (t.tex) SDL_DestroyTexture(t.tex);
  t.tex = nullptr;
}

struct SpriteSource {
  bool failed = false, svg = false;
  int w = 0, h = 0;             // natural size (SVG user units or PNG pixels)
  std::string bytes;            // SVG document, kept for re-rasterising
  std::optional<SvgInfo> info;  // its root element, when the header could be read
  Texture png;                  // PNG at its own size
};

// Where a copy of `texW` x `texH` texels onto `dst` lands once clipped to `clip`, the way SDL's
// own blitter clips (source edges rounded to the nearest texel), with the integer destination SDL
// would use. False when nothing is visible; `clipped` false when it lies inside the clip anyway.
bool ClipCopy(const SDL_FRect& dst, int texW, int texH, int flip, const SDL_Rect& clip,
              SDL_Rect& src, SDL_Rect& out, bool& clipped) {
  const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
  const int w = std::max(1, static_cast<int>(dst.w)), h = std::max(1, static_cast<int>(dst.h));
  const int vx0 = std::max(x0, clip.x), vy0 = std::max(y0, clip.y);
  const int vx1 = std::min(x0 + w, clip.x + clip.w), vy1 = std::min(y0 + h, clip.y + clip.h);
  if (vx1 <= vx0 || vy1 <= vy0) return false;
  clipped = vx0 != x0 || vy0 != y0 || vx1 != x0 + w || vy1 != y0 + h;
  if (!clipped) return true;
  double s0 = static_cast<double>(vx0 - x0) * texW / w,
         s1 = static_cast<double>(vx1 - x0) * texW / w;
  double t0 = static_cast<double>(vy0 - y0) * texH / h,
         t1 = static_cast<double>(vy1 - y0) * texH / h;
  if (flip & SDL_FLIP_HORIZONTAL) std::tie(s0, s1) = std::pair(texW - s1, texW - s0);
  if (flip & SDL_FLIP_VERTICAL) std::tie(t0, t1) = std::pair(texH - t1, texH - t0);
  src.x = std::clamp(static_cast<int>(std::lround(s0)), 0, texW - 1);
  src.y = std::clamp(static_cast<int>(std::lround(t0)), 0, texH - 1);
  src.w = std::clamp(static_cast<int>(std::lround(s1)), src.x + 1, texW) - src.x;
  src.h = std::clamp(static_cast<int>(std::lround(t1)), src.y + 1, texH) - src.y;
  out = {vx0, vy0, vx1 - vx0, vy1 - vy0};
  return true;
}

// One thing to draw in world space, sorted by order then by creation.
struct WorldItem {
  int order = 0;
  size_t sequence = 0;
  const Component* component = nullptr;
};

SDL_FRect ToSdlRect(const Rect& r, float screenH) {
  return {r.x, screenH - (r.y + r.height), r.width, r.height};
}

}  // namespace

struct Renderer::Impl {
  // --- [SECTION] State -----------------------------------------------------------------------
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // off-screen target, or null for a window
  SDL_Window* window = nullptr;
  bool ttfStarted = false;
  int64_t frame = 0;
  RenderStats* stats = nullptr;
  const UiEventPass* events = nullptr;
  float screenH = 0, screenW = 0;

  std::unordered_map<std::string, SpriteSource> sprites;
  // Where a raster texture's texels are at full alpha (per texture row, its longest such run) and
  // where they are not wholly see-through (from the first such texel to the last). Kept with the
  // tag the texture had when they were found, so changed pixels never use them.
  struct SolidTexels {
    uint64_t tag = 0;
    std::vector<Occlusion::Span> rows;
    Occlusion::Runs inked;
  };
  std::unordered_map<const SDL_Texture*, SolidTexels> solidTexels;
  // Rasters whose texels stay in the surface they were rasterised into, behind a one-texel
  // stand-in texture that gives them a name, a tag and the copy settings: on software targets our
  // blitter reads them there, so taking a finished raster in costs no copy (a glide's end rasters
  // are whole screenfuls; making a texture of each and copying it in cost a frame 15-20 ms). SDL
  // gets a real texture only if it must draw one (a target our blitter cannot reach), made then.
  struct HeldPixels {
    SDL_Surface* img = nullptr;   // texels in the target's byte order; none yet: see `deferred`
    SDL_Texture* real = nullptr;  // made on first need
    bool opaque = false;          // every texel at full alpha (known once `img` is made)
  };
  std::unordered_map<const SDL_Texture*, HeldPixels> held;
  void Release(SDL_Texture* t) {
    solidTexels.erase(t);
    deferred.erase(t);
    if (auto it = held.find(t); it != held.end()) {
      if (it->second.real) SDL_DestroyTexture(it->second.real);
      SDL_FreeSurface(it->second.img);
      held.erase(it);
    }
    SDL_DestroyTexture(t);
  }
  RasterCache rasters{[this](RasterCache::Handle t) {
    if (t) Release(static_cast<SDL_Texture*>(t));
  }};
  SDL_Rect clip{0, 0, 0, 0};  // the viewport being drawn, SDL pixels
  struct FontFace {
    TTF_Font* font = nullptr;  // null: the file could not be opened at that size
    uint64_t lastUse = 0;
  };
  std::map<std::string, FontFace> fonts;
  std::unordered_map<std::string, Texture> texts;
  struct VideoTex {
    Ref<VideoPlayer> player;
    Texture tex;
    int64_t shownFrame = -1;
  };
  std::vector<VideoTex> videos;
  std::string defaultFont[2];
  bool defaultFontLooked = false;
  std::vector<SDL_Vertex> verts;  // scratch for geometry
  RasterCache::Raster pngRaster;  // the view of a PNG that SpriteTexture hands out
  static constexpr size_t kMaxOpenFonts = 8;
  uint64_t fontClock = 0;  // ticks at each font use, for closing the least recently used
  size_t textBytes = 0;    // held by all text textures
  // Pixels covered, then the shape's offset in them, size and radius in eighths of a pixel.
  using RoundedKey = std::tuple<int, int, int, int, int, int, int>;
  std::map<RoundedKey, Texture> roundedMasks;  // coverage masks of rounded rectangles
  static constexpr size_t kMaxRoundedMasks = 32;

  ~Impl() {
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

  float FlipY(float y) const { return screenH - y; }

  // --- [SECTION] Frame ops -------------------------------------------------------------------
  // A frame is first written down as the drawing operations it takes, each with the pixels it may
  // touch and a key of everything that decides those pixels. Put beside the last frame's list,
  // the operations found in only one of the two mark what changed on screen; only those areas
  // are drawn again, every operation that reaches into them replayed clipped to them, and a frame
  // in which nothing changed draws nothing. The target keeps the last frame's pixels between
  // frames (the off-screen surface, a software window's surface); elsewhere every frame is drawn
  // whole, and only the unchanged frame is skipped.
  struct Op {
    enum Kind : uint8_t { Fill, Copy, Geometry } kind = Fill;
    bool opaque = false;  // a fill that replaces what is under it
    bool ex = false;      // copied with a turn or a flip
    bool intDst = false;  // `dstI` rather than `dstF` is where it lands
    SDL_Color color{};    // fill colour, or the copy's tint
    SDL_FRect dstF{};     // fill rectangle or copy destination
    SDL_Rect dstI{};      // copy destination in whole pixels
    SDL_Rect src{};       // texels copied
    SDL_Texture* tex = nullptr;
    double angle = 0;
    SDL_FPoint centre{};
    int flip = 0;
    size_t first = 0, count = 0;  // vertices in `opVerts`
    bool hasClip = false;
    SDL_Rect clip{};
    SDL_Rect bounds{};  // screen pixels it may touch
    uint64_t key = 0;
    const void* owner = nullptr;  // the sprite it draws, if any
  };
  std::vector<Op> ops, lastOps;
  const void* emitting = nullptr;  // the sprite whose operations are being written down
  std::vector<SDL_Vertex> opVerts;
  std::optional<SDL_Rect> opClip;  // the camera viewport being recorded, if any
  uint64_t textureTags = 0;
  bool keepsPixels = false;  // the target still holds the last frame when the next one begins
  bool direct = false;       // every frame drawn whole, as before any of this
  bool wholeNext = true;     // the target's pixels cannot be trusted: draw everything
  bool changed = true;       // the last frame differs from the one before
  int lastW = 0, lastH = 0;  // the size the target's pixels were drawn at
  std::vector<SDL_Rect> damage;
  // Copies are made by our own blitter straight into the target's pixels where both the target
  // and the texture's pixels can be reached (software drawing): SDL's software renderer makes,
  // clears and frees a temporary surface for every scaled copy. Elsewhere SDL copies.
  bool softwareTarget = false;  // textures are made so their pixels can be read back
  Blit::Target target;          // this frame's target pixels; none: SDL draws every copy
  bool sdlQueued = false;       // SDL may hold drawing not yet in the target's pixels

  // Every texture's pixels get a tag of their own, so a key can tell new pixels at an old address.
  // Its lowest bit says that every texel is opaque, so a copy at full alpha needs no blending.
  void Tag(SDL_Texture* t, bool opaque = false) {
    // SDL keeps one pointer of user data per texture; the tag is a number stored in it.
    SDL_SetTextureUserData(t, reinterpret_cast<void*>(  // NOLINT(performance-no-int-to-ptr)
                                  static_cast<uintptr_t>(++textureTags << 1 | (opaque ? 1 : 0))));
  }
  static uint64_t TagOf(SDL_Texture* t) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(t)));
  }

  static Op CopyOp(SDL_Texture* tex, SDL_Color mod, const SDL_Rect& src, int flip) {
    Op op;
    op.kind = Op::Copy;
    op.tex = tex;
    op.color = mod;
    op.src = src;
    op.flip = flip;
    return op;
  }

  static void Mix(uint64_t& h, uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
  static void MixF(uint64_t& h, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Mix(h, bits);
  }
  static void MixRect(uint64_t& h, const SDL_Rect& r) {
    Mix(h, static_cast<uint32_t>(r.x));
    Mix(h, static_cast<uint32_t>(r.y));
    Mix(h, static_cast<uint32_t>(r.w));
    Mix(h, static_cast<uint32_t>(r.h));
  }
  static void MixFRect(uint64_t& h, const SDL_FRect& r) {
    MixF(h, r.x), MixF(h, r.y), MixF(h, r.w), MixF(h, r.h);
  }
  static uint32_t Pack(SDL_Color c) {
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.a) << 24;
  }
  static SDL_Rect Outward(float x0, float y0, float x1, float y1) {
    // A pixel of slack each way: the blitters round edges either way.
    const int ix0 = static_cast<int>(std::floor(x0)) - 1,
              iy0 = static_cast<int>(std::floor(y0)) - 1;
    const int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
  }

  void Emit(Op op) {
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
              x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
              y1 = std::max(y1, y);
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

  // The areas that differ between the last frame's operations and this one's, merged; one
  // rectangle of the whole screen when most of it changed.
  void FindDamage() {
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

  // A texture of the surface's pixels. For software drawing it holds them in the target's byte
  // order and is made streaming, the one kind whose pixels SDL lets us read (in place, there).
  SDL_Texture* TextureFrom(SDL_Surface* s) {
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

  // The target's pixels for this frame, when our blitter may draw into them.
  void FindTarget() {
    target = {};
    SDL_Surface* t = surface;
    if (!t && window && keepsPixels) t = SDL_GetWindowSurface(window);
    if (!t || !softwareTarget || SDL_MUSTLOCK(t)) return;
    const Uint32 f = t->format->format;
    // The window's own surface may carry no alpha; its colour bytes sit where ours do.
    if (f != SDL_PIXELFORMAT_ARGB8888 && f != SDL_PIXELFORMAT_RGB888) return;
    target = {t->pixels, t->w, t->h, t->pitch};
  }

  // How our blitter would draw a copy, turned or not; false leaves it to SDL (pixels out of
  // reach). SDL's software renderer turns a copy by scaling the whole texture into a temporary
  // surface, turning that into another and blending the result: a few milliseconds a frame for a
  // hand that wiggles.
  bool AsBlit(const Op& op, Blit::Copy& c, int& texW, int& texH,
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

  // A copy drawn by our blitter into each of `cuts`; false when its pixels cannot be reached.
  bool DirectCopy(const Op& op, const Blit::Copy& c, const std::optional<Blit::Turn>& turn,
                  int texW, int texH, const Blit::Rect* cuts, size_t count) {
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

  // What is known of a texture's texels while they are still those it was found in.
  const SolidTexels* SolidOf(SDL_Texture* tex, int texH) const {
    auto it = solidTexels.find(tex);
    if (it == solidTexels.end() || it->second.tag != TagOf(tex) ||
        it->second.rows.size() != static_cast<size_t>(texH) || it->second.inked.rows() != texH)
      return nullptr;
    return &it->second;
  }

  // One operation as a damaged area draws it: where, and by whom.
  struct Planned {
    size_t op = 0;
    SDL_Rect cut{};               // the damaged area within the op's viewport
    size_t first = 0, count = 0;  // its parts in `pieces` that nothing later hides
    bool blit = false;            // drawn by our blitter, as `copy` and `turn` say
    bool lazy = false;            // a stand-in's copy, its pixels made before it is drawn
    Blit::Copy copy;
    std::optional<Blit::Turn> turn;
    int texW = 0, texH = 0;
  };
  std::vector<Planned> planned;
  std::vector<Blit::Rect> pieces;
  std::vector<size_t> areaEnds;  // where each damaged area's operations end in `planned`
  Occlusion::Runs reach;
  Occlusion hidden;

  // Draws the operations that reach into the damaged areas, clipped to them. Where our blitter
  // draws, each area is first gone through from the last operation to the first, gathering what
  // they paint solid; whatever an earlier operation would draw under that is left out.
  void Replay() {
    if (target.pixels && !direct)
      ReplayCulled();
    else
      ReplayAll();
    NoteHiddenAtEnd();
    SDL_RenderSetClipRect(renderer, nullptr);
    if (sdlQueued && target.pixels) SDL_RenderFlush(renderer);
    sdlQueued = false;
  }

  // Every operation that reaches into a damaged area drawn there.
  void ReplayAll() {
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

  // Every damaged area is first planned, then drawn: the stand-ins some area shows are made in
  // between, all at once.
  void ReplayCulled() {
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

  // Rasters that whole frames of a glide showed nothing of, and for how many frames in a row. One
  // left wholly hidden that long (the farm's sky behind the hills while the camera closes in)
  // gives its pixels back: its sprite finds a stand-in again, made anew should it show. Only while
  // a camera glides, a still scene magnified: what a panel hides for a while comes back with it.
  std::unordered_map<const SDL_Texture*, int> hiddenFor;
  static constexpr int kHiddenFrames = 20;

  void NoteHiddenRasters() {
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

  // --- What a glide will show at its end. While a camera glides inward, the part of the world
  // its end framing shows is on screen already: a sprite whose every piece there is hidden under
  // others (the sky under the close-up's hills and cow) will be hidden at the end as well, since
  // the glide only magnifies a still scene; its raster for the end is not asked for. Judged anew
  // each frame from what the frame drew; should it show after all, it is made when it does.
  std::optional<SDL_Rect> endView;              // this frame's, SDL pixels
  std::optional<Camera::Framing> judgedFor;     // the end framing `hiddenAtEnd` was judged for
  std::unordered_set<const void*> hiddenAtEnd;  // sprites wholly hidden within `endView`

  // Where what a gliding camera shows at its end lies on screen now; none when it is not wholly
  // on screen (a glide outward) or cannot be worked out.
  std::optional<SDL_Rect> EndOnScreen(const Camera& cam) const {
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

  // After a frame is drawn: which sprites show nothing within the end view, planned on their own
  // (bands of rows from the view's edge, so nothing outside it counts).
  void NoteHiddenAtEnd() {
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
  std::optional<Camera::Framing> judging;  // the end framing of this frame's gliding camera

  // Whether a gliding sprite's end raster is asked for now: not while it was last judged hidden
  // there (a frame whose end view reaches off screen keeps the verdict of the last that did not),
  // nor before the first verdict that this frame will give; unjudged, it is.
  bool MayAskForEnd(const Sprite& sr) const {
    if (judgedFor && judging && SameFraming(*judgedFor, *judging))
      return !hiddenAtEnd.contains(&sr);
    return !endView;
  }
  static bool SameFraming(const Camera::Framing& a, const Camera::Framing& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z && a.halfHeight == b.halfHeight;
  }

  void PlanAreas() {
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

  void PlanArea(const SDL_Rect& area) {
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

  void DrawPlanned(const Planned& p) {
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

  // Whether a raster kept where it was made has no texel short of full alpha.
  bool Opaque(SDL_Texture* tex) const {
    auto it = held.find(tex);
    return it != held.end() && it->second.opaque;
  }

  // The texture SDL draws for `tex`: itself, or the real one behind a stand-in (made now).
  SDL_Texture* Drawable(SDL_Texture* tex) {
    if (deferred.contains(tex)) Realise(tex);
    auto it = held.find(tex);
    if (it == held.end()) return tex;
    HeldPixels& h = it->second;
    if (!h.img) return nullptr;
    if (!h.real) {
      SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormatFrom(
          h.img->pixels, h.img->w, h.img->h, 32, h.img->pitch, SDL_PIXELFORMAT_ARGB8888);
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

  void Run(const Op& op) {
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

  // --- [SECTION] Sprites ---------------------------------------------------------------------
  SpriteSource* Source(const std::string& path) {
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

  // How a picture is rasterised for one size on screen and the part of it that shows.
  struct RasterPlan {
    int bucket = 0;
    SvgRect part;
    int boxW = 0, boxH = 0;  // pixels asked of the rasteriser
    std::string cropped;     // the document cut to `part`; empty: the whole document
    size_t expected = 0;     // bytes the raster will hold
    bool whole() const { return cropped.empty(); }
  };

  // The raster to draw a sprite at `pxW` x `pxH` on screen, of which the part `visible`
  // (natural pixels) shows. SVGs are rasterised at the next size bucket up (steps of 12.5 %), so a
  // gliding camera re-rasterises now and then, not every frame. A raster much larger than the
  // screen covers only the visible part and a margin: a close-up of a big picture costs about a
  // screenful of pixels, not the whole magnified drawing.
  const RasterCache::Raster* SpriteTexture(SpriteSource& s, const std::string& path, float pxW,
                                           float pxH, const SvgRect& visible, const void* user) {
    if (!s.svg) {
      s.png.lastUsed = frame;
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
    RasterPlan plan = PlanRaster(s, pxW, pxH, visible);
    if (std::optional<std::pair<int, int>> size = DeferredSize(s, plan))
      return rasters.Add(
          path, bucket, 0, [&]() { return StandIn(s, path, std::move(plan), *size); }, user);
    const RasterCache::Raster* made = rasters.Add(
        path, bucket, plan.expected, [&]() { return MakeRaster(s, plan); }, user);
    if (!made) {
      Log::Warning("sprite '" + path + "' cannot be rasterised");
      s.failed = true;
    }
    return made;
  }

  RasterPlan PlanRaster(const SpriteSource& s, float pxW, float pxH, const SvgRect& visible) const {
    RasterPlan plan;
    const float want = std::max({pxW, pxH, 1.0f});
    plan.bucket = Bucket(want);
    // Rasterised at the size wanted now, so a sprite that keeps its size is copied pixel for
    // pixel (the renderer's fast path); others of the same bucket are scaled from it.
    const float nw = static_cast<float>(s.w), nh = static_cast<float>(s.h);
    const float scale = std::round(want) / std::max(nw, nh);
    const float fullW = std::ceil(nw * scale), fullH = std::ceil(nh * scale);
    const bool crop =
        fullW * fullH > kWholeRasterScreens * screenW * screenH && s.info && s.info->CanCrop();
    SvgRect part{0, 0, nw, nh};
    int boxW = 0, boxH = 0;
    std::string cropped;
    if (crop) {
      // The visible part grown by the margin, snapped to the grid in raster pixels.
      const float toRaster = scale * nw / std::max(pxW, 1.0f);  // screen pixels to raster pixels
      const float margin = kCropMargin * std::max(screenW, screenH) * toRaster;
      const auto snapDown = [](float v) { return std::floor(v / kCropGrid) * kCropGrid; };
      const auto snapUp = [](float v) { return std::ceil(v / kCropGrid) * kCropGrid; };
      const float x0 = std::max(0.0f, snapDown(visible.x * scale - margin));
      const float y0 = std::max(0.0f, snapDown(visible.y * scale - margin));
      const float x1 = std::min(fullW, snapUp((visible.x + visible.width) * scale + margin));
      const float y1 = std::min(fullH, snapUp((visible.y + visible.height) * scale + margin));
      boxW = std::max(1, static_cast<int>(x1 - x0));
      boxH = std::max(1, static_cast<int>(y1 - y0));
      part = {x0 / scale, y0 / scale, static_cast<float>(boxW) / scale,
              static_cast<float>(boxH) / scale};
      if (auto doc = s.info->Crop(s.bytes, part)) cropped = std::move(*doc);
    }
    if (cropped.empty()) {
      const int box = std::min(kMaxRaster, static_cast<int>(std::lround(want)));
      boxW = boxH = box;
      part = {0, 0, nw, nh};
    } else if (boxW > kMaxRaster || boxH > kMaxRaster) {
      // Far more than a screen is on show (a huge rotated picture): stretch a smaller raster.
      const float k = static_cast<float>(kMaxRaster) / static_cast<float>(std::max(boxW, boxH));
      boxW = std::max(1, static_cast<int>(static_cast<float>(boxW) * k));
      boxH = std::max(1, static_cast<int>(static_cast<float>(boxH) * k));
    }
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

  // Pixels of a document at a size; touches nothing but its arguments, so the worker runs it.
  // They are turned into the target's own byte order here, where the blitters copy and blend
  // fastest, and a raster without a single translucent pixel is marked (userdata) to be copied
  // without blending.
  // Each row's longest run of solid pixels is found on the way, while the row is at hand, so the
  // copies drawn over others later know what they hide.
  struct Pixels {
    SDL_Surface* img = nullptr;
    std::vector<Occlusion::Span> solid;  // per row; empty when not known
    Occlusion::Runs inked;
    Pixels() = default;
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    ~Pixels() { SDL_FreeSurface(img); }
  };
  static std::unique_ptr<Pixels> Rasterise(const std::string& doc, int boxW, int boxH) {
    auto out = std::make_unique<Pixels>();
    SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
    SDL_Surface* img = IMG_LoadSizedSVG_RW(rw, boxW, boxH);
    SDL_RWclose(rw);
    out->img = img;
    if (!img || img->format->format != SDL_PIXELFORMAT_ABGR8888) return out;
    out->solid.resize(static_cast<size_t>(img->h));
    uint32_t all = 0xff000000u;
    for (int y = 0; y < img->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(img->pixels) +
                                              static_cast<ptrdiff_t>(y) * img->pitch);
      for (int x = 0; x < img->w; ++x) {
        const uint32_t p = row[x];
        all &= p;
        row[x] = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
      }
      out->solid[static_cast<size_t>(y)] = Occlusion::LongestSolid(row, img->w);
      Occlusion::Inked(row, img->w, out->inked);
    }
    img->userdata = reinterpret_cast<void*>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<uintptr_t>((all & 0xff000000u) == 0xff000000u ? kOpaqueMark : kArgbMark));
    return out;
  }
  static constexpr uintptr_t kArgbMark = 1, kOpaqueMark = 3;

  // The raster made of rasterised pixels (freed here).
  std::optional<RasterCache::Raster> RasterFromSurface(std::unique_ptr<Pixels> px,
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
      tex =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 1, 1);
      keep = tex != nullptr;
    } else if (mark) {
      // The same pixels, read in the byte order Rasterise left them in.
      SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormatFrom(img->pixels, img->w, img->h, 32,
                                                             img->pitch, SDL_PIXELFORMAT_ARGB8888);
      if (argb) tex = TextureFrom(argb);
      SDL_FreeSurface(argb);
    } else {
      tex = TextureFrom(img);
    }
    // A cropped raster may come out a pixel larger than asked (rounding up); the extra
    // column or row lies outside `part` and is never sampled.
    r.width = plan.whole() ? img->w : std::min(img->w, plan.boxW);
    r.height = plan.whole() ? img->h : std::min(img->h, plan.boxH);
    r.bytes = static_cast<size_t>(img->w) * static_cast<size_t>(img->h) * 4;
    if (!tex) return std::nullopt;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    Tag(tex, mark == kOpaqueMark);
    if (mark && px->inked.rows() == img->h)
      solidTexels[tex] = {TagOf(tex), std::move(px->solid), std::move(px->inked)};
    if (keep) {
      held[tex] = {img, nullptr};
      px->img = nullptr;
    }
    r.texture = tex;
    ++stats->svgRasterisations;
    return r;
  }

  // --- Rasters made on the worker. A glide asks for its end rasters at its first frame; each is
  // taken into the cache a fixed number of frames after it was asked for (the oldest first, one
  // a frame), waiting for the worker only if it is not done by then, so what a frame shows does
  // not depend on how fast the worker was. A sprite that needs one earlier waits for it then.
  struct PendingRaster {
    std::string path;
    RasterPlan plan;
    uint64_t job = 0;
    int64_t askedAt = 0;
  };
  static constexpr int64_t kRasterLead = 30;  // frames between asking for a raster and using it
  // SDL shares one description per pixel format among all surfaces, made by whichever thread
  // first needs it; held from here, the rasters' one is never made on the worker.
  std::unique_ptr<SDL_PixelFormat, void (*)(SDL_PixelFormat*)> rasterFormat{
      SDL_AllocFormat(SDL_PIXELFORMAT_ABGR8888), SDL_FreeFormat};
  // As many workers as cores, up to four: a scene's first frame has its large rasters made side
  // by side (the farm's sky, hills and cow take most of a start-up).
  RasterJobs jobs{[](RasterJobs::Result r) { delete static_cast<Pixels*>(r); },
                  static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))};
  std::vector<PendingRaster> pending;  // in the order asked for

  // The end raster of a glide: in the cache, or asked of the worker if `mayAsk` (null until it is
  // taken in).
  std::optional<RasterCache::Raster> GlideRaster(SpriteSource& s, const std::string& path,
                                                 float pxW, float pxH, const SvgRect& visible,
                                                 const void* user, bool mayAsk) {
    const int bucket = Bucket(std::max({pxW, pxH, 1.0f}));
    if (const RasterCache::Raster* r = rasters.Find(path, bucket, visible, user)) return *r;
    if (mayAsk && !PendingFor(path, bucket, visible))
      Ask(s, {path, PlanRaster(s, pxW, pxH, visible), 0, frame});
    return std::nullopt;
  }

  // The pending raster that serves a sprite of this picture, size class and visible part.
  std::optional<size_t> PendingFor(const std::string& path, int bucket,
                                   const SvgRect& visible) const {
    for (size_t i = 0; i < pending.size(); ++i)
      if (pending[i].path == path && pending[i].plan.bucket == bucket &&
          RasterCache::Covers(pending[i].plan.part, visible))
        return i;
    return std::nullopt;
  }

  // Hands a planned raster to the workers; it waits in `pending` until it is taken in.
  void Ask(const SpriteSource& s, PendingRaster p) {
    p.job = jobs.Submit(
        [doc = p.plan.whole() ? s.bytes : p.plan.cropped, w = p.plan.boxW,
         h = p.plan.boxH]() -> RasterJobs::Result { return Rasterise(doc, w, h).release(); });
    pending.push_back(std::move(p));
  }

  // Takes a pending raster into the cache now (waiting for it), noted as drawn by `user`.
  const RasterCache::Raster* Adopt(size_t index, const void* user) {
    PendingRaster p = std::move(pending[index]);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
    std::unique_ptr<Pixels> px(static_cast<Pixels*>(jobs.Collect(p.job)));
    return rasters.Add(
        p.path, p.plan.bucket, p.plan.expected,
        [&]() { return RasterFromSurface(std::move(px), p.plan); }, user);
  }

  const RasterCache::Raster* AdoptPending(const std::string& path, int bucket,
                                          const SvgRect& visible, const void* user) {
    const std::optional<size_t> i = PendingFor(path, bucket, visible);
    return i ? Adopt(*i, user) : nullptr;
  }

  // At the start of a frame: the oldest pending raster whose lead has run out.
  void AdoptDue() {
    if (!pending.empty() && frame - pending.front().askedAt >= kRasterLead) Adopt(0, nullptr);
  }

  // --- Rasters made only once something of them shows. On software targets a missing raster is
  // first a stand-in: the frame's operations name it, and its pixels are made when the replay
  // finds a part of it that nothing drawn later hides, all that a frame needs side by side on the
  // workers. A picture wholly under others (the sky behind a close-up's hills and cow) is never
  // rasterised; one that shows costs what it did.
  struct Deferred {
    SpriteSource* src = nullptr;
    std::string path;
    RasterPlan plan;
    int width = 0, height = 0;  // texels the frame's copies were planned with
  };
  std::unordered_map<const SDL_Texture*, Deferred> deferred;
  static constexpr size_t kAheadBytes = size_t{256} << 10;  // smaller ones are made on the spot

  // The texels `plan`'s raster will have, when they are known before it is made and its making
  // may wait for the replay; none: make it now.
  std::optional<std::pair<int, int>> DeferredSize(const SpriteSource& s,
                                                  const RasterPlan& plan) const {
    if (!softwareTarget || direct || !s.svg) return std::nullopt;
    if (!plan.whole()) return std::pair{plan.boxW, plan.boxH};
    if (!s.info || !(s.info->width > 0) || !(s.info->height > 0)) return std::nullopt;
    // The rasteriser fits the picture into the square box as RasteriseWhole works it out.
    const float box = static_cast<float>(plan.boxW);
    const float scale = std::min(box / s.info->width, box / s.info->height);
    return std::pair{static_cast<int>(std::ceil(s.info->width * scale)),
                     static_cast<int>(std::ceil(s.info->height * scale))};
  }

  std::optional<RasterCache::Raster> StandIn(SpriteSource& s, const std::string& path,
                                             RasterPlan plan, std::pair<int, int> size) {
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
    r.width = size.first;
    r.height = size.second;
    deferred[tex] = {&s, path, std::move(plan), size.first, size.second};
    return r;
  }

  static std::function<RasterJobs::Result()> RasteriseJob(const Deferred& d) {
    return [doc = d.plan.whole() ? d.src->bytes : d.plan.cropped, w = d.plan.boxW,
            h = d.plan.boxH]() -> RasterJobs::Result { return Rasterise(doc, w, h).release(); };
  }

  // Makes the pixels of the stand-ins in `wanted` (each once), the large ones side by side.
  void Realise(std::vector<SDL_Texture*>& wanted) {
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::pair<SDL_Texture*, uint64_t>> onWorkers;
    for (SDL_Texture* t : wanted)
      if (auto it = deferred.find(t);
          it != deferred.end() && it->second.plan.expected >= kAheadBytes)
        onWorkers.emplace_back(t, jobs.Submit(RasteriseJob(it->second)));
    for (SDL_Texture* t : wanted)
      if (auto it = deferred.find(t);
          it != deferred.end() && it->second.plan.expected < kAheadBytes)
        Fill(t, std::unique_ptr<Pixels>(static_cast<Pixels*>(RasteriseJob(it->second)())));
    for (auto [t, job] : onWorkers)
      Fill(t, std::unique_ptr<Pixels>(static_cast<Pixels*>(jobs.Collect(job))));
  }
  void Realise(SDL_Texture* t) {
    std::vector<SDL_Texture*> one{t};
    Realise(one);
  }

  // A stand-in's pixels, made: kept where they were rasterised, as every raster here is.
  void Fill(SDL_Texture* tex, std::unique_ptr<Pixels> px) {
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
      px->img = img = argb;
    }
    if (img && (img->w < d.width || img->h < d.height)) {
      // Copies were planned with the texels promised; a raster that came out smaller gets them,
      // see-through beyond its own.
      SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(
          0, std::max(img->w, d.width), std::max(img->h, d.height), 32, SDL_PIXELFORMAT_ARGB8888);
      if (whole) {
        SDL_FillRect(whole, nullptr, 0);
        for (int y = 0; y < img->h; ++y)
          std::memcpy(
              static_cast<uint8_t*>(whole->pixels) + static_cast<ptrdiff_t>(y) * whole->pitch,
              static_cast<const uint8_t*>(img->pixels) + static_cast<ptrdiff_t>(y) * img->pitch,
              static_cast<size_t>(img->w) * 4);
      }
      SDL_FreeSurface(img);
      px->img = img = whole;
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
    rasters.Settle(tex, static_cast<size_t>(img->w) * static_cast<size_t>(img->h) * 4);
    ++stats->svgRasterisations;
  }

  // A copy within half a pixel of the texture's own size is snapped to it: no scaling at all.
  static SDL_FRect Snapped(const SDL_FRect& dst, int texW, int texH) {
    if (std::fabs(dst.w - static_cast<float>(texW)) < 0.75f &&
        std::fabs(dst.h - static_cast<float>(texH)) < 0.75f)
      return {std::round(dst.x + (dst.w - static_cast<float>(texW)) * 0.5f),
              std::round(dst.y + (dst.h - static_cast<float>(texH)) * 0.5f),
              static_cast<float>(texW), static_cast<float>(texH)};
    return dst;
  }
  // The whole pixels an unturned copy onto `dst` covers, as the blitters cut them.
  static SDL_Rect CoveredPixels(const SDL_FRect& dst, int texW, int texH) {
    const SDL_FRect at = Snapped(dst, texW, texH);
    return {static_cast<int>(at.x), static_cast<int>(at.y), std::max(1, static_cast<int>(at.w)),
            std::max(1, static_cast<int>(at.h))};
  }

  // A texture for a raster in the target's byte order, set up the way every sprite texture is
  // drawn (tagged by the caller once its pixels are known).
  SDL_Texture* RasterTexture(int w, int h) {
    // Streaming on software targets, as TextureFrom makes them, so our blitter can read them.
    SDL_Texture* tex = SDL_CreateTexture(
        renderer, SDL_PIXELFORMAT_ARGB8888,
        softwareTarget ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return tex;
  }

  // Makes `plan`'s raster on this thread. One over a band's bytes is made in bands straight into
  // its texture, so a full-size surface never sits beside it.
  std::optional<RasterCache::Raster> MakeRaster(const SpriteSource& s, const RasterPlan& plan) {
    if (plan.whole()) return RasteriseWhole(s, plan);
    const size_t bytes = static_cast<size_t>(plan.boxW) * static_cast<size_t>(plan.boxH) * 4;
    if (bytes <= kBandBytes || !s.info)
      return RasterFromSurface(Rasterise(plan.cropped, plan.boxW, plan.boxH), plan);
    return RasteriseBands(s, plan.part, plan.boxW, plan.boxH);
  }

  // The whole picture fitted into the plan's square box, as the rasteriser sizes it itself.
  std::optional<RasterCache::Raster> RasteriseWhole(const SpriteSource& s, const RasterPlan& plan) {
    const int box = plan.boxW;
    if (!s.info || !s.info->CanCrop()) return RasterFromSurface(Rasterise(s.bytes, box, box), plan);
    // The rasteriser's own arithmetic, so the bands add up to the surface it would have made.
    const float scale =
        std::min(static_cast<float>(box) / s.info->width, static_cast<float>(box) / s.info->height);
    const int w = static_cast<int>(std::ceil(s.info->width * scale));
    const int h = static_cast<int>(std::ceil(s.info->height * scale));
    if (static_cast<size_t>(w) * static_cast<size_t>(h) * 4 <= kBandBytes)
      return RasterFromSurface(Rasterise(s.bytes, box, box), plan);
    std::optional<RasterCache::Raster> r = RasteriseBands(
        s, {0, 0, static_cast<float>(w) / scale, static_cast<float>(h) / scale}, w, h);
    if (r) r->part = plan.part;
    return r;
  }

  // `part` of the picture (natural pixels) as `w` x `h` texels, in bands of rows: each is cut out
  // of the document, rasterised and copied into the texture before the next, so the texture is
  // the only full-size copy that ever exists and what is rasterised on the side is one band.
  std::optional<RasterCache::Raster> RasteriseBands(const SpriteSource& s, const SvgRect& part,
                                                    int w, int h) {
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    const int bandRows = static_cast<int>(std::max<size_t>(kMinBandRows, kBandBytes / rowBytes));
    SDL_Texture* tex = RasterTexture(w, h);
    if (!tex) return std::nullopt;
    bool opaque = true;
    std::vector<Occlusion::Span> solid(static_cast<size_t>(h));
    Occlusion::Runs inked;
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
        opaque = false;
      } else if (img) {
        opaque = opaque && reinterpret_cast<uintptr_t>(img->userdata) == kOpaqueMark;
      }
      if (!img) {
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
        solid[static_cast<size_t>(y) + static_cast<size_t>(k)] =
            known ? cut(px->solid[static_cast<size_t>(k)]) : Occlusion::Span{};
        if (known)
          for (const Occlusion::Span* s = px->inked.begin(k); s != px->inked.end(k); ++s)
            if (!cut(*s).empty()) inked.spans.push_back(cut(*s));
        if (!known) inked.spans.push_back({0, w});
        inked.EndRow();
      }
    }
    Tag(tex, opaque);
    solidTexels[tex] = {TagOf(tex), std::move(solid), std::move(inked)};
    ++stats->svgRasterisations;
    RasterCache::Raster r;
    r.texture = tex;
    r.part = part;
    r.width = w;
    r.height = h;
    r.bytes = rowBytes * static_cast<size_t>(h);
    return r;
  }

  // `texW` x `texH` texels of `tex` onto `dst`, turned by `angle` degrees about `centre`.
  void DrawTexture(SDL_Texture* tex, const SDL_FRect& dst, Color tint, double angle,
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
    if (!ClipCopy(at, texW, texH, flip, clip, src, out, clipped)) return;
    Op op = CopyOp(tex, mod, src, flip);
    op.ex = flip != SDL_FLIP_NONE;
    if (!clipped) {
      op.dstF = at;
    } else {
      op.intDst = true;
      op.dstI = out;
    }
    Emit(op);
  }

  // --- [SECTION] Text ------------------------------------------------------------------------
  const std::string& DefaultFont(bool bold) {
    if (!defaultFontLooked) {
      defaultFontLooked = true;
      const std::string setting = pailtap::settings::Get("PAILTAP_FONT", pailtap::settings::kFont);
      defaultFont[0] = setting.empty() ? FontconfigMatch("DejaVu Sans") : setting;
      defaultFont[1] = setting.empty() ? FontconfigMatch("DejaVu Sans:bold") : setting;
      if (defaultFont[0].empty()) Log::Warning("no font found; texts are not drawn");
      if (defaultFont[1].empty()) defaultFont[1] = defaultFont[0];
    }
    return defaultFont[bold ? 1 : 0];
  }

  TTF_Font* Font(const std::string& fontAsset, bool bold, int px) {
    std::string file = fontAsset.empty() ? DefaultFont(bold) : Resources::Path(fontAsset);
    if (file.empty()) return nullptr;
    // An asset font has no bold face of its own, and neither has a setting's single file.
    const bool synthBold = bold && (!fontAsset.empty() || file == DefaultFont(false));
    // Open faces are kept per (file, style, size), the few most recently used only: the UI asks
    // for a handful of sizes every frame (resizing one face back and forth would throw its glyph
    // cache away each time), while a gliding camera asks for a new size nearly every frame and
    // each open face costs its own tables and caches.
    const std::string key = file + (synthBold ? "\nb" : "\n") + std::to_string(px);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
      TTF_Font* f = TTF_OpenFont(file.c_str(), px);
      if (!f) {
        // Remembered as failed, so the warning is given once, not every frame.
        Log::Warning("font '" + file + "' cannot be opened: " + TTF_GetError());
      } else {
        if (synthBold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        CloseLeastRecentFaces(kMaxOpenFonts - 1);
      }
      it = fonts.emplace(key, FontFace{f, 0}).first;
    }
    it->second.lastUse = ++fontClock;
    if (!it->second.font && !fontAsset.empty())
      return Font({}, bold, px);  // fall back to the default font
    return it->second.font;
  }
  // Text textures already made from a closed face stay valid; only new text needs a face.
  void CloseLeastRecentFaces(size_t keep) {
    for (;;) {
      auto oldest = fonts.end();
      size_t open = 0;
      for (auto f = fonts.begin(); f != fonts.end(); ++f) {
        if (!f->second.font) continue;
        ++open;
        if (oldest == fonts.end() || f->second.lastUse < oldest->second.lastUse) oldest = f;
      }
      if (open <= keep) return;
      TTF_CloseFont(oldest->second.font);
      fonts.erase(oldest);
    }
  }
  int OpenFaces() const {
    return static_cast<int>(
        std::count_if(fonts.begin(), fonts.end(), [](const auto& f) { return f.second.font; }));
  }

  // A white rendering of `text` (colour is applied as a tint, so colour changes cost nothing).
  Texture* TextTexture(const std::string& text, const std::string& font, bool bold, int px,
                       int wrap, int align) {
    if (text.empty()) return nullptr;
    std::string key = text;
    key += '\x1f' + font + '\x1f' + std::to_string(px) + (bold ? "b" : "r") + std::to_string(wrap) +
           "a" + std::to_string(align);
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.lastUsed = frame;
      return it->second.tex ? &it->second : nullptr;
    }
    TrimTexts();
    Texture t;
    t.lastUsed = frame;
    if (TTF_Font* f = Font(font, bold, px)) {
      TTF_SetFontWrappedAlign(f, align);
      SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(
          f, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(std::max(0, wrap)));
      if (s) {
        t.tex = TextureFrom(s);
        t.w = s->w;
        t.h = s->h;
        t.bytes = t.tex ? static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4 : 0;
        textBytes += t.bytes;
        SDL_FreeSurface(s);
        if (t.tex) {
          SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
          SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
          Tag(t.tex);
        }
        ++stats->textRenders;
      }
    }
    auto& slot = texts[key] = t;
    return slot.tex ? &slot : nullptr;
  }

  // Frees text textures not drawn in this frame, least recently drawn first, while over budget.
  void TrimTexts() {
    while (textBytes > kTextBudget) {
      auto oldest = texts.end();
      for (auto it = texts.begin(); it != texts.end(); ++it)
        if (it->second.lastUsed < frame &&
            (oldest == texts.end() || it->second.lastUsed < oldest->second.lastUsed))
          oldest = it;
      if (oldest == texts.end()) return;
      DropText(oldest);
    }
  }
  std::unordered_map<std::string, Texture>::iterator DropText(
      std::unordered_map<std::string, Texture>::iterator it) {
    textBytes -= it->second.bytes;
    Free(it->second);
    return texts.erase(it);
  }

  static int HAlign(Align a) {
    switch (a) {
      case Align::TopLeft:
      case Align::Left:
      case Align::BottomLeft:
        return 0;
      case Align::Top:
      case Align::Center:
      case Align::Bottom:
        return 1;
      default:
        return 2;
    }
  }
  static int VAlign(Align a) {  // 0 top, 1 middle, 2 bottom
    switch (a) {
      case Align::TopLeft:
      case Align::Top:
      case Align::TopRight:
        return 0;
      case Align::Left:
      case Align::Center:
      case Align::Right:
        return 1;
      default:
        return 2;
    }
  }
  static int TtfAlign(int h) {
    return h == 0   ? TTF_WRAPPED_ALIGN_LEFT
           : h == 1 ? TTF_WRAPPED_ALIGN_CENTER
                    : TTF_WRAPPED_ALIGN_RIGHT;
  }

  // Draws text inside an SDL-space box; returns the drawn box (for the caret).
  SDL_FRect TextInBox(const std::string& text, const std::string& font, bool bold, float pxSize,
                      Color color, Color outline, const SDL_FRect& box, Align anchor, bool wrap) {
    SDL_FRect drawn{box.x, box.y, 0, 0};
    if (text.empty() || pxSize < 1 || color.a <= 0) return drawn;
    const int px = std::clamp(static_cast<int>(std::lround(pxSize)), 4, kMaxFontPixels);
    const float k = pxSize / static_cast<float>(px);  // texture pixels to screen pixels
    const int h = HAlign(anchor), v = VAlign(anchor);
    const int wrapPx = wrap ? std::max(1, static_cast<int>(box.w / k)) : 0;
    Texture* t = TextTexture(text, font, bold, px, wrapPx, TtfAlign(h));
    if (!t) return drawn;
    ++stats->texts;
    const float w = static_cast<float>(t->w) * k, hh = static_cast<float>(t->h) * k;
    const float x = h == 0 ? box.x : h == 1 ? box.x + (box.w - w) * 0.5f : box.x + box.w - w;
    const float y = v == 0 ? box.y : v == 1 ? box.y + (box.h - hh) * 0.5f : box.y + box.h - hh;
    if (outline.a > 0) {
      const float o = std::max(1.0f, pxSize / 24.0f);
      DrawTexture(t->tex, {x + o, y + o, w, hh}, outline, 0, {}, SDL_FLIP_NONE, t->w, t->h);
    }
    drawn = {x, y, w, hh};
    DrawTexture(t->tex, drawn, color, 0, {}, SDL_FLIP_NONE, t->w, t->h);
    return drawn;
  }

  // --- [SECTION] Shapes ----------------------------------------------------------------------
  void PushTri(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color col) {
    verts.push_back({a, col, {0, 0}});
    verts.push_back({b, col, {0, 0}});
    verts.push_back({c, col, {0, 0}});
  }
  void PushDisc(SDL_FPoint c, float r, SDL_Color col) {
    const int n = std::clamp(static_cast<int>(std::ceil(r * 0.8f)), 8, 40);
    SDL_FPoint prev{c.x + r, c.y};
    for (int i = 1; i <= n; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
      const SDL_FPoint p{c.x + r * std::cos(a), c.y + r * std::sin(a)};
      PushTri(c, prev, p, col);
      prev = p;
    }
  }
  void FlushGeometry() {
    if (verts.empty()) return;
    Op op;
    op.kind = Op::Geometry;
    op.first = opVerts.size();
    op.count = verts.size();
    opVerts.insert(opVerts.end(), verts.begin(), verts.end());
    verts.clear();
    Emit(op);
  }

  void FillRect(const SDL_FRect& r, Color c, float radius) {
    if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
    radius = std::min({radius, r.w * 0.5f, r.h * 0.5f});
    const SDL_Color col = ToSdl(c);
    if (radius < 0.5f) {
      Op op;
      op.kind = Op::Fill;
      op.color = col;
      op.dstF = r;
      Emit(op);
      return;
    }
    // One texture of the shape's own coverage, tinted. Built from triangles, a translucent
    // backing showed every edge they share (doubled or missed pixels) and lost pixels in the
    // corners; a mask has no inner edges, and its rim is antialiased where it falls between
    // pixels. It covers the whole pixels the shape touches and is copied texel for texel.
    const float x0 = std::floor(r.x), y0 = std::floor(r.y);
    const int w = static_cast<int>(std::ceil(r.x + r.w) - x0);
    const int h = static_cast<int>(std::ceil(r.y + r.h) - y0);
    // Eighths of a pixel are as fine as anyone sees; they also keep the masks few.
    auto eighths = [](float v) { return static_cast<int>(std::lround(v * 8)); };
    const RoundedKey key{
        w, h, eighths(r.x - x0), eighths(r.y - y0), eighths(r.w), eighths(r.h), eighths(radius)};
    const Texture* mask = RoundedMask(key);
    if (!mask) return;
    DrawTexture(mask->tex, {x0, y0, static_cast<float>(w), static_cast<float>(h)}, c, 0, {},
                SDL_FLIP_NONE, w, h);
  }

  // White with the coverage of a rounded rectangle as alpha; the few shapes a screen uses are
  // kept, the least recently used going first.
  const Texture* RoundedMask(const RoundedKey& key) {
    if (auto it = roundedMasks.find(key); it != roundedMasks.end()) {
      it->second.lastUsed = frame;
      return &it->second;
    }
    if (roundedMasks.size() >= kMaxRoundedMasks) {
      auto oldest = std::min_element(
          roundedMasks.begin(), roundedMasks.end(),
          [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
      // One drawn in this frame is still to be copied when the frame is put on screen.
      if (oldest->second.lastUsed < frame) {
        Free(oldest->second);
        roundedMasks.erase(oldest);
      }
    }
    const auto [w, h, fx8, fy8, w8, h8, r8] = key;
    // White in either byte order; the target's own lets the copies read it directly.
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return nullptr;
    const float hx = w8 / 16.0f, hy = h8 / 16.0f;  // half the shape's size
    const float cx = fx8 / 8.0f + hx, cy = fy8 / 8.0f + hy;
    const float radius = std::min({r8 / 8.0f, hx, hy});
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<uint8_t*>(surf->pixels) + static_cast<ptrdiff_t>(y) * surf->pitch;
      for (int x = 0; x < w; ++x) {
        // Signed distance from the pixel's centre to the rim, negative inside.
        const float qx = std::fabs(static_cast<float>(x) + 0.5f - cx) - (hx - radius);
        const float qy = std::fabs(static_cast<float>(y) + 0.5f - cy) - (hy - radius);
        const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                        std::min(std::max(qx, qy), 0.0f) - radius;
        uint8_t* px = row + static_cast<ptrdiff_t>(x) * 4;
        px[0] = px[1] = px[2] = 255;
        px[3] = ToByte(0.5f - d);
      }
    }
    SDL_Texture* tex = TextureFrom(surf);
    SDL_FreeSurface(surf);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    Tag(tex);
    Texture& t = roundedMasks[key];
    t.tex = tex;
    t.w = w;
    t.h = h;
    t.lastUsed = frame;
    t.bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    return &t;
  }

  // --- [SECTION] World -----------------------------------------------------------------------
  // Screen point (SDL space) of a world point and the pixels per world unit there.
  bool Project(const Camera& cam, Vector3 world, SDL_FPoint& at, float& ppu) const {
    const Vector3 s0 = cam.WorldToScreen(world);
    if (!cam.orthographic && s0.z <= cam.nearPlane) return false;
    const Vector3 up = cam.transform()->WorldRotation().Rotate({0, 1, 0});
    const Vector3 s1 = cam.WorldToScreen(world + up);
    ppu = std::hypot(s1.x - s0.x, s1.y - s0.y);
    at = {s0.x, FlipY(s0.y)};
    return std::isfinite(ppu) && std::isfinite(at.x) && std::isfinite(at.y);
  }

  // Whether a rectangle turned about `centre` misses the clip: separating axes of both boxes.
  static bool OffScreen(const SDL_Rect& clip, const SDL_FPoint corners[4]) {
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
      minX = std::min(minX, corners[i].x), maxX = std::max(maxX, corners[i].x);
      minY = std::min(minY, corners[i].y), maxY = std::max(maxY, corners[i].y);
    }
    const float cx0 = static_cast<float>(clip.x), cy0 = static_cast<float>(clip.y);
    const float cx1 = cx0 + static_cast<float>(clip.w), cy1 = cy0 + static_cast<float>(clip.h);
    if (maxX < cx0 || minX > cx1 || maxY < cy0 || minY > cy1) return true;
    const SDL_FPoint box[4] = {{cx0, cy0}, {cx1, cy0}, {cx1, cy1}, {cx0, cy1}};
    for (int e = 0; e < 2; ++e) {  // the rectangle's own two edge directions
      const float ax = corners[e + 1].x - corners[e].x, ay = corners[e + 1].y - corners[e].y;
      float lo = 0, hi = 0, blo = 0, bhi = 0;
      for (int i = 0; i < 4; ++i) {
        const float p = corners[i].x * ax + corners[i].y * ay, q = box[i].x * ax + box[i].y * ay;
        lo = i ? std::min(lo, p) : p, hi = i ? std::max(hi, p) : p;
        blo = i ? std::min(blo, q) : q, bhi = i ? std::max(bhi, q) : q;
      }
      if (bhi < lo || blo > hi) return true;
    }
    return false;
  }

  void DrawSprite(const Camera& cam, const Sprite& sr) {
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
    if (!(w >= 0.5f && h >= 0.5f) || !std::isfinite(w) || !std::isfinite(h)) return;
    const float px = sr.picture.pivot.x, py = sr.picture.pivot.y;
    const SDL_FRect dst{at.x - px * w, at.y - (1 - py) * h, w, h};
    const int flip = FlipOf(sr, scale);
    const double angle = ScreenAngle(cam, *t);
    const bool turned = std::fabs(angle) >= 0.01;
    const SDL_FPoint centre{px * w, (1 - py) * h};
    const float rad = static_cast<float>(angle) * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
    // Screen point of a point of the unturned destination, and back.
    const SDL_FPoint pivot{dst.x + centre.x, dst.y + centre.y};
    auto turn = [&](float x, float y, float c, float s) -> SDL_FPoint {
      const float dx = x - pivot.x, dy = y - pivot.y;
      return {pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c};
    };
    SDL_FPoint corners[4] = {
        {dst.x, dst.y}, {dst.x + w, dst.y}, {dst.x + w, dst.y + h}, {dst.x, dst.y + h}};
    if (turned)
      for (SDL_FPoint& c : corners) c = turn(c.x, c.y, cs, sn);
    if (OffScreen(clip, corners)) return;

    SvgRect visible;
    if (!VisiblePart(dst, sr.picture.pivot, turned, cs, sn, flip, *src, visible)) return;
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

  // The part of the picture (natural pixels) that can show through the clip when it is drawn
  // onto `dst`, turned as given about its pivot: the clip's corners in the picture, boxed.
  bool VisiblePart(const SDL_FRect& dst, Vector2 pivotFraction, bool turned, float cs, float sn,
                   int flip, const SpriteSource& src, SvgRect& out) const {
    const SDL_FPoint pivot{dst.x + pivotFraction.x * dst.w, dst.y + (1 - pivotFraction.y) * dst.h};
    const float nw = static_cast<float>(src.w), nh = static_cast<float>(src.h);
    float u0 = nw, u1 = 0, v0 = nh, v1 = 0;
    const float cx0 = static_cast<float>(clip.x), cy0 = static_cast<float>(clip.y);
    const float cx1 = cx0 + static_cast<float>(clip.w), cy1 = cy0 + static_cast<float>(clip.h);
    for (SDL_FPoint c :
         {SDL_FPoint{cx0, cy0}, SDL_FPoint{cx1, cy0}, SDL_FPoint{cx1, cy1}, SDL_FPoint{cx0, cy1}}) {
      SDL_FPoint q = c;
      if (turned) {
        // Turned back by the sprite's angle about its pivot.
        const float dx = c.x - pivot.x, dy = c.y - pivot.y;
        q = {pivot.x + dx * cs + dy * sn, pivot.y - dx * sn + dy * cs};
      }
      float u = (q.x - dst.x) / dst.w, v = (q.y - dst.y) / dst.h;
      if (flip & SDL_FLIP_HORIZONTAL) u = 1 - u;
      if (flip & SDL_FLIP_VERTICAL) v = 1 - v;
      u0 = std::min(u0, u * nw), u1 = std::max(u1, u * nw), v0 = std::min(v0, v * nh),
      v1 = std::max(v1, v * nh);
    }
    u0 = std::clamp(u0, 0.0f, nw), u1 = std::clamp(u1, 0.0f, nw), v0 = std::clamp(v0, 0.0f, nh),
    v1 = std::clamp(v1, 0.0f, nh);
    if (u1 <= u0 || v1 <= v0) return false;
    out = {u0, v0, u1 - u0, v1 - v0};
    return true;
  }

  // Where the raster's part of the picture lands when the whole picture is drawn onto `dst`
  // (flips mirror which end of it the part sits at).
  static SDL_FRect PartOnScreen(const RasterCache::Raster& r, const SpriteSource& src,
                                const SDL_FRect& dst, int flip) {
    const float nw = static_cast<float>(src.w), nh = static_cast<float>(src.h);
    float a0 = r.part.x / nw, a1 = (r.part.x + r.part.width) / nw;
    float b0 = r.part.y / nh, b1 = (r.part.y + r.part.height) / nh;
    if (flip & SDL_FLIP_HORIZONTAL) std::tie(a0, a1) = std::pair(1 - a1, 1 - a0);
    if (flip & SDL_FLIP_VERTICAL) std::tie(b0, b1) = std::pair(1 - b1, 1 - b0);
    return {dst.x + a0 * dst.w, dst.y + b0 * dst.h, (a1 - a0) * dst.w, (b1 - b0) * dst.h};
  }

  void DrawRaster(const RasterCache::Raster& r, const SpriteSource& src, const SDL_FRect& dst,
                  int flip, double angle, SDL_FPoint centre, Color tint) {
    const SDL_FRect part = PartOnScreen(r, src, dst, flip);
    DrawTexture(static_cast<SDL_Texture*>(r.texture), part, tint, angle,
                {centre.x - (part.x - dst.x), centre.y - (part.y - dst.y)}, flip, r.width,
                r.height);
  }

  static int Bucket(float want) {
    return static_cast<int>(std::ceil(std::log(std::max(want, 1.0f)) / std::log(1.125f) - 1e-4f));
  }

  // The raster of a sprite at its camera's glide end, at the size and part it shows there: in the
  // cache, or asked of the worker (none until it is taken in, or when nothing shows there).
  std::optional<RasterCache::Raster> AskForEnd(const Camera& cam, const Sprite& sr,
                                               SpriteSource& src, Vector2 worldSize, int flip,
                                               double angle) {
    const Transform* t = sr.transform();
    const Camera::Framing& end = *cam.glideEnd;
    const Vector3 e0 = cam.WorldToScreenFrom(end, t->WorldPosition());
    const Vector3 e1 = cam.WorldToScreenFrom(
        end, t->WorldPosition() + cam.transform()->WorldRotation().Rotate({0, 1, 0}));
    const float ppuEnd = std::hypot(e1.x - e0.x, e1.y - e0.y);
    const float wEnd = worldSize.x * ppuEnd, hEnd = worldSize.y * ppuEnd;
    if (!std::isfinite(ppuEnd) || wEnd < 0.5f || hEnd < 0.5f) return std::nullopt;
    const Vector2 pivot = sr.picture.pivot;
    const SDL_FRect dstEnd{e0.x - pivot.x * wEnd, FlipY(e0.y) - (1 - pivot.y) * hEnd, wEnd, hEnd};
    const bool turned = std::fabs(angle) >= 0.01;
    const float rad = static_cast<float>(angle) * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
    SvgRect visibleEnd;
    if (!VisiblePart(dstEnd, pivot, turned, cs, sn, flip, src, visibleEnd)) return std::nullopt;
    return GlideRaster(src, sr.picture.path, wEnd, hEnd, visibleEnd, &sr, MayAskForEnd(sr));
  }

  // A sprite hidden while its camera glides, asked for at the end framing as if it were shown
  // there: what a game shows on arrival (a hint, the controls) then finds its raster made on the
  // way instead of rasterising it on the arrival frame.
  void PrepareHidden(const Camera& cam, const Sprite& sr) {
    if (sr.picture.empty()) return;
    SpriteSource* src = Source(sr.picture.path);
    if (!src || !src->svg) return;
    AskForEnd(cam, sr, *src, WorldSize(sr, *src), FlipOf(sr, sr.transform()->WorldScale()),
              ScreenAngle(cam, *sr.transform()));
  }

  // How a sprite is mirrored on screen: its own flips, undone or added by a negative scale.
  static int FlipOf(const Sprite& sr, Vector3 scale) {
    int flip = SDL_FLIP_NONE;
    if (sr.flipX != (scale.x < 0)) flip |= SDL_FLIP_HORIZONTAL;
    if (sr.flipY != (scale.y < 0)) flip |= SDL_FLIP_VERTICAL;
    return flip;
  }

  // World angles turn counter-clockwise with y up; SDL's turn clockwise with y down.
  static double ScreenAngle(const Camera& cam, const Transform& t) {
    return -(t.WorldRotation().ZDegrees() - cam.transform()->WorldRotation().ZDegrees());
  }

  // A sprite's size in world units.
  static Vector2 WorldSize(const Sprite& sr, const SpriteSource& src) {
    const Vector3 scale = sr.transform()->WorldScale();
    const float ppuArt = sr.picture.pixelsPerUnit > 0 ? sr.picture.pixelsPerUnit : 100;
    return {(sr.drawSize.x > 0 ? sr.drawSize.x : static_cast<float>(src.w) / ppuArt) *
                std::fabs(scale.x),
            (sr.drawSize.y > 0 ? sr.drawSize.y : static_cast<float>(src.h) / ppuArt) *
                std::fabs(scale.y)};
  }

  // A sprite while its camera glides to a known framing: drawn from rasters made once for the
  // end of the glide, or from those already on hand, never rasterised at each size on the way.
  // The raster nearest the size on screen is used while it covers what shows and is scaled by at
  // most two either way; further off, a cropped end raster is drawn over its own part and the
  // nearest one that covers fills the rest. False when nothing on hand covers the sprite.
  bool DrawGliding(const Camera& cam, const Sprite& sr, SpriteSource& src, const SDL_FRect& dst,
                   Vector2 worldSize, int flip, double angle, const SvgRect& visible) {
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
    if (atEnd && RasterCache::Covers(atEnd->part, visible) &&
        (!nearest || std::abs(atEnd->bucket - now) <= std::abs(nearest->bucket - now)))
      nearest = atEnd;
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
    const int x0 = p.x, y0 = p.y, x1 = p.x + p.w, y1 = p.y + p.h;
    const SDL_Rect view = clip;
    const int vx1 = view.x + view.w, vy1 = view.y + view.h;
    const SDL_Rect bands[4] = {{view.x, view.y, view.w, y0 - view.y},
                               {view.x, y1, view.w, vy1 - y1},
                               {view.x, y0, x0 - view.x, y1 - y0},
                               {x1, y0, vx1 - x1, y1 - y0}};
    for (const SDL_Rect& b : bands) DrawRasterIn(b, *nearest, src, dst, flip, centre, sr.color);
    DrawRasterIn({x0, y0, x1 - x0, y1 - y0}, *atEnd, src, dst, flip, centre, sr.color);
    return true;
  }

  // A raster drawn through `area` of the viewport only.
  void DrawRasterIn(const SDL_Rect& area, const RasterCache::Raster& r, const SpriteSource& src,
                    const SDL_FRect& dst, int flip, SDL_FPoint centre, Color tint) {
    const SDL_Rect view = clip;
    SDL_Rect cut{};
    if (!SDL_IntersectRect(&area, &view, &cut)) return;
    clip = cut;
    opClip = cut;
    DrawRaster(r, src, dst, flip, 0, centre, tint);
    clip = view;
    opClip = view;
  }

  void DrawLine(const Camera& cam, const Line& lr) {
    if (lr.positions.empty() || lr.color.a <= 0) return;
    const Transform* t = lr.transform();
    std::vector<SDL_FPoint> pts;
    float ppu = 0;
    for (const Vector3& p : lr.positions) {
      const Vector3 w = lr.worldSpace ? p : t->LocalToWorld(p);
      SDL_FPoint at;
      float k;
      if (!Project(cam, w, at, k)) continue;
      if (pts.empty()) ppu = k;
      pts.push_back(at);
    }
    if (pts.empty()) return;
    const float r = std::max(0.5f, lr.width * ppu * 0.5f);
    const SDL_Color col = ToSdl(lr.color);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const SDL_FPoint a = pts[i], b = pts[i + 1];
      const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      if (len < 1e-4f) continue;
      const float nx = -dy / len * r, ny = dx / len * r;
      PushTri({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, col);
      PushTri({a.x + nx, a.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, col);
    }
    // Joints are rounded so a bending stream has no notches; the ends only with round caps.
    for (size_t i = 0; i < pts.size(); ++i) {
      const bool end = i == 0 || i + 1 == pts.size();
      if (!end || lr.roundCaps || pts.size() == 1) PushDisc(pts[i], r, col);
    }
    FlushGeometry();
    ++stats->lines;
  }

  void DrawTextMesh(const Camera& cam, const WorldText& tm) {
    if (tm.text.empty()) return;
    const Transform* t = tm.transform();
    SDL_FPoint at;
    float ppu;
    if (!Project(cam, t->WorldPosition(), at, ppu)) return;
    const Vector3 scale = t->WorldScale();
    const float pxSize = tm.lineHeight * ppu * std::fabs(scale.y);
    if (pxSize < 1) return;
    int px = std::clamp(static_cast<int>(std::lround(pxSize)), 4, kMaxFontPixels);
    // Under a camera gliding to a framing it announced, the text is made at the size step above
    // the one on screen (the pictures' steps of 12.5 %) and scaled down, not rendered anew at
    // every size the glide passes through.
    if (cam.glideEnd && cam.orthographic)
      px = std::clamp(static_cast<int>(std::ceil(std::pow(1.125f, Bucket(pxSize)))), 4,
                      kMaxFontPixels);
    const float k = pxSize / static_cast<float>(px);
    const int h = HAlign(tm.anchor), v = VAlign(tm.anchor);
    Texture* tex = TextTexture(tm.text, tm.font, tm.bold, px, 0, TtfAlign(h));
    if (!tex) return;
    const float w = static_cast<float>(tex->w) * k, hh = static_cast<float>(tex->h) * k;
    // The anchor names the point of the text block that sits at the object's position.
    const float ax = h == 0 ? 0 : h == 1 ? w * 0.5f : w;
    const float ay = v == 0 ? 0 : v == 1 ? hh * 0.5f : hh;
    const double angle = ScreenAngle(cam, *t);
    DrawTexture(tex->tex, {at.x - ax, at.y - ay, w, hh}, tm.color, angle, {ax, ay}, SDL_FLIP_NONE,
                tex->w, tex->h);
    ++stats->texts;
  }

  void DrawVideo(const VideoPlayer& vp, const SDL_FRect& area) {
    const VideoFrame& f = vp.CurrentFrame();
    if (f.width <= 0 || f.height <= 0 ||
        f.rgba.size() < static_cast<size_t>(f.width) * f.height * 4)
      return;
    VideoTex* slot = nullptr;
    for (auto& v : videos)
      if (v.player.get() == &vp) slot = &v;
    if (!slot) {
      videos.push_back({Ref<VideoPlayer>(const_cast<VideoPlayer*>(&vp)), {}, -1});
      slot = &videos.back();
    }
    if (!slot->tex.tex || slot->tex.w != f.width || slot->tex.h != f.height) {
      Free(slot->tex);
      slot->tex.tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                        SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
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
    const float w = static_cast<float>(f.width) * k, h = static_cast<float>(f.height) * k;
    const SDL_FRect dst{area.x + (area.w - w) * 0.5f, area.y + (area.h - h) * 0.5f, w, h};
    Op op = CopyOp(slot->tex.tex, {255, 255, 255, 255}, {0, 0, f.width, f.height}, 0);
    op.dstF = dst;
    Emit(op);
    ++stats->videos;
  }

  void FillScreenRect(const Rect& pixels, Color c) {
    Op op;
    op.kind = Op::Fill;
    op.opaque = true;
    op.color = {ToByte(c.r), ToByte(c.g), ToByte(c.b), 255};
    op.dstF = ToSdlRect(pixels, screenH);
    Emit(op);
  }

  static Rect FractionRect(const Rect& f, float w, float h) {
    const float x0 = std::clamp(f.x, 0.0f, 1.0f), y0 = std::clamp(f.y, 0.0f, 1.0f);
    const float x1 = std::clamp(f.x + f.width, 0.0f, 1.0f),
                y1 = std::clamp(f.y + f.height, 0.0f, 1.0f);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
  }

  void DrawWorld(Runtime& rt) {
    // Clears asked for in OnBeforeCull come first: they paint behind every camera. A clear that a
    // camera's own solid clear paints over entirely is skipped, as is the frame's black start.
    const std::vector<Camera*> cameras = Camera::All();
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
        if (!shown || !c->IsEnabled()) {
          if (auto* s = gliding ? dynamic_cast<const Sprite*>(c.get()) : nullptr)
            hidden.push_back(s);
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
    std::stable_sort(items.begin(), items.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });

    Camera* mainCam = Camera::Main();
    for (Camera* cam : cameras) {
      const Rect vp = cam->PixelRect();
      if (vp.width <= 0 || vp.height <= 0) continue;
      if (cam->clearMode == ClearMode::SolidColor) FillScreenRect(vp, cam->backgroundColor);
      const SDL_FRect clipF = ToSdlRect(vp, screenH);
      clip = {static_cast<int>(std::lround(clipF.x)), static_cast<int>(std::lround(clipF.y)),
              static_cast<int>(std::lround(clipF.w)), static_cast<int>(std::lround(clipF.h))};
      opClip = clip;
      if (cam->glideEnd && cam->orthographic && !judging) {
        judging = cam->glideEnd;
        endView = EndOnScreen(*cam);
      }
      for (const WorldItem& it : items) {
        if (auto* s = dynamic_cast<const Sprite*>(it.component)) {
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
        const bool here = own ? own == cam : cam == mainCam;
        if (here) DrawVideo(*v, clipF);
      }
      opClip.reset();
    }
    clip = {0, 0, static_cast<int>(screenW), static_cast<int>(screenH)};
    if (!mainCam)
      for (const VideoPlayer* v : players)
        if (!v->object()->GetComponent<Camera>()) DrawVideo(*v, {0, 0, screenW, screenH});
  }

  // --- [SECTION] UI --------------------------------------------------------------------------
  void DrawUI(Runtime& rt) {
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
      if (field && field->IsEnabled()) {
        DrawField(*field, text, r, n.scale, rt);
      } else if (text && text->IsEnabled()) {
        TextInBox(text->text, text->font, text->bold, static_cast<float>(text->fontSize) * n.scale,
                  text->color * look, text->outline, r, text->alignment, true);
      }
    }
  }

  void DrawField(const InputField& field, const Text* style, const SDL_FRect& r, float scale,
                 Runtime& rt) {
    const bool showPlaceholder = field.text().empty();
    const std::string shown = showPlaceholder ? field.placeholder : field.DisplayText();
    const float px = style ? static_cast<float>(style->fontSize) * scale : r.h * 0.5f;
    Color c = style ? style->color : Color{0.1f, 0.1f, 0.1f, 1};
    if (showPlaceholder) c.a *= 0.5f;
    const float pad = std::max(2.0f, 12 * scale);
    const SDL_FRect inner{r.x + pad, r.y, std::max(0.0f, r.w - 2 * pad), r.h};
    const Align anchor = style ? style->alignment : Align::Left;
    SDL_FRect drawn = TextInBox(shown, style ? style->font : std::string(), style && style->bold,
                                px, c, Color::Clear(), inner, anchor, false);
    if (field.IsFocused() && (rt.frameCount() / 30) % 2 == 0) {
      // The caret sits after the entered text (or at the start while the placeholder shows).
      float x = showPlaceholder || drawn.w <= 0 ? inner.x : drawn.x + drawn.w;
      if (showPlaceholder && HAlign(anchor) == 1) x = inner.x + inner.w * 0.5f;
      const float h = px * 1.1f;
      Color cc = style ? style->color : Color{0.1f, 0.1f, 0.1f, 1};
      FillRect({x + 1, r.y + (r.h - h) * 0.5f, std::max(1.0f, 3 * scale), h}, cc, 0);
    }
  }

  void DrawPopup() {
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

  void Evict() {
    // A glide leaves sizes behind for good: the way back asks for its own end rasters.
    if (judging) rasters.DropUnusedFor(kLeftBehindFrames);
    if (frame % 60 != 0) return;
    auto stale = [&](const Texture& t) { return frame - t.lastUsed > kEvictAfterFrames; };
    rasters.DropUnusedFor(kEvictAfterFrames);
    for (auto it = texts.begin(); it != texts.end();)
      if (stale(it->second)) {
        it = DropText(it);
      } else {
        ++it;
      }
    std::erase_if(videos, [&](VideoTex& v) {
      if (v.player && !stale(v.tex)) return false;
      Free(v.tex);
      return true;
    });
  }
};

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
