// Draws the running scene with SDL_Renderer: cameras by depth with their clears, world sprites,
// lines and texts sorted by order, video pictures, the screen-space UI and the popup overlay.
// The same code draws into a window and, headless, into a software surface, so a screenshot is
// exactly what the window would show.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;

namespace engine {

class UiEventPass;

/// A captured picture: RGBA8, rows from the top, as a PNG viewer shows it.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  /// The pixel at column x, row y counted from the top ({0,0,0,0} outside).
  std::array<uint8_t, 4> At(int x, int y) const;
  /// The pixel at (x, y) with the origin at the bottom-left corner, as input positions are given.
  std::array<uint8_t, 4> AtBottomLeft(int x, int y) const { return At(x, height - 1 - y); }
};

/// What the last frame drew, for tests and the benchmark.
struct RenderStats {
  int sprites = 0, lines = 0, texts = 0, uiNodes = 0, videos = 0;
  int svgRasterisations = 0;  ///< since the renderer was made
  int svgRasters = 0;         ///< SVG rasters held after the frame
  size_t svgRasterBytes = 0;  ///< bytes those rasters hold
  int64_t svgEvictions =
      0;                 ///< rasters freed to keep within the budget, since the renderer was made
  int textRenders = 0;   ///< text textures made since the renderer was made
  size_t textBytes = 0;  ///< bytes the text textures hold after the frame
  int fontFaces = 0;     ///< font faces open after the frame
  int drawOps = 0;       ///< drawing operations the frame is made of
  int64_t redrawnPixels = 0;  ///< pixels drawn again because something in them changed
  /// Pixels operations reached but left undrawn: painted over by solid ones after them, or their
  /// own texels there all see-through.
  int64_t skippedPixels = 0;
};

/// The engine's renderer.
class Renderer {
 public:
  /// Draws into an off-screen software surface of this size (headless runs, tests).
  static std::unique_ptr<Renderer> CreateOffscreen(int width, int height);
  /// Draws into a window; `vsync` asks the driver to wait for the display.
  static std::unique_ptr<Renderer> CreateForWindow(SDL_Window* window, bool vsync);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Resizes the off-screen surface (a window follows its own size).
  void Resize(int width, int height);
  /// Size of what is drawn, in pixels.
  int outputWidth() const;
  int outputHeight() const;
  /// Draws the current runtime's scene, UI and popup overlay.
  void RenderFrame();
  /// Shows the frame in the window (nothing off-screen); nothing when it did not change.
  void Present();
  /// Draws the whole next frame and presents it even if nothing changed (the window was
  /// uncovered or its pixels were lost).
  void Invalidate();
  /// What the last frame drew.
  PixelImage ReadPixels() const;
  /// Reads a PNG file as RGBA8 (empty when it cannot be read).
  static PixelImage LoadPng(const std::string& file);
  /// Writes the last frame as a PNG file; false (logged) on failure.
  bool SavePng(const std::string& file) const;
  /// Lets the renderer show the pressed look of the control under the pointer.
  void SetEventSystem(const UiEventPass* events) { m_events = events; }
  /// Bytes the SVG rasters may hold before those no sprite still draws are freed, least recently
  /// drawn first (six and a half screenfuls of the output unless set; 0 goes back to that).
  void SetRasterBudget(size_t bytes);
  /// Counters of the last frame.
  const RenderStats& stats() const { return m_stats; }
  /// The SDL renderer (examples and the benchmark draw with it directly).
  SDL_Renderer* sdl() const;

  /// The font file used when a text names none: the PAILTAP_FONT setting, else fontconfig's match.
  static std::string DefaultFontFile(bool bold);

  struct Impl;

 private:
  Renderer();
  std::unique_ptr<Impl> m_impl;
  const UiEventPass* m_events = nullptr;
  RenderStats m_stats;
};

}  // namespace engine
