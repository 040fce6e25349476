// Scaled copies into memory. Bilinear sampling follows the software renderer's stretch to the
// bit: 16.16 steps from texel centres, seven bits of weight, vertical then horizontal, edge
// texels repeated; tint and blending then follow its blitters (rounded where they truncate, a
// level at most apart).
#include "engine/Blit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BLIT_AVX2 1
#endif

namespace engine {

namespace {
constexpr uint32_t kOne = 128;  // seven bits of weight
}  // namespace

void Blit::Taps(std::vector<Tap>& out, int srcStart, int srcN, int dstN, int from, int to,
                bool flip, Filter filter) {
  out.resize(static_cast<size_t>(to - from));
  const int64_t step = (static_cast<int64_t>(srcN) << 16) / dstN;
  const int64_t start = (int64_t{0x8000} * srcN) / dstN - 0x8000;
  for (int i = from; i < to; ++i) {
    const int j = flip ? dstN - 1 - i : i;  // mirrored after scaling
    Tap t;
    if (srcN == dstN) {
      t.i0 = t.i1 = j;
    } else if (filter == Filter::Nearest) {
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

namespace {

using Tap = Blit::Tap;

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

const uint32_t* Row(const Blit::Source& s, int y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s.pixels) +
                                           static_cast<ptrdiff_t>(y) * s.pitch);
}
uint32_t* Row(const Blit::Target& t, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(t.pixels) +
                                     static_cast<ptrdiff_t>(y) * t.pitch);
}

// A copy worked out once: the destination pixels drawn and where each column and row samples.
struct Plan {
  const Blit::Source* source = nullptr;
  const Blit::Target* target = nullptr;
  const Blit::Copy* copy = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, n = 0;
  const std::vector<Tap>* columns = nullptr;
  const std::vector<Tap>* rows = nullptr;
  bool tint = false;
  bool straight = false;     // each row a run of texels, column for column
  bool weightless = false;   // every column takes one texel (nearest, or no horizontal scaling)
  bool spanOk = false;       // mixing two rows over the columns read pays
  int span0 = 0, span1 = 0;  // the source columns read
};

bool MakePlan(Plan& p, const Blit::Source& source, const Blit::Target& target,
              const Blit::Copy& copy, const Blit::Rect& clip) {
  if (!source.pixels || !target.pixels) return false;
  // The texels asked for, kept within the source.
  const int sx0 = std::max(0, copy.src.x), sy0 = std::max(0, copy.src.y);
  const int sx1 = std::min(source.width, copy.src.x + copy.src.w);
  const int sy1 = std::min(source.height, copy.src.y + copy.src.h);
  const Blit::Rect& d = copy.dst;
  if (sx1 <= sx0 || sy1 <= sy0 || d.w <= 0 || d.h <= 0) return false;
  // The destination pixels drawn: inside the copy, the clip and the target.
  p.x0 = std::max({d.x, clip.x, 0}), p.y0 = std::max({d.y, clip.y, 0});
  p.x1 = std::min({d.x + d.w, clip.x + clip.w, target.width});
  p.y1 = std::min({d.y + d.h, clip.y + clip.h, target.height});
  if (p.x1 <= p.x0 || p.y1 <= p.y0) return false;

  thread_local std::vector<Tap> columns, rows;
  Blit::Taps(columns, sx0, sx1 - sx0, d.w, p.x0 - d.x, p.x1 - d.x, copy.flipX, copy.filter);
  Blit::Taps(rows, sy0, sy1 - sy0, d.h, p.y0 - d.y, p.y1 - d.y, copy.flipY, copy.filter);
  p.source = &source, p.target = &target, p.copy = &copy;
  p.columns = &columns, p.rows = &rows;
  p.tint = copy.r != 255 || copy.g != 255 || copy.b != 255 || copy.a != 255;
  p.straight = sx1 - sx0 == d.w && !copy.flipX;
  p.n = p.x1 - p.x0;
  // Mixing rows over the columns read first pays unless the copy shrinks a lot (then most of
  // them are never read).
  p.span0 = columns[0].i0, p.span1 = columns[0].i1 + 1;
  p.weightless = true;
  for (const Tap& t : columns) {
    p.span0 = std::min(p.span0, t.i0), p.span1 = std::max(p.span1, t.i1 + 1);
    p.weightless = p.weightless && t.w == 0;
  }
  p.spanOk = p.span1 - p.span0 <= 2 * p.n;
  return true;
}

// Every pixel on its own, in plain C++.
void DrawPortable(const Plan& p) {
  const Blit::Copy& copy = *p.copy;
  const std::vector<Tap>& columns = *p.columns;
  thread_local std::vector<uint32_t> mixed;
  if (p.spanOk) mixed.resize(static_cast<size_t>(p.span1 - p.span0));
  // The last steps of every pixel: tinted, then blended over what is there or put in its place.
  const auto put = [&](uint32_t* out, uint32_t px) {
    if (p.tint) px = Tinted(px, copy.r, copy.g, copy.b, copy.a);
    *out = copy.blend ? Over(px, *out) : px;
  };
  const int n = p.n;
  for (int y = p.y0; y < p.y1; ++y) {
    const Tap& ty = (*p.rows)[static_cast<size_t>(y - p.y0)];
    const uint32_t* s0 = Row(*p.source, ty.i0);
    const uint32_t* s1 = Row(*p.source, ty.i1);
    uint32_t* out = Row(*p.target, y) + p.x0;
    if (p.straight && ty.w == 0) {
      // Texel for texel along the row: no sampling at all.
      const uint32_t* in = s0 + columns[0].i0;
      if (!p.tint && !copy.blend)
        std::memcpy(out, in, static_cast<size_t>(n) * 4);
      else
        for (int i = 0; i < n; ++i) put(out + i, in[i]);
      continue;
    }
    const Tap* tx = columns.data();
    int base = 0;  // the source column s0[0] stands for
    if (ty.w != 0 && p.spanOk) {
      // Both source rows mixed once over the columns this row reads, then across: the same
      // sums in the same order as mixing each pixel's four texels.
      for (int c = p.span0; c < p.span1; ++c)
        mixed[static_cast<size_t>(c - p.span0)] = Mix(s0[c], s1[c], ty.w);
      s0 = mixed.data();
      base = p.span0;
    } else if (ty.w != 0) {
      // A copy shrunk to well under half: each pixel mixes its own four texels.
      for (int i = 0; i < n; ++i)
        put(out + i, Mix(Mix(s0[tx[i].i0], s1[tx[i].i0], ty.w),
                         Mix(s0[tx[i].i1], s1[tx[i].i1], ty.w), tx[i].w));
      continue;
    }
    // One source row (or one mixed from two) sampled across.
    for (int i = 0; i < n; ++i)
      put(out + i, Mix(s0[tx[i].i0 - base], s0[tx[i].i1 - base], tx[i].w));
  }
}

// A turned copy worked out once. Everything along a row steps by a fixed amount in 16.16: the
// pixel centre's place in the unturned destination (u, v), which says where the row crosses it,
// and the texel it falls on (tx, ty), mirrored where asked. Each row starts from exact values,
// rounded, so a turn's last bits of error cannot move a texel or a weight by one; the steps drift
// by well under a weight step over a row of thousands of pixels.
struct TurnPlan {
  const Blit::Source* source = nullptr;
  const Blit::Target* target = nullptr;
  const Blit::Copy* copy = nullptr;
  int sx0 = 0, sy0 = 0, srcW = 0, srcH = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the pixels the turned destination can reach
  double cs = 1, sn = 0, px = 0, py = 0, kx = 1, ky = 1;
  int64_t du = 0, dv = 0, dtx = 0, dty = 0, uEnd = 0, vEnd = 0, txEnd = 0, tyEnd = 0;
  bool tint = false, nearest = false;
};

int64_t Fix(double v) { return static_cast<int64_t>(std::llround(v * 65536)); }

bool MakeTurnPlan(TurnPlan& p, const Blit::Source& source, const Blit::Target& target,
                  const Blit::Copy& copy, const Blit::Turn& turn, const Blit::Rect& clip) {
  if (!source.pixels || !target.pixels) return false;
  p.sx0 = std::max(0, copy.src.x), p.sy0 = std::max(0, copy.src.y);
  p.srcW = std::min(source.width, copy.src.x + copy.src.w) - p.sx0;
  p.srcH = std::min(source.height, copy.src.y + copy.src.h) - p.sy0;
  const Blit::Rect& d = copy.dst;
  if (p.srcW <= 0 || p.srcH <= 0 || d.w <= 0 || d.h <= 0) return false;
  const double rad = turn.degrees * 3.14159265358979323846 / 180;
  p.cs = std::cos(rad), p.sn = std::sin(rad);
  p.px = d.x + static_cast<double>(turn.centreX), p.py = d.y + static_cast<double>(turn.centreY);
  // The turned destination's corners give the pixels it can reach.
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  for (const auto& [cx, cy] : {std::pair<double, double>{d.x, d.y},
                               {d.x + d.w, d.y},
                               {d.x + d.w, d.y + d.h},
                               {d.x, d.y + d.h}}) {
    const double x = p.px + (cx - p.px) * p.cs - (cy - p.py) * p.sn;
    const double y = p.py + (cx - p.px) * p.sn + (cy - p.py) * p.cs;
    bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = std::max(by1, y);
  }
  p.x0 = std::max({static_cast<int>(std::floor(bx0)), clip.x, 0});
  p.y0 = std::max({static_cast<int>(std::floor(by0)), clip.y, 0});
  p.x1 = std::min({static_cast<int>(std::ceil(bx1)), clip.x + clip.w, target.width});
  p.y1 = std::min({static_cast<int>(std::ceil(by1)), clip.y + clip.h, target.height});
  if (p.x1 <= p.x0 || p.y1 <= p.y0) return false;
  // Texels per destination pixel along each unturned axis.
  p.kx = static_cast<double>(p.srcW) / d.w, p.ky = static_cast<double>(p.srcH) / d.h;
  p.du = Fix(p.cs), p.dv = Fix(-p.sn);
  p.dtx = Fix((copy.flipX ? -p.cs : p.cs) * p.kx);
  p.dty = Fix((copy.flipY ? p.sn : -p.sn) * p.ky);
  p.uEnd = static_cast<int64_t>(d.w) << 16, p.vEnd = static_cast<int64_t>(d.h) << 16;
  p.txEnd = static_cast<int64_t>(p.srcW - 1) << 16, p.tyEnd = static_cast<int64_t>(p.srcH - 1)
                                                              << 16;
  p.tint = copy.r != 255 || copy.g != 255 || copy.b != 255 || copy.a != 255;
  p.nearest = copy.filter == Blit::Filter::Nearest;
  p.source = &source, p.target = &target, p.copy = &copy;
  return true;
}

inline int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Narrows [lo, hi) to the steps i for which p + i * dp lies in [0, end).
inline void Within(int64_t p, int64_t dp, int64_t end, int64_t& lo, int64_t& hi) {
  if (dp == 0) {
    if (p < 0 || p >= end) hi = lo;
  } else if (dp > 0) {
    lo = std::max(lo, -FloorDiv(p, dp));
    hi = std::min(hi, -FloorDiv(p - end, dp));
  } else {
    hi = std::min(hi, FloorDiv(p, -dp) + 1);
    lo = std::max(lo, FloorDiv(p - end, -dp) + 1);
  }
}

// Row y's run inside the turned destination: its first pixel, how many, and where the first one
// samples. False when the row misses it.
inline bool TurnRow(const TurnPlan& p, int y, int& x, int& n, int64_t& tx, int64_t& ty) {
  const Blit::Rect& d = p.copy->dst;
  const double dy = y + 0.5 - p.py, dx0 = p.x0 + 0.5 - p.px;
  const double ux = p.px - d.x + dx0 * p.cs + dy * p.sn;
  const double uy = p.py - d.y - dx0 * p.sn + dy * p.cs;
  int64_t lo = 0, hi = p.x1 - p.x0;
  Within(Fix(ux), p.du, p.uEnd, lo, hi);
  Within(Fix(uy), p.dv, p.vEnd, lo, hi);
  if (hi <= lo) return false;
  x = p.x0 + static_cast<int>(lo);
  n = static_cast<int>(hi - lo);
  tx = Fix((p.copy->flipX ? d.w - ux : ux) * p.kx) + lo * p.dtx;
  ty = Fix((p.copy->flipY ? d.h - uy : uy) * p.ky) + lo * p.dty;
  return true;
}

// A position in texels from the first texel's centre to its two texels and the second's weight,
// edge texels repeated as the straight copies do (past an edge the weight is nothing, so which
// second texel is read there does not matter).
inline void TurnTap(int64_t fp, int64_t end, int& i0, int& i1, uint32_t& w) {
  fp = std::clamp<int64_t>(fp, 0, end);
  i0 = static_cast<int>(fp >> 16);
  i1 = std::min(i0 + 1, static_cast<int>(end >> 16));
  w = static_cast<uint32_t>(fp >> 9) & (kOne - 1);
}

// Where one pixel of a turned copy samples: the rows of its texels, their columns, the weights.
struct TurnTexels {
  const uint32_t* s0;
  const uint32_t* s1;
  int c0, c1;
  uint32_t wx, wy;
};
inline TurnTexels TurnSample(const TurnPlan& p, int64_t tx, int64_t ty) {
  TurnTexels t{};
  if (p.nearest) {
    const int ix = static_cast<int>(std::clamp<int64_t>(tx >> 16, 0, p.srcW - 1));
    const int iy = static_cast<int>(std::clamp<int64_t>(ty >> 16, 0, p.srcH - 1));
    t.s0 = t.s1 = Row(*p.source, p.sy0 + iy) + p.sx0;
    t.c0 = t.c1 = ix;
    return t;
  }
  int r0, r1;
  TurnTap(tx - 0x8000, p.txEnd, t.c0, t.c1, t.wx);
  TurnTap(ty - 0x8000, p.tyEnd, r0, r1, t.wy);
  t.s0 = Row(*p.source, p.sy0 + r0) + p.sx0;
  t.s1 = Row(*p.source, p.sy0 + r1) + p.sx0;
  return t;
}

// A turned copy, every pixel on its own, in plain C++.
void DrawTurnedPortable(const TurnPlan& p) {
  const Blit::Copy& copy = *p.copy;
  for (int y = p.y0; y < p.y1; ++y) {
    int x, n;
    int64_t tx, ty;
    if (!TurnRow(p, y, x, n, tx, ty)) continue;
    uint32_t* out = Row(*p.target, y);
    for (const int end = x + n; x < end; ++x, tx += p.dtx, ty += p.dty) {
      const TurnTexels t = TurnSample(p, tx, ty);
      // Around the art, all four texels are see-through and there is nothing to mix.
      if (copy.blend && ((t.s0[t.c0] | t.s0[t.c1] | t.s1[t.c0] | t.s1[t.c1]) >> 24) == 0) continue;
      uint32_t texel =
          Mix(Mix(t.s0[t.c0], t.s1[t.c0], t.wy), Mix(t.s0[t.c1], t.s1[t.c1], t.wy), t.wx);
      if (p.tint) texel = Tinted(texel, copy.r, copy.g, copy.b, copy.a);
      out[x] = copy.blend ? Over(texel, out[x]) : texel;
    }
  }
}

#if defined(__SSE2__)
// Vector forms of the sums above, a channel in each 16-bit lane: mixing as a + (b - a) * w / 128
// floored is (a * (128 - w) + b * w) >> 7 exactly, and the blend and tint are the one-pixel
// sums lane by lane, so every path gives the same bytes.
namespace sse2 {

inline __m128i Lo(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i Px(uint32_t a) { return _mm_cvtsi32_si128(static_cast<int>(a)); }
inline __m128i Lerp(__m128i a, __m128i b, __m128i w) {
  return _mm_add_epi16(a, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), w), 7));
}
// v / 255 rounded as Div255 has it: (x + x / 256) / 256 of x = v + 128 is x * 257 / 65536, both
// floored, for every x below 65536.
inline __m128i Div255V(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
inline __m128i OverV(__m128i s, __m128i d) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i full = _mm_or_si128(s, alphaLanes);  // the source's alpha lane as 255
  const __m128i s255 = _mm_and_si128(full, _mm_set1_epi16(255));
  const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return Div255V(_mm_add_epi16(_mm_mullo_epi16(s255, a), _mm_mullo_epi16(d, k)));
}
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four finished pixels, two in each of `s01` and `s23`: tinted, then blended or put in place. A
// blend leaves see-through pixels alone and puts solid ones in place, as the sums would.
template <bool kBlend, bool kTint>
inline void Put4(uint32_t* out, __m128i s01, __m128i s23, __m128i tint) {
  if (kTint) {
    s01 = Div255V(_mm_mullo_epi16(s01, tint));
    s23 = Div255V(_mm_mullo_epi16(s23, tint));
  }
  const __m128i packed = _mm_packus_epi16(s01, s23);
  if (kBlend) {
    const __m128i a = _mm_srli_epi32(packed, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xffff) return;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(255))) != 0xffff) {
      const __m128i d = Load(out);
      Store(out, _mm_packus_epi16(OverV(s01, Lo(d)), OverV(s23, Hi(d))));
      return;
    }
  }
  Store(out, packed);
}
// The same for four texels as they are stored.
template <bool kBlend, bool kTint>
inline void Put4Packed(uint32_t* out, __m128i packed, __m128i tint) {
  if (kTint) return Put4<kBlend, true>(out, Lo(packed), Hi(packed), tint);
  if (kBlend) {
    const __m128i a = _mm_srli_epi32(packed, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xffff) return;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(255))) != 0xffff) {
      const __m128i d = Load(out);
      Store(out, _mm_packus_epi16(OverV(Lo(packed), Lo(d)), OverV(Hi(packed), Hi(d))));
      return;
    }
  }
  Store(out, packed);
}
// One pixel, in the low four lanes of `s`.
template <bool kBlend, bool kTint>
inline void Put1(uint32_t* out, __m128i s, __m128i tint) {
  if (kTint) s = Div255V(_mm_mullo_epi16(s, tint));
  if (kBlend) {
    const uint32_t a = static_cast<uint32_t>(_mm_extract_epi16(s, 3));
    if (a == 0) return;
    if (a != 255) s = OverV(s, Lo(Px(*out)));
  }
  *out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
}

