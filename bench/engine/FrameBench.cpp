// One headless frame of the demonstration scene at 540 x 960 against a bare SDL2 loop that draws
// the same picture (same sprites, line, texts and UI shapes, all prepared up front) with the same
// software renderer. The engine's overhead is the difference: scene walk, layout, projection,
// cache look-ups. BM_EngineVsBare runs both in the same iteration and reports the ratio.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/DemoScene.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/SceneLoader.h"
#include "engine/UiEventPass.h"

namespace {

// Two fixtures do all their setup in their constructors and expose a Run() that draws one frame,
// so the benchmark loops time drawing alone. EngineFrame loads a scene into a runtime and draws it
// through an off-screen renderer, while BareFrame fills textures and vertex lists once and replays
// them. Two benchmarks time each fixture alone, and the last alternates them and splits the
// thread's CPU time between them. BareFrame's coordinates are written out for this frame size (270
// is half of 540), so changing the size here does not move its picture.
constexpr int kW = 540, kH = 960;

// Member order matters: events is built on rt, and the renderer, which is given a pointer to
// events, is destroyed before both.
struct EngineFrame {
  engine::Runtime rt;
  engine::UiEventPass events{rt};
  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::CreateOffscreen(kW, kH);
  EngineFrame() {
    // A fixed step advances every frame by the same 1/60 s, however long the frame took to draw.
    rt.SetClockMode(engine::ClockMode::FixedStep, 1.0 / 60);
    rt.SetScreen(kW, kH, 96);
    renderer->SetEventSystem(&events);
    engine::RegisterDemoScene();
    rt.scenes().LoadNow(engine::kDemoSceneName);
    for (int i = 0; i < 3; ++i) Run();  // caches warm, as in a running game
  }
  void Run() {
    rt.RunFrame([this] { renderer->RenderFrame(); });
  }
};

// The same picture drawn straight with SDL: every texture and vertex list made beforehand.
struct BareFrame {
  // The software renderer draws into this surface, so it must be created first and freed last.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture *shape = nullptr, *dot = nullptr;
  // Glyphs are stored white, and color is applied only when Run() draws them.
  struct TextTex {
    SDL_Texture* tex;
    SDL_FRect dst;
    SDL_Color color;
  };
  std::vector<TextTex> texts;
  std::vector<SDL_Vertex> line, shapes;

  // Takes ownership of s: the texture has its own copy of the pixels, so the surface is freed here
  // and callers must not touch it again.
  static SDL_Texture* Load(SDL_Renderer* r, SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_FreeSurface(s);
    return t;
  }
  void Tri(std::vector<SDL_Vertex>& v, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color col) {
    v.push_back({a, col, {}});
    v.push_back({b, col, {}});
    v.push_back({c, col, {}});
  }
  // A fan of n triangles round c, with n growing with the radius but held between 8 and 40. Radius
  // 9.6 gives ceil(7.68) = 8 triangles, and radius 18 gives ceil(14.4) = 15.
  void Disc(std::vector<SDL_Vertex>& v, SDL_FPoint c, float rad, SDL_Color col) {
    const int n = std::clamp(static_cast<int>(std::ceil(rad * 0.8f)), 8, 40);
    SDL_FPoint prev{c.x + rad, c.y};
    for (int i = 1; i <= n; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
      SDL_FPoint p{c.x + rad * std::cos(a), c.y + rad * std::sin(a)};
      Tri(v, c, prev, p, col);
      prev = p;
    }
  }
  // Builds a full-height middle column, a shorter strip on each side and a disc at each corner. It
  // needs w and h of at least 2 * rad. At the limit, as with height 18 and radius 9, the side
  // strips have no height and the discs alone form the ends.
  void Rounded(SDL_FRect q, float rad, SDL_Color col) {
    Tri(shapes, {q.x + rad, q.y}, {q.x + q.w - rad, q.y}, {q.x + q.w - rad, q.y + q.h}, col);
    Tri(shapes, {q.x + rad, q.y}, {q.x + q.w - rad, q.y + q.h}, {q.x + rad, q.y + q.h}, col);
    Tri(shapes, {q.x, q.y + rad}, {q.x + rad, q.y + rad}, {q.x + rad, q.y + q.h - rad}, col);
    Tri(shapes, {q.x, q.y + rad}, {q.x + rad, q.y + q.h - rad}, {q.x, q.y + q.h - rad}, col);
    Tri(shapes, {q.x + q.w - rad, q.y + rad}, {q.x + q.w, q.y + rad}, {q.x + q.w, q.y + q.h - rad},
        col);
    Tri(shapes, {q.x + q.w - rad, q.y + rad}, {q.x + q.w, q.y + q.h - rad},
        {q.x + q.w - rad, q.y + q.h - rad}, col);
    for (SDL_FPoint c :
         {SDL_FPoint{q.x + rad, q.y + rad}, SDL_FPoint{q.x + q.w - rad, q.y + rad},
          SDL_FPoint{q.x + q.w - rad, q.y + q.h - rad}, SDL_FPoint{q.x + rad, q.y + q.h - rad}})
      Disc(shapes, c, rad, col);
  }
  void Text(TTF_Font* f, const char* s, float cx, float cy, SDL_Color col) {
    // White text lets the colour modulation in Run() give exactly col. Wrap width 0 breaks lines
    // only at newlines.
    SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(f, s, SDL_Color{255, 255, 255, 255}, 0);
    // The size is read before Load frees the surface.
    const float w = static_cast<float>(surf->w), h = static_cast<float>(surf->h);
    texts.push_back({Load(r, surf), {cx - w / 2, cy - h / 2, w, h}, col});
  }

