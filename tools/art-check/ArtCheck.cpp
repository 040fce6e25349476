// Art check: loads every packaged SVG the way the game does (SDL2_image), saves PNGs to look at,
// flags SVG features our rasteriser ignores, and composes preview frames of the farm and the
// milking view.
//
// Build (from the repository root):
//   g++ -std=c++20 -O2 -Wall -Wextra -o build/h-art/art-check tools/art-check/ArtCheck.cpp
//   $(pkg-config --cflags --libs SDL2_image SDL2_ttf)
// Use:
//   art-check check  ASSETS OUT        every SVG under ASSETS -> OUT/<path>.png at its own size;
//   lint; exit 1 on failure art-check mock   ASSETS OUT        OUT/main.png, OUT/game_*.png: the
//   two camera framings at 540x960 art-check raster FILE.svg OUT.png WIDTH   one SVG rasterised
//   WIDTH pixels wide art-check backdrop ASSETS OUT.png W H     the main screen without the logo
//   (used by tools/make-intro.sh)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// SVG units per world unit: a picture 120 wide covers 1.2 world units at scale 1.
constexpr float kUnitsPerWorld = 100.0f;
// Text() draws nothing when this font cannot be opened.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The root element's own attributes, e.g. width="120".
std::string RootAttr(const std::string& svg, const std::string& name) {
  size_t root = svg.find("<svg");
  if (root == std::string::npos) return {};
  size_t end = svg.find('>', root);
  std::string tag = svg.substr(root, end - root);
  // The leading space keeps a search for width from matching inside stroke-width.
  size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  // Skips the space, the name, the equals sign and the opening quote: 8 characters for width.
  at += name.size() + 3;
  return tag.substr(at, tag.find('"', at) - at);
}

// The rasteriser sizes the picture by the root width/height, so a sized raster is the same text
// with new ones.
std::string WithSize(std::string svg, int w, int h) {
  size_t root = svg.find("<svg");
  size_t end = svg.find('>', root);
  std::string tag = svg.substr(root, end - root);
  // Swaps the value between the quotes. The attribute has to exist; both callers have already
  // parsed width and height with std::stof, which throws on an empty value.
  auto replace = [&](const std::string& name, int value) {
    size_t at = tag.find(" " + name + "=\"");
    size_t from = at + name.size() + 3;
    tag.replace(from, tag.find('"', from) - from, std::to_string(value));
  };
  replace("width", w);
  replace("height", h);
  // Lets the two axes scale independently, so an udder drawn at 0.35 by 0.7 is really stretched
  // instead of fitted inside the box. The tag text stops before its '>', so appending stays inside
  // the tag.
  if (tag.find("preserveAspectRatio") == std::string::npos) tag += " preserveAspectRatio=\"none\"";
  return svg.replace(root, end - root, tag);
}

// The stream reads text's own buffer, so text must outlive the call; the 1 makes SDL_image close
// the stream. The caller frees the surface, which is null on failure.
SDL_Surface* LoadSvgText(const std::string& text) {
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  return IMG_LoadTyped_RW(rw, 1, "SVG");
}

// Everything in the list is silently dropped by the rasteriser, so a file using it would not look
// as drawn.
std::vector<std::string> Lint(const std::string& svg) {
  std::vector<std::string> problems;
  for (const char* bad : {"<text", "<filter", "<mask", "<clipPath", "<pattern", "<style",
                          "class=", "<use", "<image", "font-", "<symbol", "<tspan", "rgba("})
    if (svg.find(bad) != std::string::npos) problems.push_back(std::string("uses ") + bad);
  for (const char* need : {"width", "height", "viewBox"})
    if (RootAttr(svg, need).empty()) problems.push_back(std::string("no root ") + need);
  if (svg.find("<!--") == std::string::npos || svg.find("<!--") > svg.find("<svg"))
    problems.push_back("no purpose comment before <svg>");
  // Also reported when there is no <svg at all, because npos is larger than any limit.
  if (svg.find("<svg") > 3000) problems.push_back("<svg> starts too late for format sniffing");
  // In bounding-box units the rasteriser takes a bare 1 as one pixel, so such gradients collapse to
  // their last stop.
  for (size_t at = svg.find("Gradient "); at != std::string::npos;
       at = svg.find("Gradient ", at + 1)) {
    // The searched word ends in a space, so it finds opening linearGradient and radialGradient
    // tags that carry attributes, but not their closing tags.
    std::string tag = svg.substr(at, svg.find('>', at) - at);
    if (tag.find("userSpaceOnUse") != std::string::npos) continue;
    for (const char* a : {" x1=\"", " y1=\"", " x2=\"", " y2=\"", " cx=\"", " cy=\"", " r=\"",
                          " fx=\"", " fy=\""}) {
      size_t v = tag.find(a);
      if (v == std::string::npos) continue;
      // q is the value's closing quote, so the character before it is the last of the value:
      // x2="100%" passes and x2="1" is reported.
      size_t q = tag.find('"', v + std::char_traits<char>::length(a));
      if (tag[q - 1] != '%') problems.push_back(std::string("gradient coordinate without %:") + a);
    }
  }
  return problems;
}