// The kinds of row, each from pixel `i` to `n` of the row (a wider path does the bulk and leaves
// the rest to these).
struct Rows {
  // One row's texels, mixed from two source rows by `w` of 128 (or taken as they are when w is
  // 0), widened to a channel in each 16-bit lane: columns [c, c1) of those from c0.
  static void Mix(uint16_t* out, const uint32_t* s0, const uint32_t* s1, int c, int c0, int c1,
                  uint32_t w) {
    uint16_t* o = out + 4 * static_cast<ptrdiff_t>(c - c0);
    if (w == 0) {
      for (; c + 4 <= c1; c += 4, o += 16) {
        const __m128i a = Load(s0 + c);
        Store(o, Lo(a));
        Store(o + 8, Hi(a));
      }
      for (; c < c1; ++c, o += 4) _mm_storel_epi64(reinterpret_cast<__m128i*>(o), Lo(Px(s0[c])));
      return;
    }
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(w));
    for (; c + 4 <= c1; c += 4, o += 16) {
      const __m128i a = Load(s0 + c), b = Load(s1 + c);
      Store(o, Lerp(Lo(a), Lo(b), wv));
      Store(o + 8, Lerp(Hi(a), Hi(b), wv));
    }
    for (; c < c1; ++c, o += 4)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), Lerp(Lo(Px(s0[c])), Lo(Px(s1[c])), wv));
  }

  // Texel for texel along the row.
  template <bool kBlend, bool kTint>
  static void Straight(uint32_t* out, const uint32_t* in, int i, int n, __m128i tint) {
    for (; i + 4 <= n; i += 4) Put4Packed<kBlend, kTint>(out + i, Load(in + i), tint);
    for (; i < n; ++i) Put1<kBlend, kTint>(out + i, Lo(Px(in[i])), tint);
  }

  // A texel picked for each pixel.
  template <bool kBlend, bool kTint>
  static void Pick(uint32_t* out, const uint32_t* in, const int32_t* at, int i, int n,
                   __m128i tint) {
    for (; i + 4 <= n; i += 4) {
      const __m128i a = _mm_unpacklo_epi32(Px(in[at[i]]), Px(in[at[i + 1]]));
      const __m128i b = _mm_unpacklo_epi32(Px(in[at[i + 2]]), Px(in[at[i + 3]]));
      Put4Packed<kBlend, kTint>(out + i, _mm_unpacklo_epi64(a, b), tint);
    }
    for (; i < n; ++i) Put1<kBlend, kTint>(out + i, Lo(Px(in[at[i]])), tint);
  }

  // A copy shrunk to well under half: each pixel mixes its own four texels.
  template <bool kBlend, bool kTint>
  static void Shrink(uint32_t* out, const uint32_t* s0, const uint32_t* s1, const Tap* tx,
                     const uint16_t* wq, uint32_t w, int i, int n, __m128i tint) {
    const __m128i wy = _mm_set1_epi16(static_cast<int16_t>(w));
    const auto two = [&](int k) {
      const Tap& a = tx[k];
      const Tap& b = tx[k + 1];
      const __m128i left = Lerp(Lo(_mm_unpacklo_epi32(Px(s0[a.i0]), Px(s0[b.i0]))),
                                Lo(_mm_unpacklo_epi32(Px(s1[a.i0]), Px(s1[b.i0]))), wy);
      const __m128i right = Lerp(Lo(_mm_unpacklo_epi32(Px(s0[a.i1]), Px(s0[b.i1]))),
                                 Lo(_mm_unpacklo_epi32(Px(s1[a.i1]), Px(s1[b.i1]))), wy);
      return Lerp(left, right, Load(wq + 4 * static_cast<ptrdiff_t>(k)));
    };
    for (; i + 4 <= n; i += 4) {
      if (kBlend) {
        uint32_t any = 0;
        for (int k = i; k < i + 4; ++k)
          any |= s0[tx[k].i0] | s0[tx[k].i1] | s1[tx[k].i0] | s1[tx[k].i1];
        if ((any >> 24) == 0) continue;
      }
      Put4<kBlend, kTint>(out + i, two(i), two(i + 2), tint);
    }
    for (; i < n; ++i) {
      const Tap& a = tx[i];
      const __m128i left = Lerp(Lo(Px(s0[a.i0])), Lo(Px(s1[a.i0])), wy);
      const __m128i right = Lerp(Lo(Px(s0[a.i1])), Lo(Px(s1[a.i1])), wy);
      const __m128i wx =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(wq + 4 * static_cast<ptrdiff_t>(i)));
      Put1<kBlend, kTint>(out + i, Lerp(left, right, wx), tint);
    }
  }

  // A row mixed and widened by Mix, sampled across.
  template <bool kBlend, bool kTint>
  static void Sample(uint32_t* out, const uint16_t* m, const ptrdiff_t* at, const uint16_t* wq,
                     int i, int n, __m128i tint) {
    for (; i + 4 <= n; i += 4) {
      const __m128i l0 = Load(m + at[i]), l1 = Load(m + at[i + 1]);
      const __m128i l2 = Load(m + at[i + 2]), l3 = Load(m + at[i + 3]);
      const __m128i s01 = Lerp(_mm_unpacklo_epi64(l0, l1), _mm_unpackhi_epi64(l0, l1),
                               Load(wq + 4 * static_cast<ptrdiff_t>(i)));
      const __m128i s23 = Lerp(_mm_unpacklo_epi64(l2, l3), _mm_unpackhi_epi64(l2, l3),
                               Load(wq + 4 * static_cast<ptrdiff_t>(i) + 8));
      Put4<kBlend, kTint>(out + i, s01, s23, tint);
    }
    for (; i < n; ++i) {
      const __m128i l = Load(m + at[i]);
      const __m128i wx =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(wq + 4 * static_cast<ptrdiff_t>(i)));
      Put1<kBlend, kTint>(out + i, Lerp(l, _mm_srli_si128(l, 8), wx), tint);
    }
  }
};

