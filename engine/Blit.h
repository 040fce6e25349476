// Copies of 32-bit pixels into a target held in memory, scaled or not: bilinear or nearest,
// blended by straight alpha or copied, tinted, mirrored, clipped to a rectangle. It samples the
// way the software renderer's own stretch does (texel centres, the edge texels repeated), so a
// frame drawn with it shows the same picture, without a temporary surface for every copy.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

/// Scaled and plain copies between pixel buffers; pure arithmetic, safe on any thread.
class Blit {
 public:
  /// A rectangle of whole pixels, origin top-left.
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  /// Read-only pixels: 32 bits each, alpha in the top byte, rows `pitch` bytes apart.
  struct Source {
    const void* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
  };
  /// Pixels drawn into, in the same byte order as the sources.
  struct Target {
    void* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
  };
  /// How texels are picked between texel centres.
  enum class Filter : uint8_t { Nearest, Bilinear };
  /// Where one destination pixel samples along one axis: two texels and the second one's
  /// weight in 128ths.
  struct Tap {
    int i0 = 0, i1 = 0;
    uint32_t w = 0;
  };
  /// The taps of destination pixels [from, to) of `dstN` stretched from `srcN` texels starting at
  /// `srcStart`, mirrored when `flip`: how Draw samples (texel centres in 16.16 steps, the edge
  /// texels repeated).
  static void Taps(std::vector<Tap>& out, int srcStart, int srcN, int dstN, int from, int to,
                   bool flip, Filter filter);

  /// One copy: texels `src` stretched onto `dst`.
  struct Copy {
    Rect src;                           ///< texels copied (kept within the source)
    Rect dst;                           ///< where they land, stretched to fill it
    bool flipX = false;                 ///< mirrored left to right
    bool flipY = false;                 ///< mirrored top to bottom
    uint8_t r = 255, g = 255, b = 255;  ///< tint, multiplying each colour channel
    uint8_t a = 255;                    ///< multiplies each texel's alpha
    bool blend = true;                  ///< false: texels replace what is there, alpha included
    Filter filter = Filter::Bilinear;
  };

  /// Draws `copy` of `source` into `target`, touching only pixels inside `clip` (and the
  /// target). Nothing happens for an empty source or destination.
  static void Draw(const Source& source, const Target& target, const Copy& copy, const Rect& clip);

  /// A copy turned clockwise on screen by `degrees` about `centre`, a point given from the
  /// destination's top-left corner; mirroring applies before the turn.
  struct Turn {
    double degrees = 0;
    float centreX = 0, centreY = 0;
  };
  /// Draws `copy` turned: each pixel whose centre falls inside the turned destination samples
  /// the texels under it, the rest are left alone.
  static void DrawTurned(const Source& source, const Target& target, const Copy& copy,
                         const Turn& turn, const Rect& clip);

  /// The ways Draw can do its work: plain C++, or vector code of some width. Each gives the same
  /// bytes; Draw takes the widest this build and processor have.
  enum class Path : uint8_t { Portable, Sse2, Avx2 };
  /// Whether this build, on this processor, can take `path`.
  static bool Has(Path path);
  /// Draw by `path` (one that Has), so the paths can be held against each other.
  static void DrawBy(Path path, const Source& source, const Target& target, const Copy& copy,
                     const Rect& clip);
  /// DrawTurned by `path` (one that Has); the vector paths share one kernel four pixels wide.
  static void DrawTurnedBy(Path path, const Source& source, const Target& target, const Copy& copy,
                           const Turn& turn, const Rect& clip);
};

}  // namespace engine
