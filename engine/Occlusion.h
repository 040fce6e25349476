// What later drawing hides in a rectangle of the screen, so what is drawn before it can leave
// those pixels alone. A pixel counts as hidden only where the later copy's result cannot depend
// on what lies under it: every texel the blitter reads for it is at full alpha, or the copy
// replaces what is there. Then skipping the earlier drawing there leaves every byte the same.
#pragma once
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

  /// The longest run of pixels of full alpha among `n` 32-bit pixels (alpha in the top byte).
  static Span LongestSolid(const uint32_t* row, int n);
  /// From the first to the last pixel that is not wholly see-through.
  static Span Inked(const uint32_t* row, int n);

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
  /// The pixels `copy` may change within `clip`, per row of the area into `out`: a blended copy
  /// leaves pixels whose texels are all wholly see-through as they are. `inked` holds per texture
  /// row the run from its first to its last texel that is not (null: not known).
  void Reach(const Blit::Copy& copy, int texW, int texH, const Span* inked, const Blit::Rect& clip,
             std::vector<Span>& out);
  /// The parts of `r` that are not hidden, as rectangles added to `out`; with `reach` (per row of
  /// the area), only of what lies within it. Rows are judged in bands of `kBand` (from the
  /// area's top): a band counts as hidden only where all its rows are, and reached where any of
  /// them is, so a ragged edge gives a few rectangles rather than one a row.
  void Visible(const Blit::Rect& r, std::vector<Blit::Rect>& out,
               const std::vector<Span>* reach = nullptr) const;
  /// Whether the whole area is hidden.
  bool Full() const { return m_full == m_area.h && m_area.h > 0; }

  static constexpr int kBand = 16;

 private:
  // Texels one axis of a copy reads for one pixel: the lowest and the highest.
  struct Read {
    int lo = 0, hi = 0;
  };
  static void Reads(std::vector<Read>& out, int srcStart, int srcN, int dstN, Blit::Filter filter);
  // The pixels j (unmirrored) of `reads` whose texels all lie in [from, to).
  static Span Within(const std::vector<Read>& reads, int from, int to);

  Blit::Rect m_area;
  std::vector<Span> m_rows;  // per row of the area, screen columns
  int m_full = 0;            // rows hidden from edge to edge
  std::vector<Read> m_cols, m_rowReads;
};

}  // namespace engine
