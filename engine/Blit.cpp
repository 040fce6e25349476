// Scaled copies into memory. Bilinear sampling follows the software renderer's stretch to the
// bit: 16.16 steps from texel centres, seven bits of weight, vertical then horizontal, edge
// texels repeated; tint and blending then follow its blitters (rounded where they truncate, a
// level at most apart).
#include "engine/Blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// (x / 255) rounded in both halves of a word, each up to 255 * 255.
inline uint32_t Div255Pair(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

// Straight-alpha "over": the texel's colour by its alpha, what is there by the rest; two
// channels at a time, alpha riding with green against a full source alpha.
inline uint32_t Over(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const uint32_t k = 255 - a;
  const uint32_t rb = Div255Pair((s & 0x00ff00ffu) * a + (d & 0x00ff00ffu) * k);
  const uint32_t ag =
      Div255Pair((((s >> 8) & 0xffu) | 0x00ff0000u) * a + ((d >> 8) & 0x00ff00ffu) * k);
  return rb | ag << 8;
}

#if defined(__SSE2__)
// Two pixels at a time, a channel in each 16-bit lane; the same sums, truncations and roundings
// as the one-pixel forms above, so either gives the same bytes.
inline __m128i Widen(uint32_t a, uint32_t b) {
  return _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a)),
                           _mm_setzero_si128());
}
inline __m128i Weights(uint32_t wa, uint32_t wb) {
  const auto a = static_cast<int16_t>(wa), b = static_cast<int16_t>(wb);
  return _mm_set_epi16(b, b, b, b, a, a, a, a);
}
inline __m128i MixV(__m128i a, __m128i b, __m128i wb) {
  const __m128i wa = _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(kOne)), wb);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 7);
}
inline __m128i Div255V(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
inline __m128i OverV(__m128i s, __m128i d) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i full = _mm_or_si128(s, alphaLanes);  // the source's alpha lane as 255
  const __m128i s255 = _mm_and_si128(full, _mm_set1_epi16(255));
  const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return Div255V(_mm_add_epi16(_mm_mullo_epi16(s255, a), _mm_mullo_epi16(d, k)));
}
inline void Store2(uint32_t* out, __m128i p) {
  const __m128i packed = _mm_packus_epi16(p, p);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
}
#endif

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
  // The source columns this copy reads; mixing rows over them first pays unless the copy shrinks
  // a lot (then most of them are never read).
  int span0 = columns[0].i0, span1 = columns[0].i1 + 1;
  for (const Tap& t : columns) span0 = std::min(span0, t.i0), span1 = std::max(span1, t.i1 + 1);
  const bool spanOk = span1 - span0 <= 2 * n;
  thread_local std::vector<uint32_t> mixed;
  if (spanOk) mixed.resize(static_cast<size_t>(span1 - span0));

  // The last steps of every pixel: tinted, then blended over what is there or put in its place.
  const auto put = [&](uint32_t* out, uint32_t p) {
    if (tint) p = Tinted(p, copy.r, copy.g, copy.b, copy.a);
    *out = copy.blend ? Over(p, *out) : p;
  };
#if defined(__SSE2__)
  const __m128i tintV =
      _mm_set_epi16(copy.a, copy.r, copy.g, copy.b, copy.a, copy.r, copy.g, copy.b);
  // `alphas`: the texels' alphas anded and ored; all see-through leaves the pixels as they are,
  // all solid replaces them (the mix of solid texels is solid).
  const auto put2 = [&](uint32_t* out, __m128i p, uint32_t allAlpha, uint32_t anyAlpha) {
    if (copy.blend && anyAlpha == 0) return;
    if (tint) p = Div255V(_mm_mullo_epi16(p, tintV));
    if (copy.blend && !(allAlpha == 255 && copy.a == 255)) {
      uint32_t d[2];
      std::memcpy(d, out, sizeof d);
      p = OverV(p, Widen(d[0], d[1]));
    }
    Store2(out, p);
  };
