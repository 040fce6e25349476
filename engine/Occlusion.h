// What later drawing hides in a rectangle of the screen, so what is drawn before it can leave
// those pixels alone. A pixel counts as hidden only where the later copy's result cannot depend
// on what lies under it: every texel the blitter reads for it is at full alpha, or the copy
// replaces what is there. Then skipping the earlier drawing there leaves every byte the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Blit.h"

namespace engine {

/// Per row of one screen rectangle, the run of columns that later drawing hides.
class Occlusion {
 public:
  /// Columns [from, to); empty when `to <= from`.
  struct Span {
    int from = 0, to = 0;
    bool empty() const { return to <= from; }
    bool operator==(const Span& o) const { return from == o.from && to == o.to; }
  };

  /// Runs of columns for each of a number of rows, all in one list.
  struct Runs {
    std::vector<Span> spans;
    std::vector<uint32_t> starts{0};  // row k's runs are spans[starts[k], starts[k + 1])
    int rows() const { return static_cast<int>(starts.size()) - 1; }
    const Span* begin(int row) const { return spans.data() + starts[static_cast<size_t>(row)]; }
    const Span* end(int row) const { return spans.data() + starts[static_cast<size_t>(row) + 1]; }
    void clear() { spans.clear(), starts.assign(1, 0); }
    void EndRow() { starts.push_back(static_cast<uint32_t>(spans.size())); }
  };

  /// The longest run of pixels of full alpha among `n` 32-bit pixels (alpha in the top byte).
  static Span LongestSolid(const uint32_t* row, int n);
  /// Appends to `out` the runs of `n` pixels that are not wholly see-through, as one more row:
  /// gaps of fewer than `kInkGap` see-through pixels are bridged, wider ones too while there are
  /// more than `kInkRuns` runs.
  static void Inked(const uint32_t* row, int n, Runs& out);

  /// Starts over with nothing hidden in `area`.
  void Reset(const Blit::Rect& area);
  /// Hides columns [x0, x1) of row `y`. A row keeps one run: joined with the one there when the
  /// two meet, else the longer of them.
  void Hide(int y, int x0, int x1);
  /// Hides every pixel of `r`.
  void HideRect(const Blit::Rect& r);
  /// Hides what `copy` of a `texW` x `texH` texture, drawn by Blit::Draw within `clip`, paints at
  /// full alpha whatever lies under it. `solid` holds `texH` runs of full-alpha texels, one a
  /// texture row; null when they are not known (then only a copy that replaces what is there
  /// hides anything).
  void HideCopy(const Blit::Copy& copy, int texW, int texH, const Span* solid,
                const Blit::Rect& clip);
  /// The pixels `copy` may change within `clip`, per band of rows of the area (see Visible) into
  /// `out`: a blended copy leaves pixels whose texels are all wholly see-through as they are.
  /// `inked` holds the runs of texels that are not, one row of runs a texture row (null: not
  /// known).
  void Reach(const Blit::Copy& copy, int texW, int texH, const Runs* inked, const Blit::Rect& clip,
             Runs& out);
  /// The parts of `r` that are not hidden, as rectangles added to `out`; with `reach` (a row of
  /// runs per band), only of what lies within it. Rows are judged in bands of `kBand` (from the
  /// area's top): a band counts as hidden only where all its rows are, so a ragged edge gives a
  /// few rectangles rather than one a row.
  void Visible(const Blit::Rect& r, std::vector<Blit::Rect>& out,
               const Runs* reach = nullptr) const;
  /// Whether the whole area is hidden.
  bool Full() const { return m_full == m_area.h && m_area.h > 0; }

  static constexpr int kBand = 16;
  static constexpr int kInkGap = 8, kInkRuns = 8;

 private:
  // The texels one axis of a copy reads for each pixel, unmirrored: the lowest and the highest.
  using Read = Blit::Tap;
  static void Reads(std::vector<Read>& out, int srcStart, int srcN, int dstN, Blit::Filter filter) {
    Blit::Taps(out, srcStart, srcN, dstN, 0, dstN, false, filter);
  }
  // The pixels j (unmirrored) of `reads` whose texels all lie in [from, to).
  static Span Within(const std::vector<Read>& reads, int from, int to);

  Blit::Rect m_area;
  std::vector<Span> m_rows;  // per row of the area, screen columns
  int m_full = 0;            // rows hidden from edge to edge
  std::vector<Read> m_cols, m_rowReads;
  std::vector<Span> m_scratch;
};

}  // namespace engine