  BareFrame() {
    TTF_Init();
    const std::string svg = engine::Resources::Path("common/demo-shape.svg");
    shape = Load(r, IMG_LoadSizedSVG_RW(SDL_RWFromFile(svg.c_str(), "rb"), 193, 193));
    dot = Load(r, IMG_Load(engine::Resources::Path("common/demo-dot.png").c_str()));
    TTF_Font* bold53 = TTF_OpenFont(engine::Renderer::DefaultFontFile(true).c_str(), 53);
    TTF_Font* bold30 = TTF_OpenFont(engine::Renderer::DefaultFontFile(true).c_str(), 30);
    TTF_Font* bold28 = TTF_OpenFont(engine::Renderer::DefaultFontFile(true).c_str(), 28);
    TTF_Font* reg22 = TTF_OpenFont(engine::Renderer::DefaultFontFile(false).c_str(), 22);
    Text(bold53, "Pailtap engine", 270, 192, {20, 20, 51, 255});
    // Texts are drawn in the order added, so this translucent copy, one pixel right and down, lies
    // under the white one as its shadow.
    Text(bold30, "Not clicked", 271, 56, {0, 0, 0, 153});
    Text(bold30, "Not clicked", 270, 55, {255, 255, 255, 255});
    Text(bold28, "Press me", 270, 810, {255, 255, 255, 255});
    Text(reg22, "Nickname", 240, 900, {26, 26, 26, 128});
    // The glyphs are already in textures, so the fonts are no longer needed.
    for (TTF_Font* f : {bold53, bold30, bold28, reg22}) TTF_CloseFont(f);
    // The stream: three points, two segments, round joints and caps.
    const SDL_FPoint pts[3] = {{78, 729.6f}, {270, 662.4f}, {462, 729.6f}};
    const SDL_Color blue{26, 38, 140, 255};
    for (int i = 0; i < 2; ++i) {
      const SDL_FPoint a = pts[i], b = pts[i + 1];
      const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      // The segment's normal, scaled to half the stroke width of 19.2. The first segment has dx =
      // 192, dy = -67.2 and len about 203.4, so the offset is about (3.17, 9.06).
      const float nx = -dy / len * 9.6f, ny = dx / len * 9.6f;
      Tri(line, {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, blue);
      Tri(line, {a.x + nx, a.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, blue);
    }
    for (SDL_FPoint p : pts) Disc(line, p, 9.6f, blue);
    // List order is paint order: the 400-wide track comes before its 40-wide fill, and the outer
    // box before the smaller one inside it.
    Rounded({70, 106, 400, 18}, 9, {51, 51, 51, 255});
    Rounded({70, 106, 40, 18}, 9, {102, 204, 77, 255});
    Rounded({130, 772.5f, 280, 75}, 18, {217, 51, 64, 255});
    Rounded({42.5f, 872.5f, 55, 55}, 9, {255, 255, 255, 230});
    Rounded({52.5f, 882.5f, 35, 35}, 5, {38, 153, 51, 255});
    Rounded({170, 875, 320, 50}, 7, {255, 255, 255, 242});
  }
  ~BareFrame() {
    // Textures go before the renderer that owns them, as destroying the renderer would free them
    // too.
    for (auto& t : texts) SDL_DestroyTexture(t.tex);
    SDL_DestroyTexture(shape);
    SDL_DestroyTexture(dot);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
    TTF_Quit();
  }
  void Run() {
    // The background overwrites the last frame without blending.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    const SDL_FRect all{0, 0, kW, kH};
    SDL_SetRenderDrawColor(r, 135, 199, 235, 255);
    SDL_RenderFillRectF(r, &all);
    // Untextured geometry takes its blend mode from the renderer, so the translucent shapes below
    // depend on this call.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    const SDL_FRect dotDst{52.8f, 547.2f, 96, 96};
    // SDL angles run clockwise, so -30 turns the sprite anticlockwise, about its centre because no
    // pivot is given.
    SDL_RenderCopyExF(r, dot, nullptr, &dotDst, -30, nullptr, SDL_FLIP_NONE);
    const SDL_FRect shapeDst{174, 268.8f, 192, 192};
    SDL_RenderCopyF(r, shape, nullptr, &shapeDst);
    // Without an index list, each three consecutive vertices form one triangle, which is the
    // layout Tri writes.
    SDL_RenderGeometry(r, nullptr, line.data(), static_cast<int>(line.size()), nullptr, 0);
    SDL_RenderGeometry(r, nullptr, shapes.data(), static_cast<int>(shapes.size()), nullptr, 0);
    for (auto& t : texts) {
      SDL_SetTextureColorMod(t.tex, t.color.r, t.color.g, t.color.b);
      SDL_SetTextureAlphaMod(t.tex, t.color.a);
      SDL_RenderCopyF(r, t.tex, nullptr, &t.dst);
    }
    // SDL may queue draw calls, so the flush makes the pixel work happen inside the measured time.
    SDL_RenderFlush(r);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  EngineFrame e;
  for (auto _ : state) e.Run();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

void BM_BareSdlFrame(benchmark::State& state) {
  BareFrame b;
  for (auto _ : state) b.Run();
}
BENCHMARK(BM_BareSdlFrame)->Unit(benchmark::kMicrosecond);

// CPU time of this thread, so other work on a busy machine does not count against either loop.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Both loops in the same iteration, interleaved, so machine noise hits them alike.
void BM_EngineVsBare(benchmark::State& state) {
  EngineFrame e;
  BareFrame b;
  double engineSec = 0, bareSec = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    e.Run();
    // One reading ends the engine's share and starts the bare loop's, so no time falls between
    // them.
    const double t1 = ThreadSeconds();
    b.Run();
    const double t2 = ThreadSeconds();
    engineSec += t1 - t0;
    bareSec += t2 - t1;
    ++n;
  }
  // Mean per iteration in microseconds: 0.5 s over 1000 iterations gives 500.
  state.counters["engine_us"] = engineSec / static_cast<double>(n) * 1e6;
  state.counters["bare_us"] = bareSec / static_cast<double>(n) * 1e6;
  // The ratio is taken from the totals, so 0.3 s against 0.2 s gives 1.5. It is 0 if the clock
  // recorded no time for the bare loop.
  state.counters["ratio"] = bareSec > 0 ? engineSec / bareSec : 0;
}
BENCHMARK(BM_EngineVsBare)->Unit(benchmark::kMicrosecond);

}  // namespace
