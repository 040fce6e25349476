// The renderer's inner state and workings, shared by the files that make it up and by nothing
// else: engine/Renderer.cpp (state, the frame's operations, damage and replay, the public
// calls), engine/RendererSprites.cpp (sources, rasters and their making), engine/RendererText.cpp
// (text and shapes), engine/RendererScene.cpp (the world, the UI, the popup).
//
// [SECTION] Index
//  - State: everything the renderer keeps, gathered in Renderer::Impl's first lines
//  - Frame ops: the frame written down as operations, what changed, the replay of the changed
//    areas with what solid copies hide left out; stand-in rasters made once they show; what a
//    glide's end will hide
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
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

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
#include "engine/Renderer.h"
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

// Settings and small types of the renderer's own; the parts reach them unqualified.
namespace render {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr int kMaxRaster = 4096;  // largest SVG raster side; bigger sprites are stretched
// A raster of more than this many screens is cut to the part on screen plus a margin on each side
// (a fraction of the screen's longer side), so panning a little reuses it. Every full-screen
// layer of a close-up costs its crop, so the margin is what the budget pays per layer.
inline constexpr float kWholeRasterScreens = 2.0f;
inline constexpr float kCropMargin = 0.125f;
inline constexpr int kCropGrid = 16;  // crop edges snap to this many raster pixels
// A raster of more bytes than this is made band by band, each band of about this size.
inline constexpr size_t kBandBytes = size_t{1} << 20;
inline constexpr size_t kMinBandRows = 16;
inline constexpr int kMaxFontPixels = 400;  // larger text is drawn scaled up from this size
inline constexpr int64_t kEvictAfterFrames = 180;
inline constexpr int64_t kLeftBehindFrames = 10;  // while a camera glides
// Unless set, the rasters may hold this many screenfuls of pixels of the output: a close-up of the
// farm draws about 3.9 (the hills and the cow each a screen and their margins, the buckets,
// udders and buttons; the sky under them is never made) at any output size, since its pictures
// are cropped to the screen; a budget close to what it drew before that (5.3) made the small
// screen re-rasterise every stroke. A budget in screens keeps large displays from re-rasterising
// every frame; a frame that needs more still keeps all it draws and frees the rest
// (RasterCache::MakeRoom).
inline constexpr float kBudgetScreens = 6.5f;
inline constexpr size_t kMinRasterBudget = size_t{4} << 20;
// Text textures beyond this many bytes go early, least recently drawn first: a text in the world
// is rendered anew at every size a gliding camera passes through.
inline constexpr size_t kTextBudget = size_t{1} << 20;
// More separate changed areas than this, or more than this share of the screen, and the whole
// frame is drawn: past that, finding what each area needs costs more than it saves.
inline constexpr size_t kMaxDamageRects = 24;
inline constexpr double kWholeRedrawShare = 0.6;

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
inline SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

struct Texture {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  int64_t lastUsed = 0;
  size_t bytes = 0;  // texels held, for the text budget
};

inline void Free(Texture& t) {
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

inline SDL_FRect ToSdlRect(const Rect& r, float screenH) {
  return {r.x, screenH - (r.y + r.height), r.width, r.height};
}

// The file fontconfig picks for a pattern ("DejaVu Sans:bold"); empty when none.
std::string FontconfigMatch(const char* pattern);

}  // namespace render
using namespace render;  // the header is the renderer's own: no one else sees these names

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
  void Release(SDL_Texture* t);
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

  ~Impl();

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

  static Op CopyOp(SDL_Texture* tex, SDL_Color mod, const SDL_Rect& src, int flip);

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
  static SDL_Rect Outward(float x0, float y0, float x1, float y1);

  void Emit(Op op);

  // The areas that differ between the last frame's operations and this one's, merged; one
  // rectangle of the whole screen when most of it changed.
  void FindDamage();

  // A texture of the surface's pixels. For software drawing it holds them in the target's byte
  // order and is made streaming, the one kind whose pixels SDL lets us read (in place, there).
  SDL_Texture* TextureFrom(SDL_Surface* s);

  // The target's pixels for this frame, when our blitter may draw into them.
  void FindTarget();

  // How our blitter would draw a copy, turned or not; false leaves it to SDL (pixels out of
  // reach). SDL's software renderer turns a copy by scaling the whole texture into a temporary
  // surface, turning that into another and blending the result: a few milliseconds a frame for a
  // hand that wiggles.
  bool AsBlit(const Op& op, Blit::Copy& c, int& texW, int& texH,
              std::optional<Blit::Turn>& turn) const;