// Gathers all the problems of a file before printing them, and goes on to the next file after a
// failure, so one run reports everything. The result is the process exit code.
int Check(const fs::path& assets, const fs::path& out) {
  int failures = 0;
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(assets))
    if (e.path().extension() == ".svg") files.push_back(e.path());
  // Directory iteration has no fixed order; sorting keeps reports comparable between runs.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    fs::path rel = fs::relative(f, assets);
    std::string text = ReadText(f);
    // Loaded from the file at its own width and height, unlike the mock-ups, which resize the text
    // first.
    SDL_Surface* s = IMG_Load(f.string().c_str());
    std::vector<std::string> problems = Lint(text);
    if (!s) problems.push_back(std::string("load failed: ") + IMG_GetError());
    if (s) {
      // A picture that rasterises fully transparent is as broken as one that fails to load.
      SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
      long opaque = 0;
      // RGBA32 keeps alpha in the fourth byte on either byte order, hence the + 3 below. Rows are
      // stepped by pitch because they may be padded.
      auto* px = static_cast<Uint8*>(c->pixels);
      for (int y = 0; y < c->h; ++y)
        for (int x = 0; x < c->w; ++x) opaque += px[y * c->pitch + x * 4 + 3] > 0;
      if (opaque == 0) problems.push_back("renders empty");
      SDL_FreeSurface(c);
      // Keeps the subfolders, so ui/close.svg is saved as OUT/ui/close.png.
      fs::path png = out / rel;
      png.replace_extension(".png");
      fs::create_directories(png.parent_path());
      IMG_SavePNG(s, png.string().c_str());
    }
    std::printf("%-36s %5zu B  %s  %s\n", rel.string().c_str(), text.size(),
                s ? (std::to_string(s->w) + "x" + std::to_string(s->h)).c_str() : "-",
                problems.empty() ? "ok" : "");
    for (auto& p : problems) std::printf("    !! %s\n", p.c_str());
    // Adds one for each file with problems, however many it has.
    failures += !problems.empty();
    if (s) SDL_FreeSurface(s);
  }
  std::printf("%zu files, %d with problems\n", files.size(), failures);
  return failures ? 1 : 0;
}

// ---- preview composition
// -------------------------------------------------------------------------

struct Camera {
  // The world point (cx, cy) lands in the middle of the picture, and halfHeight is half the
  // visible height in world units. The visible width follows from w and h.
  float cx, cy, halfHeight;
  int w, h;
  // Pixels per world unit: a 960-pixel height gives 960 / 5 = 192 for a halfHeight of 2.5 and
  // about 46 for 10.41879.
  float Ppu() const { return h / (2 * halfHeight); }
  float Px(float x) const { return w * 0.5f + (x - cx) * Ppu(); }
  // World y grows upwards and pixel rows grow downwards, hence the minus.
  float Py(float y) const { return h * 0.5f - (y - cy) * Ppu(); }
};

// One picture in the scene. Its pivot is what lands on (x, y), by default its centre, and sx and
// sy scale it around that point. The path is relative to the assets folder.
struct Placed {
  const char* path;
  float x, y;
  float sx = 1, sy = 1;
  float pivotX = 0.5f, pivotY = 0.5f;  // fractions from the left and from the bottom
};

