// Scaled copies into memory. Bilinear sampling follows the software renderer's stretch to the
// bit: 16.16 steps from texel centres, seven bits of weight, vertical then horizontal, edge
// texels repeated; tint and blending then follow its blitters (rounded where they truncate, a
// level at most apart).
#include "engine/Blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Where one destination pixel samples along one axis: two texels and the second one's weight.
struct Tap {
  int i0 = 0, i1 = 0;
  uint32_t w = 0;  // 0..128
};

constexpr uint32_t kOne = 128;  // seven bits of weight

// The taps of destination pixels [from, to) of `dstN` stretched from `srcN` texels starting at
// `srcStart`, mirrored when `flip`.
void Taps(std::vector<Tap>& out, int srcStart, int srcN, int dstN, int from, int to, bool flip,
          Blit::Filter filter) {
  out.resize(static_cast<size_t>(to - from));
  const int64_t step = (static_cast<int64_t>(srcN) << 16) / dstN;
  const int64_t start = (int64_t{0x8000} * srcN) / dstN - 0x8000;
  for (int i = from; i < to; ++i) {
    const int j = flip ? dstN - 1 - i : i;  // mirrored after scaling
    Tap t;
    if (srcN == dstN) {
      t.i0 = t.i1 = j;
    } else if (filter == Blit::Filter::Nearest) {
      const int64_t pos = step / 2 + static_cast<int64_t>(j) * step;
      t.i0 = t.i1 = std::min(srcN - 1, static_cast<int>(pos >> 16));
    } else if (srcN == 1) {
      t.i0 = t.i1 = 0;
    } else {
      const int64_t fp = start + static_cast<int64_t>(j) * step;
      if (fp < 0) {
        t.i0 = 0, t.i1 = 1, t.w = 0;
      } else if (static_cast<int>(fp >> 16) > srcN - 2) {
        t.i0 = srcN - 2, t.i1 = srcN - 1, t.w = kOne;
      } else {
        t.i0 = static_cast<int>(fp >> 16);
        t.i1 = t.i0 + 1;
        t.w = static_cast<uint32_t>(fp >> 9) & (kOne - 1);
      }
    }
    t.i0 += srcStart;
    t.i1 += srcStart;
    out[static_cast<size_t>(i - from)] = t;
  }
}

// Two pixels mixed channel by channel, `wb` of 128 parts the second: two channels at a time in
// the halves of a word, each truncated as a channel of its own would be.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t wb) {
  const uint32_t wa = kOne - wb;
  const uint32_t lo = (((a & 0x00ff00ffu) * wa + (b & 0x00ff00ffu) * wb) >> 7) & 0x00ff00ffu;
  const uint32_t hi =
      ((((a >> 8) & 0x00ff00ffu) * wa + ((b >> 8) & 0x00ff00ffu) * wb) >> 7) & 0x00ff00ffu;
  return lo | hi << 8;
}

// v / 255 rounded, for v up to 255 * 255.
inline uint32_t Div255(uint32_t v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

inline uint32_t Tinted(uint32_t p, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return Div255((p >> 24) * a) << 24 | Div255((p >> 16 & 0xffu) * r) << 16 |
         Div255((p >> 8 & 0xffu) * g) << 8 | Div255((p & 0xffu) * b);
}

// Straight-alpha "over": the texel's colour by its alpha, what is there by the rest.
inline uint32_t Over(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const uint32_t k = 255 - a;
  const auto channel = [&](int shift) {
    return Div255((s >> shift & 0xffu) * a) + Div255((d >> shift & 0xffu) * k);
  };
  return (a + Div255((d >> 24) * k)) << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

const uint32_t* Row(const Blit::Source& s, int y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s.pixels) +
                                           static_cast<ptrdiff_t>(y) * s.pitch);
}
uint32_t* Row(const Blit::Target& t, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(t.pixels) +
                                     static_cast<ptrdiff_t>(y) * t.pitch);
}

}  // namespace

void Blit::Draw(const Source& source, const Target& target, const Copy& copy, const Rect& clip) {
  if (!source.pixels || !target.pixels) return;
  // The texels asked for, kept within the source.
  const int sx0 = std::max(0, copy.src.x), sy0 = std::max(0, copy.src.y);
  const int sx1 = std::min(source.width, copy.src.x + copy.src.w);
  const int sy1 = std::min(source.height, copy.src.y + copy.src.h);
  const Rect& d = copy.dst;
  if (sx1 <= sx0 || sy1 <= sy0 || d.w <= 0 || d.h <= 0) return;
  // The destination pixels drawn: inside the copy, the clip and the target.
  const int x0 = std::max({d.x, clip.x, 0}), y0 = std::max({d.y, clip.y, 0});
  const int x1 = std::min({d.x + d.w, clip.x + clip.w, target.width});
  const int y1 = std::min({d.y + d.h, clip.y + clip.h, target.height});
  if (x1 <= x0 || y1 <= y0) return;

  thread_local std::vector<Tap> columns, rows;
  Taps(columns, sx0, sx1 - sx0, d.w, x0 - d.x, x1 - d.x, copy.flipX, copy.filter);
  Taps(rows, sy0, sy1 - sy0, d.h, y0 - d.y, y1 - d.y, copy.flipY, copy.filter);
  const bool tint = copy.r != 255 || copy.g != 255 || copy.b != 255 || copy.a != 255;
  const bool straight = sx1 - sx0 == d.w && !copy.flipX;  // each row a run of texels
  const int n = x1 - x0;

  for (int y = y0; y < y1; ++y) {
    const Tap& ty = rows[static_cast<size_t>(y - y0)];
    const uint32_t* s0 = Row(source, ty.i0);
    const uint32_t* s1 = Row(source, ty.i1);
    uint32_t* out = Row(target, y) + x0;
    if (straight && ty.w == 0) {
      // Texel for texel along the row: no sampling at all.
      const uint32_t* in = s0 + columns[0].i0;
      if (!tint && !copy.blend) {
        std::memcpy(out, in, static_cast<size_t>(n) * 4);
      } else if (!tint) {
        for (int i = 0; i < n; ++i) out[i] = Over(in[i], out[i]);
      } else {
        for (int i = 0; i < n; ++i) {
          const uint32_t p = Tinted(in[i], copy.r, copy.g, copy.b, copy.a);
          out[i] = copy.blend ? Over(p, out[i]) : p;
        }
      }
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const Tap& tx = columns[static_cast<size_t>(i)];
      uint32_t p;
      if (tx.w == 0 && ty.w == 0) {
        p = s0[tx.i0];
      } else {
        p = Mix(Mix(s0[tx.i0], s1[tx.i0], ty.w), Mix(s0[tx.i1], s1[tx.i1], ty.w), tx.w);
      }
      if (tint) p = Tinted(p, copy.r, copy.g, copy.b, copy.a);
      out[i] = copy.blend ? Over(p, out[i]) : p;
    }
  }
}

}  // namespace engine