  // A copy drawn by our blitter into each of `cuts`; false when its pixels cannot be reached.
  bool DirectCopy(const Op& op, const Blit::Copy& c, const std::optional<Blit::Turn>& turn,
                  int texW, int texH, const Blit::Rect* cuts, size_t count);

  // What is known of a texture's texels while they are still those it was found in.
  const SolidTexels* SolidOf(SDL_Texture* tex, int texH) const;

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
  void Replay();

  // Every operation that reaches into a damaged area drawn there.
  void ReplayAll();

  // Every damaged area is first planned, then drawn: the stand-ins some area shows are made in
  // between, all at once.
  void ReplayCulled();

  // Rasters that whole frames of a glide showed nothing of, and for how many frames in a row. One
  // left wholly hidden that long (the farm's sky behind the hills while the camera closes in)
  // gives its pixels back: its sprite finds a stand-in again, made anew should it show. Only while
  // a camera glides, a still scene magnified: what a panel hides for a while comes back with it.
  std::unordered_map<const SDL_Texture*, int> hiddenFor;
  static constexpr int kHiddenFrames = 20;

  void NoteHiddenRasters();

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
  std::optional<SDL_Rect> EndOnScreen(const Camera& cam) const;

  // After a frame is drawn: which sprites show nothing within the end view, planned on their own
  // (bands of rows from the view's edge, so nothing outside it counts).
  void NoteHiddenAtEnd();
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

  void PlanAreas();

  void PlanArea(const SDL_Rect& area);

  void DrawPlanned(const Planned& p);

  // Whether a raster kept where it was made has no texel short of full alpha.
  bool Opaque(SDL_Texture* tex) const {
    auto it = held.find(tex);
    return it != held.end() && it->second.opaque;
  }

  // The texture SDL draws for `tex`: itself, or the real one behind a stand-in (made now).
  SDL_Texture* Drawable(SDL_Texture* tex);

  void Run(const Op& op);