// Paints world-space pictures, lines and text onto one surface through a fixed camera. Nothing is
// sorted: each call paints over the earlier ones, so callers go from back to front and call Save
// last.
class Composer {
 public:
  Composer(fs::path assets, Camera cam) : m_assets(std::move(assets)), m_cam(cam) {
    m_target = SDL_CreateRGBSurfaceWithFormat(0, cam.w, cam.h, 32, SDL_PIXELFORMAT_ARGB8888);
    // Pixels that no picture covers stay magenta in the saved frame.
    SDL_FillRect(m_target, nullptr, SDL_MapRGB(m_target->format, 255, 0, 255));
  }
  ~Composer() { SDL_FreeSurface(m_target); }

  // Finds the picture's world rectangle, converts its corners to pixels and rasterises the SVG at
  // exactly that size, so no bitmap is scaled afterwards.
  void Draw(const Placed& p) {
    std::string text = ReadText(m_assets / p.path);
    float w = std::stof(RootAttr(text, "width")) / kUnitsPerWorld * p.sx;
    float h = std::stof(RootAttr(text, "height")) / kUnitsPerWorld * p.sy;
    // pivotY counts from the bottom: at 1 the top edge lies on p.y, at 0.5 it lies half a height
    // above.
    float left = p.x - p.pivotX * w, top = p.y + (1 - p.pivotY) * h;
    // The edges are rounded, not the size, so two pictures that share a world edge also share the
    // pixel edge.
    int x0 = static_cast<int>(std::lround(m_cam.Px(left))),
        y0 = static_cast<int>(std::lround(m_cam.Py(top)));
    int x1 = static_cast<int>(std::lround(m_cam.Px(left + w))),
        y1 = static_cast<int>(std::lround(m_cam.Py(top - h)));
    // A picture scaled below one pixel still gets one, since a surface needs a positive size.
    SDL_Surface* s = LoadSvgText(WithSize(text, std::max(1, x1 - x0), std::max(1, y1 - y0)));
    // A picture that cannot be rasterised is reported and left out; the rest of the frame is still
    // drawn.
    if (!s) {
      std::fprintf(stderr, "cannot raster %s: %s\n", p.path, IMG_GetError());
      return;
    }
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_Rect dst{x0, y0, s->w, s->h};
    SDL_BlitSurface(s, nullptr, m_target, &dst);
    SDL_FreeSurface(s);
  }