// Per copy, beside the taps: each column's first texel from the first column read, and its
// weight in four lanes (and a vector's worth more, so whole vectors can be read).
struct Columns {
  std::vector<int32_t> at;
  std::vector<ptrdiff_t> lane;  // the same, as the first of its lanes in a widened row
  std::vector<uint16_t> w;
  void Make(const Plan& p) {
    const std::vector<Tap>& taps = *p.columns;
    at.resize(taps.size());
    lane.resize(taps.size());
    w.resize(taps.size() * 4 + 32);
    for (size_t i = 0; i < taps.size(); ++i) {
      at[i] = taps[i].i0 - p.span0;
      lane[i] = 4 * static_cast<ptrdiff_t>(at[i]);
      for (size_t k = 0; k < 4; ++k) w[4 * i + k] = static_cast<uint16_t>(taps[i].w);
    }
  }
};

// Every row of a copy, each by the kind of row it is; `K` is the width of vector that draws them.
template <class K, bool kBlend, bool kTint>
void DrawRows(const Plan& p) {
  thread_local Columns cols;
  cols.Make(p);
  const Blit::Copy& copy = *p.copy;
  const __m128i tint =
      _mm_set_epi16(copy.a, copy.r, copy.g, copy.b, copy.a, copy.r, copy.g, copy.b);
  const Tap* tx = p.columns->data();
  const int32_t* at = cols.at.data();
  const uint16_t* wq = cols.w.data();
  const int n = p.n;
  // A texel more than the columns read: a pixel's second texel is read, and weighs nothing,
  // past the last one.
  thread_local std::vector<uint16_t> mixed;
  if (p.spanOk) mixed.resize(static_cast<size_t>(p.span1 - p.span0 + 1) * 4);
  for (int y = p.y0; y < p.y1; ++y) {
    const Tap& ty = (*p.rows)[static_cast<size_t>(y - p.y0)];
    const uint32_t* s0 = Row(*p.source, ty.i0);
    const uint32_t* s1 = Row(*p.source, ty.i1);
    uint32_t* out = Row(*p.target, y) + p.x0;
    if (p.straight && ty.w == 0) {
      if (!kBlend && !kTint)
        std::memcpy(out, s0 + tx[0].i0, static_cast<size_t>(n) * 4);
      else
        K::template Straight<kBlend, kTint>(out, s0 + tx[0].i0, 0, n, tint);
    } else if (ty.w == 0 && p.weightless) {
      K::template Pick<kBlend, kTint>(out, s0 + p.span0, at, 0, n, tint);
    } else if (!p.spanOk) {
      K::template Shrink<kBlend, kTint>(out, s0, s1, tx, wq, ty.w, 0, n, tint);
    } else {
      // Both source rows mixed once over the columns read, then across: the same sums in the
      // same order as mixing each pixel's four texels.
      K::Mix(mixed.data(), s0, s1, p.span0, p.span0, p.span1, ty.w);
      K::template Sample<kBlend, kTint>(out, mixed.data(), cols.lane.data(), wq, 0, n, tint);
    }
  }
}

