// Hidden pixels as the blitter would paint them. The texels read for each pixel follow Blit's own
// sampling (16.16 steps from texel centres, the edge texels repeated); a pixel is hidden only if
// both texels it may read along each axis are solid, whatever their weights, so rounding never
// lets a see-through texel in.
#include "engine/Occlusion.h"

#include <algorithm>
#include <cstddef>

namespace engine {

Occlusion::Span Occlusion::LongestSolid(const uint32_t* row, int n) {
  Span best;
  int start = -1;
  for (int x = 0; x < n; ++x) {
    if (row[x] >= 0xff000000u) {
      if (start < 0) start = x;
      continue;
    }
    if (start >= 0 && x - start > best.to - best.from) best = {start, x};
    start = -1;
  }
  if (start >= 0 && n - start > best.to - best.from) best = {start, n};
  return best;
}

void Occlusion::Inked(const uint32_t* row, int n, Runs& out) {
  const size_t first = out.spans.size();
  int x = 0;
  for (;;) {
    while (x < n && row[x] < 0x01000000u) ++x;
    if (x == n) break;
    const int from = x;
    while (x < n && row[x] >= 0x01000000u) ++x;
    if (out.spans.size() > first && from - out.spans.back().to < kInkGap)
      out.spans.back().to = x;
    else
      out.spans.push_back({from, x});
  }
  // Too many runs: bridge ever wider gaps until few enough are left.
  for (int gap = 2 * kInkGap; out.spans.size() - first > static_cast<size_t>(kInkRuns); gap *= 2) {
    size_t kept = first;
    for (size_t i = first + 1; i < out.spans.size(); ++i) {
      if (out.spans[i].from - out.spans[kept].to < gap)
        out.spans[kept].to = out.spans[i].to;
      else
        out.spans[++kept] = out.spans[i];
    }
    out.spans.resize(kept + 1);
  }
  out.EndRow();
}

void Occlusion::Reset(const Blit::Rect& area) {
  m_area = area;
  m_rows.assign(static_cast<size_t>(std::max(0, area.h)), Span{});
  m_full = 0;
}

void Occlusion::Hide(int y, int x0, int x1) {
  if (y < m_area.y || y >= m_area.y + m_area.h) return;
  x0 = std::max(x0, m_area.x);
  x1 = std::min(x1, m_area.x + m_area.w);
  if (x1 <= x0) return;
  Span& s = m_rows[static_cast<size_t>(y - m_area.y)];
  const bool wasFull = s.to - s.from == m_area.w;
  if (!s.empty() && x0 <= s.to && x1 >= s.from)
    s = {std::min(s.from, x0), std::max(s.to, x1)};
  else if (s.empty() || x1 - x0 > s.to - s.from)
    s = {x0, x1};
  if (!wasFull && s.to - s.from == m_area.w) ++m_full;
}

void Occlusion::HideRect(const Blit::Rect& r) {
  const int y0 = std::max(r.y, m_area.y), y1 = std::min(r.y + r.h, m_area.y + m_area.h);
  for (int y = y0; y < y1; ++y) Hide(y, r.x, r.x + r.w);
}

Occlusion::Span Occlusion::Within(const std::vector<Read>& reads, int from, int to) {
  // Both ends of the reads grow with j, so the pixels that qualify are one run.
  const auto first =
      std::partition_point(reads.begin(), reads.end(), [&](const Read& r) { return r.i0 < from; });
  const auto last =
      std::partition_point(first, reads.end(), [&](const Read& r) { return r.i1 < to; });
  return {static_cast<int>(first - reads.begin()), static_cast<int>(last - reads.begin())};
}

void Occlusion::HideCopy(const Blit::Copy& copy, int texW, int texH, const Span* solid,
                         const Blit::Rect& clip) {
  // The texels and pixels Blit::Draw takes, kept within the source, the clip and the area.
  const int sx0 = std::max(0, copy.src.x), sy0 = std::max(0, copy.src.y);
  const int sx1 = std::min(texW, copy.src.x + copy.src.w);
  const int sy1 = std::min(texH, copy.src.y + copy.src.h);
  const Blit::Rect& d = copy.dst;
  if (sx1 <= sx0 || sy1 <= sy0 || d.w <= 0 || d.h <= 0) return;
  const int x0 = std::max({d.x, clip.x, m_area.x, 0});
  const int y0 = std::max({d.y, clip.y, m_area.y, 0});
  const int x1 = std::min({d.x + d.w, clip.x + clip.w, m_area.x + m_area.w});
  const int y1 = std::min({d.y + d.h, clip.y + clip.h, m_area.y + m_area.h});
  if (x1 <= x0 || y1 <= y0) return;
  if (!copy.blend) {
    // Texels put in place of what is there, see-through or not.
    for (int y = y0; y < y1; ++y) Hide(y, x0, x1);
    return;
  }
  if (copy.a != 255 || !solid) return;
  Reads(m_cols, sx0, sx1 - sx0, d.w, copy.filter);
  Reads(m_rowReads, sy0, sy1 - sy0, d.h, copy.filter);
  Span texels{-1, -1}, pixels;  // the last row's solid texels and the pixels they give
  for (int y = y0; y < y1; ++y) {
    const int k = y - d.y;
    const Read& r = m_rowReads[static_cast<size_t>(copy.flipY ? d.h - 1 - k : k)];
    const Span& a = solid[r.i0];
    const Span& b = solid[r.i1];
    const Span t{std::max({a.from, b.from, sx0}), std::min({a.to, b.to, sx1})};
    if (t.empty()) continue;
    if (!(t == texels)) {
      texels = t;
      const Span j = Within(m_cols, t.from, t.to);
      pixels =
          copy.flipX ? Span{d.x + d.w - j.to, d.x + d.w - j.from} : Span{d.x + j.from, d.x + j.to};
      pixels = {std::max(pixels.from, x0), std::min(pixels.to, x1)};
    }
    if (!pixels.empty()) Hide(y, pixels.from, pixels.to);
  }
}

void Occlusion::Reach(const Blit::Copy& copy, int texW, int texH, const Runs* inked,
                      const Blit::Rect& clip, Runs& out) {
  out.clear();
  const int bands = (m_area.h + kBand - 1) / kBand;
  const int sx0 = std::max(0, copy.src.x), sy0 = std::max(0, copy.src.y);
  const int sx1 = std::min(texW, copy.src.x + copy.src.w);
  const int sy1 = std::min(texH, copy.src.y + copy.src.h);
  const Blit::Rect& d = copy.dst;
  const int x0 = std::max({d.x, clip.x, m_area.x, 0});
  const int y0 = std::max({d.y, clip.y, m_area.y, 0});
  const int x1 = std::min({d.x + d.w, clip.x + clip.w, m_area.x + m_area.w});
  const int y1 = std::min({d.y + d.h, clip.y + clip.h, m_area.y + m_area.h});
  const bool any = sx1 > sx0 && sy1 > sy0 && d.w > 0 && d.h > 0 && x1 > x0 && y1 > y0;
  const bool all = !copy.blend || !inked || inked->rows() != texH;
  if (any && !all) {
    Reads(m_cols, sx0, sx1 - sx0, d.w, copy.filter);
    Reads(m_rowReads, sy0, sy1 - sy0, d.h, copy.filter);
  }
  for (int b = 0; b < bands; ++b) {
    const int by0 = std::max(y0, m_area.y + b * kBand);
    const int by1 = std::min(y1, m_area.y + (b + 1) * kBand);
    if (!any || by1 <= by0) {
      out.EndRow();
      continue;
    }
    if (all) {
      out.spans.push_back({x0, x1});
      out.EndRow();
      continue;
    }
    // The texture rows any pixel of the band reads (the reads of rows only grow down the
    // destination, or only shrink when it is mirrored).
    const auto rowRead = [&](int y) -> const Read& {
      const int k = y - d.y;
      return m_rowReads[static_cast<size_t>(copy.flipY ? d.h - 1 - k : k)];
    };
    const int t0 = std::min(rowRead(by0).i0, rowRead(by1 - 1).i0);
    const int t1 = std::max(rowRead(by0).i1, rowRead(by1 - 1).i1);
    m_scratch.clear();
    for (int t = t0; t <= t1; ++t)
      for (const Span* s = inked->begin(t); s != inked->end(t); ++s) {
        const Span c{std::max(s->from, sx0), std::min(s->to, sx1)};
        if (!c.empty()) m_scratch.push_back(c);
      }
    std::sort(m_scratch.begin(), m_scratch.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    const size_t first = out.spans.size();
    for (const Span& t : m_scratch) {
      // The pixels that read any texel of the run.
      const auto lo = std::partition_point(m_cols.begin(), m_cols.end(),
                                           [&](const Read& c) { return c.i1 < t.from; });
      const auto hi =
          std::partition_point(lo, m_cols.end(), [&](const Read& c) { return c.i0 < t.to; });
      const int j0 = static_cast<int>(lo - m_cols.begin()),
                j1 = static_cast<int>(hi - m_cols.begin());
      Span px = copy.flipX ? Span{d.x + d.w - j1, d.x + d.w - j0} : Span{d.x + j0, d.x + j1};
      px = {std::max(px.from, x0), std::min(px.to, x1)};
      if (px.empty()) continue;
      out.spans.push_back(px);
    }
    // Mirrored, the runs came out right to left; either way they are merged in order.
    std::sort(out.spans.begin() + static_cast<std::ptrdiff_t>(first), out.spans.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    if (out.spans.size() > first) {
      size_t kept = first;
      for (size_t i = first + 1; i < out.spans.size(); ++i) {
        if (out.spans[i].from - out.spans[kept].to < kInkGap)
          out.spans[kept].to = std::max(out.spans[kept].to, out.spans[i].to);
        else
          out.spans[++kept] = out.spans[i];
      }
      out.spans.resize(kept + 1);
    }
    out.EndRow();
  }
}

void Occlusion::Visible(const Blit::Rect& r, std::vector<Blit::Rect>& out,
                        const Runs* reach) const {
  const int rx0 = std::max(r.x, m_area.x), rx1 = std::min(r.x + r.w, m_area.x + m_area.w);
  const int ry0 = std::max(r.y, m_area.y), ry1 = std::min(r.y + r.h, m_area.y + m_area.h);
  if (rx1 <= rx0 || ry1 <= ry0) return;
  // The rectangles still growing downwards, and those the band being looked at grows or starts.
  std::vector<Blit::Rect> open, next;
  for (int y = ry0; y < ry1;) {
    const int band = (y - m_area.y) / kBand;
    const int bandEnd = std::min(ry1, m_area.y + (band + 1) * kBand);
    const int rows = bandEnd - y;
    int h0 = rx0, h1 = rx1;  // what every row of the band hides
    for (int row = y; row < bandEnd && h0 < h1; ++row) {
      const Span& s = m_rows[static_cast<size_t>(row - m_area.y)];
      h0 = std::max(h0, s.from);
      h1 = std::min(h1, s.to);
    }
    next.clear();
    const auto add = [&](int x0, int x1) {
      if (x1 <= x0) return;
      for (Blit::Rect& o : open)
        if (o.h > 0 && o.x == x0 && o.w == x1 - x0) {
          next.push_back({o.x, o.y, o.w, o.h + rows});
          o.h = 0;
          return;
        }
      next.push_back({x0, y, x1 - x0, rows});
    };
    const Span whole{rx0, rx1};
    const Span* from = reach ? reach->begin(band) : &whole;
    const Span* to = reach ? reach->end(band) : &whole + 1;
    for (const Span* s = from; s != to; ++s) {
      const int x0 = std::max(s->from, rx0), x1 = std::min(s->to, rx1);
      if (h1 > h0) {
        add(x0, std::min(x1, h0));
        add(std::max(x0, h1), x1);
      } else {
        add(x0, x1);
      }
    }
    for (const Blit::Rect& o : open)
      if (o.h > 0) out.push_back(o);
    open.swap(next);
    y = bandEnd;
  }
  out.insert(out.end(), open.begin(), open.end());
}

}  // namespace engine