  // A round-capped line as the milk stream would be drawn.
  void Line(float xa, float ya, float xb, float yb, float width, SDL_Color c) {
    float ax = m_cam.Px(xa), ay = m_cam.Py(ya), bx = m_cam.Px(xb), by = m_cam.Py(yb);
    float r = width * m_cam.Ppu() * 0.5f;
    // The box around the segment, widened by the radius plus a pixel for the soft edge.
    int minX = static_cast<int>(std::min(ax, bx) - r - 1),
        maxX = static_cast<int>(std::max(ax, bx) + r + 1);
    int minY = static_cast<int>(std::min(ay, by) - r - 1),
        maxY = static_cast<int>(std::max(ay, by) + r + 1);
    float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // Clipped to the surface, which Blend relies on because it does no bounds check.
    for (int y = std::max(0, minY); y <= std::min(m_cam.h - 1, maxY); ++y)
      for (int x = std::max(0, minX); x <= std::min(m_cam.w - 1, maxX); ++x) {
        // Position of the nearest point on the segment, from 0 to 1. The clamp produces the round
        // caps, and a segment of zero length becomes a dot.
        float t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f) : 0;
        float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
        // Coverage falls from 1 to 0 across one pixel: full at distance r - 0.5, half at r, none
        // at r + 0.5. The colour's alpha then scales it, so 235 gives at most about 0.92.
        float cover =
            std::clamp(r + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f) * c.a / 255.0f;
        if (cover > 0) Blend(x, y, c, cover);
      }
  }

  // Screen-space text like the game's labels: fill with a dark outline, centred on a world point.
  void Text(const char* s, float x, float y, int size, SDL_Color fill) {
    TTF_Font* font = TTF_OpenFont(kFont, size);
    if (!font) return;
    // The outline applies to later renders, so the wide dark copy is made first and the outline is
    // reset to 0 for the fill.
    TTF_SetFontOutline(font, std::max(2, size / 12));
    SDL_Surface* back = TTF_RenderUTF8_Blended(font, s, SDL_Color{60, 35, 20, 255});
    TTF_SetFontOutline(font, 0);
    SDL_Surface* front = TTF_RenderUTF8_Blended(font, s, fill);
    int px = static_cast<int>(m_cam.Px(x)), py = static_cast<int>(m_cam.Py(y));
    int o = std::max(2, size / 12);
    // Blitting uses only the position of a target rectangle, so its size can stay 0.
    SDL_Rect b{px - back->w / 2, py - back->h / 2, 0, 0};
    // The outlined copy is o pixels larger on each side, so the fill moves by o to sit in its
    // middle.
    SDL_Rect f{b.x + o, b.y + o, 0, 0};
    SDL_BlitSurface(back, nullptr, m_target, &b);
    SDL_BlitSurface(front, nullptr, m_target, &f);
    SDL_FreeSurface(back);
    SDL_FreeSurface(front);
    TTF_CloseFont(font);
  }

  bool Save(const fs::path& file) { return IMG_SavePNG(m_target, file.string().c_str()) == 0; }

 private:
  // Mixes c into one pixel with weight a from 0 to 1. Indexing the row as Uint32 depends on the
  // 32-bit format chosen in the constructor.
  void Blend(int x, int y, SDL_Color c, float a) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(m_target->pixels) + y * m_target->pitch);
    Uint8 r, g, b;
    SDL_GetRGB(row[x], m_target->format, &r, &g, &b);
    // Moves d towards s by the share a: 100 towards 200 at 0.5 gives 150.
    auto mix = [a](Uint8 d, Uint8 s) { return static_cast<Uint8>(d + (s - d) * a); };
    row[x] = SDL_MapRGB(m_target->format, mix(r, c.r), mix(g, c.g), mix(b, c.b));
  }

  fs::path m_assets;
  Camera m_cam;
  SDL_Surface* m_target;
};

// The scene as LAYOUT.md places it, back to front.
constexpr float kUdderX[4] = {-0.38f, 0.22f, 0.82f, 1.42f};
// World y of the udders' top edge, where they hang.
constexpr float kUdderTop = -3.25f;

void DrawFarm(Composer& c, bool withTitle, bool master) {
  // The sky comes first because everything after it is painted over it.
  c.Draw({"scenes/game/sky.svg", 0, 0, 10, 10});
  c.Draw({"scenes/game/sun.svg", -4.1f, 4.3f});
  c.Draw({"scenes/game/cloud1.svg", 3.6f, 8.9f});
  c.Draw({"scenes/game/cloud2.svg", -1.2f, 3.3f});
  c.Draw({"scenes/game/hills.svg", 0, -4.5f});
  c.Draw({"scenes/game/barn.svg", 3.5f, 2.4f});
  c.Draw({"scenes/game/fence.svg", 0, -8.9f});
  c.Draw({"scenes/game/cowboy.svg", -4.1f, -7.6f});
  c.Draw({"scenes/game/cow_body.svg", -0.1f, -1.5f});
  (void)withTitle;
  (void)master;
}

// Draws the four udders; stretched is the index, 0 to 3, of the one that gets stretchY, or -1 for
// none. With the pivot on the top edge, a larger scale lengthens an udder downwards only.
void DrawUdders(Composer& c, int stretched, float stretchY) {
  for (int i = 0; i < 4; ++i)
    c.Draw({"scenes/game/udder.svg", kUdderX[i], kUdderTop, 0.35f, i == stretched ? stretchY : 0.4f,
            0.5f, 1.0f});
}

