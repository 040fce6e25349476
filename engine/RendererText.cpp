// Text (fonts, text textures under a byte budget) and shapes (filled and rounded rectangles,
// triangles).
#include <fontconfig/fontconfig.h>

#include "engine/RendererImpl.h"

namespace engine {

namespace render {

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

}  // namespace render

const std::string& Renderer::Impl::DefaultFont(bool bold) {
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

TTF_Font* Renderer::Impl::Font(const std::string& fontAsset, bool bold, int px) {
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

void Renderer::Impl::CloseLeastRecentFaces(size_t keep) {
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

Texture* Renderer::Impl::TextTexture(const std::string& text, const std::string& font, bool bold,
                                     int px, int wrap, int align) {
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
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::max(0, wrap)));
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

void Renderer::Impl::TrimTexts() {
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

int Renderer::Impl::HAlign(Align a) {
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

int Renderer::Impl::VAlign(Align a) {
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

SDL_FRect Renderer::Impl::TextInBox(const std::string& text, const std::string& font, bool bold,
                                    float pxSize, Color color, Color outline, const SDL_FRect& box,
                                    Align anchor, bool wrap) {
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

void Renderer::Impl::PushDisc(SDL_FPoint c, float r, SDL_Color col) {
  const int n = std::clamp(static_cast<int>(std::ceil(r * 0.8f)), 8, 40);
  SDL_FPoint prev{c.x + r, c.y};
  for (int i = 1; i <= n; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    const SDL_FPoint p{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    PushTri(c, prev, p, col);
    prev = p;
  }
}

void Renderer::Impl::FlushGeometry() {
  if (verts.empty()) return;
  Op op;
  op.kind = Op::Geometry;
  op.first = opVerts.size();
  op.count = verts.size();
  opVerts.insert(opVerts.end(), verts.begin(), verts.end());
  verts.clear();
  Emit(op);
}

void Renderer::Impl::FillRect(const SDL_FRect& r, Color c, float radius) {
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

const Texture* Renderer::Impl::RoundedMask(const RoundedKey& key) {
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

}  // namespace engine