template <class K>
void DrawWith(const Plan& p) {
  const bool blend = p.copy->blend;
  if (blend && p.tint) return DrawRows<K, true, true>(p);
  if (blend) return DrawRows<K, true, false>(p);
  if (p.tint) return DrawRows<K, false, true>(p);
  DrawRows<K, false, false>(p);
}

// A turned copy four pixels a step: each pixel's texels found as in plain C++, then mixed, tinted
// and blended two pixels to a register by the same sums.
template <bool kBlend, bool kTint>
void DrawTurnedRows(const TurnPlan& p) {
  const Blit::Copy& copy = *p.copy;
  const __m128i tint =
      _mm_set_epi16(copy.a, copy.r, copy.g, copy.b, copy.a, copy.r, copy.g, copy.b);
  // Two pixels' mixes in the lanes of one register.
  const auto two = [&](const TurnTexels& a, const TurnTexels& b) {
    const auto pair = [](uint32_t pa, uint32_t pb) {
      return Lo(_mm_unpacklo_epi32(Px(pa), Px(pb)));
    };
    const auto weights = [](uint32_t first, uint32_t second) {
      const auto f = static_cast<int16_t>(first), s = static_cast<int16_t>(second);
      return _mm_set_epi16(s, s, s, s, f, f, f, f);
    };
    const __m128i wy = weights(a.wy, b.wy), wx = weights(a.wx, b.wx);
    const __m128i left = Lerp(pair(a.s0[a.c0], b.s0[b.c0]), pair(a.s1[a.c0], b.s1[b.c0]), wy);
    const __m128i right = Lerp(pair(a.s0[a.c1], b.s0[b.c1]), pair(a.s1[a.c1], b.s1[b.c1]), wy);
    return Lerp(left, right, wx);
  };
  for (int y = p.y0; y < p.y1; ++y) {
    int x, n;
    int64_t tx, ty;
    if (!TurnRow(p, y, x, n, tx, ty)) continue;
    uint32_t* out = Row(*p.target, y);
    const int end = x + n;
    for (; x + 4 <= end; x += 4) {
      TurnTexels t[4];
      for (TurnTexels& k : t) {
        k = TurnSample(p, tx, ty);
        tx += p.dtx, ty += p.dty;
      }
      Put4<kBlend, kTint>(out + x, two(t[0], t[1]), two(t[2], t[3]), tint);
    }
    for (; x < end; ++x, tx += p.dtx, ty += p.dty) {
      const TurnTexels t = TurnSample(p, tx, ty);
      Put1<kBlend, kTint>(out + x, two(t, t), tint);
    }
  }
}

