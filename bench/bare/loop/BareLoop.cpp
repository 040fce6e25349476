// The yardstick for whole-process runs of the game: a bare SDL2 program that, each frame, clears
// a screen of the given size and blends one full-screen raster with alpha over it (as a game that
// draws one layer a frame would), headless into a software surface or into a window at the same
// frame cap as the game's windowed loop. With --frames 1 it is the start-up yardstick: open the
// target, make the raster, draw one frame, quit.
// Usage: bare_sdl_loop --size WxH --frames N [--window] [--fps 60]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A raster with every alpha from nearly clear to opaque, so the blend is never skipped.
SDL_Texture* FullScreenRaster(SDL_Renderer* r, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                          static_cast<ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < w; ++x) {
      const Uint32 a = 16 + static_cast<Uint32>((x + y) % 224);
      row[x] =
          a << 24 | static_cast<Uint32>(x % 256) << 16 | static_cast<Uint32>(y % 256) << 8 | 128;
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int w = 1080, h = 1920, frames = 320, fps = 60;
  bool window = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &w, &h);
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (a == "--fps" && i + 1 < argc) {
      fps = std::atoi(argv[++i]);
    } else if (a == "--window") {
      window = true;
    } else {
      std::fprintf(stderr, "usage: bare_sdl_loop --size WxH --frames N [--window] [--fps 60]\n");
      return 2;
    }
  }
  if (SDL_Init(window ? SDL_INIT_VIDEO : 0) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  if (window) {
    // The software renderer into the window's surface, as the game takes on a virtual display.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    win = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
    r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  } else {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  }
  if (!r) {
    std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Texture* raster = FullScreenRaster(r, w, h);
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  for (int f = 0; f < frames; ++f) {
    const Uint64 start = SDL_GetPerformanceCounter();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(r, 90, 160, 230, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, raster, nullptr, nullptr);
    if (window) {
      SDL_RenderPresent(r);
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
      const double budget = 1.0 / fps;
      if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    } else {
      SDL_RenderFlush(r);
    }
  }
  SDL_DestroyTexture(raster);
  SDL_DestroyRenderer(r);
  if (surface) SDL_FreeSurface(surface);
  if (win) SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