#endif

  for (int y = y0; y < y1; ++y) {
    const Tap& ty = rows[static_cast<size_t>(y - y0)];
    const uint32_t* s0 = Row(source, ty.i0);
    const uint32_t* s1 = Row(source, ty.i1);
    uint32_t* out = Row(target, y) + x0;
    int i = 0;
    if (straight && ty.w == 0) {
      // Texel for texel along the row: no sampling at all.
      const uint32_t* in = s0 + columns[0].i0;
      if (!tint && !copy.blend) {
        std::memcpy(out, in, static_cast<size_t>(n) * 4);
        continue;
      }
#if defined(__SSE2__)
      for (; i + 2 <= n; i += 2)
        put2(out + i, Widen(in[i], in[i + 1]), (in[i] & in[i + 1]) >> 24,
             (in[i] | in[i + 1]) >> 24);
#endif
      for (; i < n; ++i) put(out + i, in[i]);
      continue;
    }
    const Tap* tx = columns.data();
    int base = 0;  // the source column s0[0] stands for
    if (ty.w != 0 && spanOk) {
      // Both source rows mixed once over the columns this row reads, then across: the same
      // sums in the same order as mixing each pixel's four texels.
      int c = span0;
#if defined(__SSE2__)
      const __m128i w = Weights(ty.w, ty.w);
      for (; c + 2 <= span1; c += 2)
        Store2(mixed.data() + (c - span0),
               MixV(Widen(s0[c], s0[c + 1]), Widen(s1[c], s1[c + 1]), w));
#endif
      for (; c < span1; ++c) mixed[static_cast<size_t>(c - span0)] = Mix(s0[c], s1[c], ty.w);
      s0 = mixed.data();
      base = span0;
    } else if (ty.w != 0) {
      // A copy shrunk to well under half: each pixel mixes its own four texels.
#if defined(__SSE2__)
      const __m128i wy = Weights(ty.w, ty.w);
      for (; i + 2 <= n; i += 2) {
        const Tap& a = tx[i];
        const Tap& b = tx[i + 1];
        const uint32_t t0 = s0[a.i0], t1 = s0[b.i0], t2 = s0[a.i1], t3 = s0[b.i1];
        const uint32_t u0 = s1[a.i0], u1 = s1[b.i0], u2 = s1[a.i1], u3 = s1[b.i1];
        const uint32_t any = (t0 | t1 | t2 | t3 | u0 | u1 | u2 | u3) >> 24;
        if (copy.blend && any == 0) continue;
        const __m128i left = MixV(Widen(t0, t1), Widen(u0, u1), wy);
        const __m128i right = MixV(Widen(t2, t3), Widen(u2, u3), wy);
        put2(out + i, MixV(left, right, Weights(a.w, b.w)),
             (t0 & t1 & t2 & t3 & u0 & u1 & u2 & u3) >> 24, any);
      }
#endif
      for (; i < n; ++i)
        put(out + i, Mix(Mix(s0[tx[i].i0], s1[tx[i].i0], ty.w),
                         Mix(s0[tx[i].i1], s1[tx[i].i1], ty.w), tx[i].w));
      continue;
    }
    // One source row (or one mixed from two) sampled across.
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2) {
      const Tap& a = tx[i];
      const Tap& b = tx[i + 1];
      const uint32_t p0 = s0[a.i0 - base], p1 = s0[b.i0 - base];
      const uint32_t q0 = s0[a.i1 - base], q1 = s0[b.i1 - base];
      const uint32_t any = (p0 | p1 | q0 | q1) >> 24;
      if (copy.blend && any == 0) continue;
      put2(out + i, MixV(Widen(p0, p1), Widen(q0, q1), Weights(a.w, b.w)),
           (p0 & p1 & q0 & q1) >> 24, any);
    }
#endif
    for (; i < n; ++i) put(out + i, Mix(s0[tx[i].i0 - base], s0[tx[i].i1 - base], tx[i].w));
  }
}

}  // namespace engine