void DrawTurnedWith(const TurnPlan& p) {
  const bool blend = p.copy->blend;
  if (blend && p.tint) return DrawTurnedRows<true, true>(p);
  if (blend) return DrawTurnedRows<true, false>(p);
  if (p.tint) return DrawTurnedRows<false, true>(p);
  DrawTurnedRows<false, false>(p);
}

}  // namespace sse2
#endif

#if defined(BLIT_AVX2)
// Eight pixels a step, four to a register: each 128-bit half holds two, as the SSE2 forms do, so
// the same sums run lane for lane; what is left of a row goes to the SSE2 forms.
#define BLIT_WIDE __attribute__((target("avx2")))
namespace avx2 {

BLIT_WIDE inline __m256i Lerp(__m256i a, __m256i b, __m256i w) {
  return _mm256_add_epi16(a, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b, a), w), 7));
}
BLIT_WIDE inline __m256i Div255V(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}
BLIT_WIDE inline __m256i OverV(__m256i s, __m256i d) {
  // Each pixel's alpha in all four of its lanes, and its own alpha lane as 255.
  const __m256i a = _mm256_shuffle_epi8(
      s, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                          6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
  const __m256i s255 = _mm256_blend_epi16(s, _mm256_set1_epi16(255), 0x88);
  const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return Div255V(_mm256_add_epi16(_mm256_mullo_epi16(s255, a), _mm256_mullo_epi16(d, k)));
}
BLIT_WIDE inline __m256i Load(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
BLIT_WIDE inline void Store(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}
// Four pixels as stored, a channel a lane, in order.
BLIT_WIDE inline __m256i Widen(__m128i v) { return _mm256_cvtepu8_epi16(v); }
BLIT_WIDE inline __m256i Tint(__m128i tint) { return _mm256_broadcastsi128_si256(tint); }
// Eight pixels back to bytes, in order.
BLIT_WIDE inline __m256i Pack(__m256i s0, __m256i s1) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(s0, s1), 0xd8);
}