// The milk goes between the two bucket halves, so the front covers it and the end of the stream.
// streamFrom is an udder index, or -1 for no stream; stretchY must match what DrawUdders got, or
// the stream starts away from the tip.
void DrawBucket(Composer& c, float milkY, int streamFrom, float stretchY) {
  c.Draw({"scenes/game/bucket_back.svg", 0.52f, -6.55f});
  c.Draw({"scenes/game/milk.svg", 0.52f, milkY});
  if (streamFrom >= 0) {
    // The stream starts 2.25 times stretchY below the top: at 0.7 that is -3.25 - 1.575 = -4.825.
    float tipX = kUdderX[streamFrom], tipY = kUdderTop - 2.5f * stretchY * 0.9f;
    // The lower end keeps 35% of the udder's distance from the bucket's centre: from x 0.22 the
    // stream lands at 0.52 - 0.105 = 0.415, just above milkY.
    c.Line(tipX, tipY, 0.52f + (tipX - 0.52f) * 0.35f, milkY + 0.05f, 0.07f,
           SDL_Color{255, 255, 255, 235});
  }
  c.Draw({"scenes/game/bucket_front.svg", 0.52f, -6.55f});
}

void DrawLogo(Composer& c, bool master) {
  // The master logo is taller by its crown; its letters line up with the plain logo's.
  c.Draw({master ? "scenes/game/title_master.svg" : "scenes/game/title.svg", 0,
          master ? 7.65f : 7.3f});
}

// Each frame gets its own Composer, so nothing carries over from one picture to the next.
int Mock(const fs::path& assets, const fs::path& out) {
  fs::create_directories(out);
  // Shows about 20.8 world units in height and 11.7 in width.
  const Camera mainCam{0, 0, 10.41879f, 540, 960};
  // Centred on the bucket's x, it shows 5 units in height and about 2.8 in width.
  const Camera gameCam{0.52f, -5.39f, 2.5f, 540, 960};
  {
    Composer c(assets, mainCam);
    DrawFarm(c, true, false);
    DrawUdders(c, -1, 0.4f);
    DrawBucket(c, -6.2f, -1, 0.4f);
    DrawLogo(c, false);
    c.Text("tap to start", 0, 5.35f, 30, SDL_Color{255, 255, 255, 255});
    c.Text("Last: 23.4 s", 0, -8.55f, 22, SDL_Color{255, 240, 200, 255});
    c.Text("Best: 18.92 s", 0, -9.35f, 22, SDL_Color{255, 240, 200, 255});
    // Each icon is drawn after its button, at the same place and scale, so it lies centred on top.
    c.Draw({"ui/button_round.svg", -4.9f, 9.5f, 0.9f, 0.9f});
    c.Draw({"ui/icon_settings.svg", -4.9f, 9.5f, 0.9f, 0.9f});
    c.Draw({"ui/button_round.svg", -3.6f, 9.5f, 0.9f, 0.9f});
    c.Draw({"ui/icon_trophy.svg", -3.6f, 9.5f, 0.9f, 0.9f});
    c.Draw({"ui/button_round.svg", 4.9f, 9.5f, 0.9f, 0.9f});
    c.Draw({"ui/icon_sound_on.svg", 4.9f, 9.5f, 0.9f, 0.9f});
    c.Save(out / "main.png");
  }
  {
    Composer c(assets, mainCam);
    DrawFarm(c, true, true);
    DrawUdders(c, -1, 0.4f);
    DrawBucket(c, -6.2f, -1, 0.4f);
    DrawLogo(c, true);
    c.Save(out / "main_master.png");
  }
  // One game frame: milk is the y of the milk picture's centre, so a higher value means a fuller
  // bucket; stretched picks both the longer udder and the source of the stream.
  struct Shot {
    const char* name;
    float milk;
    int stretched;
    float sy;
    bool hand;
  };
  for (Shot s : {Shot{"game_ready.png", -6.6f, -1, 0.4f, true},
                 Shot{"game_stroke.png", -6.4f, 1, 0.7f, false},
                 Shot{"game_half.png", -6.4f, 2, 0.55f, false},
                 Shot{"game_full.png", -6.2f, -1, 0.4f, false}}) {
    Composer c(assets, gameCam);
    DrawFarm(c, false, false);
    DrawUdders(c, s.stretched, s.sy);
    DrawBucket(c, s.milk, s.stretched, s.sy);
    if (s.hand) {
      c.Draw({"scenes/game/hand_circle.svg", kUdderX[1], -3.7f});
      // The pivot puts a point near the hand's top edge, left of its middle, on the circle's
      // centre.
      c.Draw({"scenes/game/hand.svg", kUdderX[1], -3.7f, 1, 1, 0.317f, 0.97f});
    }
    c.Text("Time: 7.25 s", 0.52f - 0.75f, -3.05f, 26, SDL_Color{255, 255, 255, 255});
    c.Text("42%", 0.52f + 1.0f, -3.05f, 26, SDL_Color{255, 255, 255, 255});
    c.Draw({"ui/button_round.svg", -0.55f, -7.45f, 0.55f, 0.55f});
    c.Draw({"ui/icon_back.svg", -0.55f, -7.45f, 0.55f, 0.55f});
    c.Save(out / s.name);
  }
  // Panels over the main screen to judge the UI pieces together.
  {
    Composer c(assets, mainCam);
    DrawFarm(c, true, false);
    DrawUdders(c, -1, 0.4f);
    DrawBucket(c, -6.2f, -1, 0.4f);
    c.Draw({"ui/panel.svg", 0, 0.5f, 1.0f, 1.0f});
    c.Draw({"ui/close.svg", 4.1f, 5.3f, 0.7f, 0.7f});
    c.Draw({"ui/button_wide.svg", 0, -3.2f, 1.0f, 1.0f});
    c.Draw({"ui/checkmark.svg", -2.5f, 1.0f, 0.6f, 0.6f});
    c.Draw({"ui/button_round.svg", 2.5f, 1.0f, 0.8f, 0.8f});
    c.Draw({"ui/icon_sound_off.svg", 2.5f, 1.0f, 0.8f, 0.8f});
    c.Draw({"ui/bar_back.svg", 0, -6.0f});
    c.Draw({"ui/bar_fill.svg", -0.75f, -6.0f, 0.5f, 1.0f});
    c.Text("High scores", 0, 4.6f, 30, SDL_Color{255, 255, 255, 255});
    c.Text("Play again", 0, -3.2f, 26, SDL_Color{255, 255, 255, 255});
    c.Save(out / "panel.png");
  }
  std::printf("mock-ups written to %s\n", out.string().c_str());
  return 0;
}