  // --- [SECTION] Sprites ---------------------------------------------------------------------
  SpriteSource* Source(const std::string& path);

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
                                           float pxH, const SvgRect& visible, const void* user);

  RasterPlan PlanRaster(const SpriteSource& s, float pxW, float pxH, const SvgRect& visible) const;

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
  static std::unique_ptr<Pixels> Rasterise(const std::string& doc, int boxW, int boxH);
  static constexpr uintptr_t kArgbMark = 1, kOpaqueMark = 3;

  // The raster made of rasterised pixels (freed here).
  std::optional<RasterCache::Raster> RasterFromSurface(std::unique_ptr<Pixels> px,
                                                       const RasterPlan& plan);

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
                                                 const void* user, bool mayAsk);

  // The pending raster that serves a sprite of this picture, size class and visible part.
  std::optional<size_t> PendingFor(const std::string& path, int bucket,
                                   const SvgRect& visible) const;

  // Hands a planned raster to the workers; it waits in `pending` until it is taken in.
  void Ask(const SpriteSource& s, PendingRaster p) {
    p.job = jobs.Submit(RasteriseJob(s, p.plan));
    pending.push_back(std::move(p));
  }

  // Takes a pending raster into the cache now (waiting for it), noted as drawn by `user`.
  const RasterCache::Raster* Adopt(size_t index, const void* user);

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
                                                  const RasterPlan& plan) const;

  std::optional<RasterCache::Raster> StandIn(SpriteSource& s, const std::string& path,
                                             RasterPlan plan, std::pair<int, int> size);

  // A plan's rasterising as a job that touches nothing but its own copy of the document.
  static std::function<RasterJobs::Result()> RasteriseJob(const SpriteSource& s,
                                                          const RasterPlan& plan) {
    return [doc = plan.whole() ? s.bytes : plan.cropped, w = plan.boxW,
            h = plan.boxH]() -> RasterJobs::Result { return Rasterise(doc, w, h).release(); };
  }

  // Makes the pixels of the stand-ins in `wanted` (each once), the large ones side by side.
  void Realise(std::vector<SDL_Texture*>& wanted);
  void Realise(SDL_Texture* t) {
    std::vector<SDL_Texture*> one{t};
    Realise(one);
  }

  // A stand-in's pixels, made: kept where they were rasterised, as every raster here is.
  void Fill(SDL_Texture* tex, std::unique_ptr<Pixels> px);

  // A copy within half a pixel of the texture's own size is snapped to it: no scaling at all.
  static SDL_FRect Snapped(const SDL_FRect& dst, int texW, int texH);
  // The whole pixels an unturned copy onto `dst` covers, as the blitters cut them.
  static SDL_Rect CoveredPixels(const SDL_FRect& dst, int texW, int texH) {
    const SDL_FRect at = Snapped(dst, texW, texH);
    return {static_cast<int>(at.x), static_cast<int>(at.y), std::max(1, static_cast<int>(at.w)),
            std::max(1, static_cast<int>(at.h))};
  }

  // A texture for a raster in the target's byte order, set up the way every sprite texture is
  // drawn (tagged by the caller once its pixels are known).
  SDL_Texture* RasterTexture(int w, int h);

  // Makes `plan`'s raster on this thread. One over a band's bytes is made in bands straight into
  // its texture, so a full-size surface never sits beside it.
  std::optional<RasterCache::Raster> MakeRaster(const SpriteSource& s, const RasterPlan& plan);

  // How the rasteriser fits a whole picture into a square box of `box` pixels: the scale and the
  // surface it makes.
  struct Fit {
    float scale = 0;
    int w = 0, h = 0;
  };
  static Fit FitInBox(const SvgInfo& info, int box) {
    const float b = static_cast<float>(box);
    const float scale = std::min(b / info.width, b / info.height);
    return {scale, static_cast<int>(std::ceil(info.width * scale)),
            static_cast<int>(std::ceil(info.height * scale))};
  }

  // The whole picture fitted into the plan's square box, as the rasteriser sizes it itself.
  std::optional<RasterCache::Raster> RasteriseWhole(const SpriteSource& s, const RasterPlan& plan);

  // `part` of the picture (natural pixels) as `w` x `h` texels, in bands of rows: each is cut out
  // of the document, rasterised and copied into the texture before the next, so the texture is
  // the only full-size copy that ever exists and what is rasterised on the side is one band.
  std::optional<RasterCache::Raster> RasteriseBands(const SpriteSource& s, const SvgRect& part,
                                                    int w, int h);

  // `texW` x `texH` texels of `tex` onto `dst`, turned by `angle` degrees about `centre`.
  void DrawTexture(SDL_Texture* tex, const SDL_FRect& dst, Color tint, double angle,
                   SDL_FPoint centre, int flip, int texW, int texH);

  // --- [SECTION] Text ------------------------------------------------------------------------
  const std::string& DefaultFont(bool bold);

  TTF_Font* Font(const std::string& fontAsset, bool bold, int px);
  // Text textures already made from a closed face stay valid; only new text needs a face.
  void CloseLeastRecentFaces(size_t keep);
  int OpenFaces() const {
    return static_cast<int>(
        std::count_if(fonts.begin(), fonts.end(), [](const auto& f) { return f.second.font; }));
  }

  // A white rendering of `text` (colour is applied as a tint, so colour changes cost nothing).
  Texture* TextTexture(const std::string& text, const std::string& font, bool bold, int px,
                       int wrap, int align);

  // Frees text textures not drawn in this frame, least recently drawn first, while over budget.
  void TrimTexts();
  std::unordered_map<std::string, Texture>::iterator DropText(
      std::unordered_map<std::string, Texture>::iterator it) {
    textBytes -= it->second.bytes;
    Free(it->second);
    return texts.erase(it);
  }

  static int HAlign(Align a);
  static int VAlign(Align a);  // 0 top, 1 middle, 2 bottom
  static int TtfAlign(int h) {
    return h == 0   ? TTF_WRAPPED_ALIGN_LEFT
           : h == 1 ? TTF_WRAPPED_ALIGN_CENTER
                    : TTF_WRAPPED_ALIGN_RIGHT;
  }

  // Draws text inside an SDL-space box; returns the drawn box (for the caret).
  SDL_FRect TextInBox(const std::string& text, const std::string& font, bool bold, float pxSize,
                      Color color, Color outline, const SDL_FRect& box, Align anchor, bool wrap);

  // --- [SECTION] Shapes ----------------------------------------------------------------------
  void PushTri(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color col) {
    verts.push_back({a, col, {0, 0}});
    verts.push_back({b, col, {0, 0}});
    verts.push_back({c, col, {0, 0}});
  }
  void PushDisc(SDL_FPoint c, float r, SDL_Color col);
  void FlushGeometry();

  void FillRect(const SDL_FRect& r, Color c, float radius);

  // White with the coverage of a rounded rectangle as alpha; the few shapes a screen uses are
  // kept, the least recently used going first.
  const Texture* RoundedMask(const RoundedKey& key);

  // --- [SECTION] World -----------------------------------------------------------------------
  // Screen point (SDL space) of a world point and the pixels per world unit there.
  bool Project(const Camera& cam, Vector3 world, SDL_FPoint& at, float& ppu) const;

  // Whether a rectangle turned about `centre` misses the clip: separating axes of both boxes.
  static bool OffScreen(const SDL_Rect& clip, const SDL_FPoint corners[4]);

  void DrawSprite(const Camera& cam, const Sprite& sr);

  // The part of the picture (natural pixels) that can show through the clip when it is drawn
  // onto `dst`, turned as given about its pivot: the clip's corners in the picture, boxed.
  bool VisiblePart(const SDL_FRect& dst, Vector2 pivotFraction, bool turned, float cs, float sn,
                   int flip, const SpriteSource& src, SvgRect& out) const;

  // Where the raster's part of the picture lands when the whole picture is drawn onto `dst`
  // (flips mirror which end of it the part sits at).
  static SDL_FRect PartOnScreen(const RasterCache::Raster& r, const SpriteSource& src,
                                const SDL_FRect& dst, int flip);

  void DrawRaster(const RasterCache::Raster& r, const SpriteSource& src, const SDL_FRect& dst,
                  int flip, double angle, SDL_FPoint centre, Color tint);

  static int Bucket(float want) {
    return static_cast<int>(std::ceil(std::log(std::max(want, 1.0f)) / std::log(1.125f) - 1e-4f));
  }

  // The raster of a sprite at its camera's glide end, at the size and part it shows there: in the
  // cache, or asked of the worker (none until it is taken in, or when nothing shows there).
  std::optional<RasterCache::Raster> AskForEnd(const Camera& cam, const Sprite& sr,
                                               SpriteSource& src, Vector2 worldSize, int flip,
                                               double angle);

  // A sprite hidden while its camera glides, asked for at the end framing as if it were shown
  // there: what a game shows on arrival (a hint, the controls) then finds its raster made on the
  // way instead of rasterising it on the arrival frame.
  void PrepareHidden(const Camera& cam, const Sprite& sr);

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
  static Vector2 WorldSize(const Sprite& sr, const SpriteSource& src);

  // A sprite while its camera glides to a known framing: drawn from rasters made once for the
  // end of the glide, or from those already on hand, never rasterised at each size on the way.
  // The raster nearest the size on screen is used while it covers what shows and is scaled by at
  // most two either way; further off, a cropped end raster is drawn over its own part and the
  // nearest one that covers fills the rest. False when nothing on hand covers the sprite.
  bool DrawGliding(const Camera& cam, const Sprite& sr, SpriteSource& src, const SDL_FRect& dst,
                   Vector2 worldSize, int flip, double angle, const SvgRect& visible);

  // A raster drawn through `area` of the viewport only.
  void DrawRasterIn(const SDL_Rect& area, const RasterCache::Raster& r, const SpriteSource& src,
                    const SDL_FRect& dst, int flip, SDL_FPoint centre, Color tint);

  void DrawLine(const Camera& cam, const Line& lr);

  void DrawTextMesh(const Camera& cam, const WorldText& tm);
  // A world text's block per pixel of its size, as last made; a text the camera has left behind
  // is then not made at all (see DrawTextMesh).
  struct TextShape {
    float width = 0, height = 0;
  };
  std::unordered_map<std::string, TextShape> textShapes;
  static constexpr size_t kMaxTextShapes = 256;

  void DrawVideo(const VideoPlayer& vp, const SDL_FRect& area);

  void FillScreenRect(const Rect& pixels, Color c);

  static Rect FractionRect(const Rect& f, float w, float h) {
    const float x0 = std::clamp(f.x, 0.0f, 1.0f), y0 = std::clamp(f.y, 0.0f, 1.0f);
    const float x1 = std::clamp(f.x + f.width, 0.0f, 1.0f),
                y1 = std::clamp(f.y + f.height, 0.0f, 1.0f);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
  }

  void DrawWorld(Runtime& rt);

  // --- [SECTION] UI --------------------------------------------------------------------------
  void DrawUI(Runtime& rt);

  void DrawField(const InputField& field, const Text* style, const SDL_FRect& r, float scale,
                 Runtime& rt);

  void DrawPopup();

  void Evict();
};

}  // namespace engine