// Eight finished pixels, four in each of `s0` and `s1`, drawn as Put4 draws four.
template <bool kBlend, bool kTint>
BLIT_WIDE inline void Put8(uint32_t* out, __m256i s0, __m256i s1, __m256i tint) {
  if (kTint) {
    s0 = Div255V(_mm256_mullo_epi16(s0, tint));
    s1 = Div255V(_mm256_mullo_epi16(s1, tint));
  }
  const __m256i packed = Pack(s0, s1);
  if (kBlend) {
    const __m256i a = _mm256_srli_epi32(packed, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_setzero_si256())) == -1) return;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(255))) != -1) {
      const __m256i d = Load(out);
      Store(out, Pack(OverV(s0, Widen(_mm256_castsi256_si128(d))),
                      OverV(s1, Widen(_mm256_extracti128_si256(d, 1)))));
      return;
    }
  }
  Store(out, packed);
}
template <bool kBlend, bool kTint>
BLIT_WIDE inline void Put8Packed(uint32_t* out, __m256i packed, __m256i tint) {
  if (kTint)
    return Put8<kBlend, true>(out, Widen(_mm256_castsi256_si128(packed)),
                              Widen(_mm256_extracti128_si256(packed, 1)), tint);
  if (kBlend) {
    const __m256i a = _mm256_srli_epi32(packed, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_setzero_si256())) == -1) return;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(255))) != -1) {
      const __m256i d = Load(out);
      Store(out,
            Pack(OverV(Widen(_mm256_castsi256_si128(packed)), Widen(_mm256_castsi256_si128(d))),
                 OverV(Widen(_mm256_extracti128_si256(packed, 1)),
                       Widen(_mm256_extracti128_si256(d, 1)))));
      return;
    }
  }
  Store(out, packed);
}