// Scales to the wanted width and keeps the proportions: a 120 by 80 picture at width 300 becomes
// 300 by 200.
int Raster(const fs::path& svg, const fs::path& png, int width) {
  std::string text = ReadText(svg);
  float w = std::stof(RootAttr(text, "width")), h = std::stof(RootAttr(text, "height"));
  SDL_Surface* s = LoadSvgText(WithSize(text, width, static_cast<int>(std::lround(width * h / w))));
  if (!s) return std::fprintf(stderr, "%s: %s\n", svg.string().c_str(), IMG_GetError()), 1;
  int rc = IMG_SavePNG(s, png.string().c_str());
  SDL_FreeSurface(s);
  return rc ? 1 : 0;
}

int Backdrop(const fs::path& assets, const fs::path& png, int w, int h) {
  // Uses the main screen's halfHeight, so the visible world height stays the same for any size and
  // the w to h ratio decides how much shows at the sides.
  Composer c(assets, Camera{0, 0, 10.41879f, w, h});
  DrawFarm(c, false, false);
  DrawUdders(c, -1, 0.4f);
  DrawBucket(c, -6.2f, -1, 0.4f);
  return c.Save(png) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: art-check check|mock ASSETS OUT | raster SVG PNG WIDTH | backdrop ASSETS "
                 "PNG W H\n");
    return 2;
  }
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  std::string mode = argv[1];
  // Stays 2, the usage error code, when the mode is unknown or its argument count does not match.
  int rc = 2;
  if (mode == "check" && argc == 4)
    rc = Check(argv[2], argv[3]);
  else if (mode == "mock" && argc == 4)
    rc = Mock(argv[2], argv[3]);
  else if (mode == "raster" && argc == 5)
    rc = Raster(argv[2], argv[3], std::atoi(argv[4]));
  else if (mode == "backdrop" && argc == 6)
    rc = Backdrop(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  TTF_Quit();
  IMG_Quit();
  return rc;
}