// Four texels as stored, widened in order.
BLIT_WIDE inline __m256i Four(const uint32_t* s) {
  return Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}
// Pixels k and k + 2 of a sampled row side by side, each its two texels: [p q | p q].
BLIT_WIDE inline __m256i Pair(const uint16_t* m, const ptrdiff_t* at, int k) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + at[k]))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + at[k + 2])), 1);
}

struct Rows {
  BLIT_WIDE static void Mix(uint16_t* out, const uint32_t* s0, const uint32_t* s1, int c, int c0,
                            int c1, uint32_t w) {
    uint16_t* o = out + 4 * static_cast<ptrdiff_t>(c - c0);

    if (w == 0) {
      for (; c + 4 <= c1; c += 4, o += 16) Store(o, Four(s0 + c));
    } else {
      const __m256i wv = _mm256_set1_epi16(static_cast<int16_t>(w));
      for (; c + 8 <= c1; c += 8, o += 32) {
        Store(o, Lerp(Four(s0 + c), Four(s1 + c), wv));
        Store(o + 16, Lerp(Four(s0 + c + 4), Four(s1 + c + 4), wv));
      }
    }
    sse2::Rows::Mix(out, s0, s1, c, c0, c1, w);
  }

  template <bool kBlend, bool kTint>
  BLIT_WIDE static void Straight(uint32_t* out, const uint32_t* in, int i, int n, __m128i tint) {
    const __m256i t = Tint(tint);
    for (; i + 8 <= n; i += 8) Put8Packed<kBlend, kTint>(out + i, Load(in + i), t);
    sse2::Rows::Straight<kBlend, kTint>(out, in, i, n, tint);
  }

  template <bool kBlend, bool kTint>
  BLIT_WIDE static void Pick(uint32_t* out, const uint32_t* in, const int32_t* at, int i, int n,
                             __m128i tint) {
    const __m256i t = Tint(tint);
    for (; i + 8 <= n; i += 8) {
      // Picked by plain loads: a gather is no quicker on every processor that has one.
      const auto four = [&](int k) {
        const __m128i a = _mm_unpacklo_epi32(sse2::Px(in[at[k]]), sse2::Px(in[at[k + 1]]));
        const __m128i b = _mm_unpacklo_epi32(sse2::Px(in[at[k + 2]]), sse2::Px(in[at[k + 3]]));
        return _mm_unpacklo_epi64(a, b);
      };
      Put8Packed<kBlend, kTint>(
          out + i, _mm256_inserti128_si256(_mm256_castsi128_si256(four(i)), four(i + 4), 1), t);
    }
    sse2::Rows::Pick<kBlend, kTint>(out, in, at, i, n, tint);
  }

  template <bool kBlend, bool kTint>
  static void Shrink(uint32_t* out, const uint32_t* s0, const uint32_t* s1, const Tap* tx,
                     const uint16_t* wq, uint32_t w, int i, int n, __m128i tint) {
    sse2::Rows::Shrink<kBlend, kTint>(out, s0, s1, tx, wq, w, i, n, tint);
  }

  template <bool kBlend, bool kTint>
  BLIT_WIDE static void Sample(uint32_t* out, const uint16_t* m, const ptrdiff_t* at,
                               const uint16_t* wq, int i, int n, __m128i tint) {
    const __m256i t = Tint(tint);

    for (; i + 8 <= n; i += 8) {
      const __m256i a = Pair(m, at, i), b = Pair(m, at, i + 1), c = Pair(m, at, i + 4),
                    d = Pair(m, at, i + 5);
      const __m256i s0 = Lerp(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b),
                              Load(wq + 4 * static_cast<ptrdiff_t>(i)));
      const __m256i s1 = Lerp(_mm256_unpacklo_epi64(c, d), _mm256_unpackhi_epi64(c, d),
                              Load(wq + 4 * static_cast<ptrdiff_t>(i) + 16));
      Put8<kBlend, kTint>(out + i, s0, s1, t);
    }
    sse2::Rows::Sample<kBlend, kTint>(out, m, at, wq, i, n, tint);
  }
};

}  // namespace avx2
#undef BLIT_WIDE
#endif

}  // namespace

void Blit::Draw(const Source& source, const Target& target, const Copy& copy, const Rect& clip) {
  static const Path best = Has(Path::Avx2)   ? Path::Avx2
                           : Has(Path::Sse2) ? Path::Sse2
                                             : Path::Portable;
  DrawBy(best, source, target, copy, clip);
}

void Blit::DrawTurned(const Source& source, const Target& target, const Copy& copy,
                      const Turn& turn, const Rect& clip) {
  static const Path best = Has(Path::Sse2) ? Path::Sse2 : Path::Portable;
  DrawTurnedBy(best, source, target, copy, turn, clip);
}

void Blit::DrawTurnedBy(Path path, const Source& source, const Target& target, const Copy& copy,
                        const Turn& turn, const Rect& clip) {
  TurnPlan plan;
  if (!MakeTurnPlan(plan, source, target, copy, turn, clip)) return;
#if defined(__SSE2__)
  if (path != Path::Portable) return sse2::DrawTurnedWith(plan);
#endif
  DrawTurnedPortable(plan);
}

#if defined(__SSE2__)
constexpr bool kSse2 = true;
#else
constexpr bool kSse2 = false;
#endif

bool Blit::Has(Path path) {
  switch (path) {
    case Path::Portable:
      return true;
    case Path::Sse2:
      return kSse2;
    case Path::Avx2:
#if defined(BLIT_AVX2)
      __builtin_cpu_init();  // in case this runs before the run-time library has looked
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

void Blit::DrawBy(Path path, const Source& source, const Target& target, const Copy& copy,
                  const Rect& clip) {
  Plan plan;
  if (!MakePlan(plan, source, target, copy, clip)) return;
  switch (path) {
#if defined(BLIT_AVX2)
    case Path::Avx2:
      return sse2::DrawWith<avx2::Rows>(plan);
#endif
#if defined(__SSE2__)
    case Path::Sse2:
      return sse2::DrawWith<sse2::Rows>(plan);
#endif
    default:
      return DrawPortable(plan);
  }
}

}  // namespace engine
