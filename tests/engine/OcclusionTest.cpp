// What later drawing hides, held against the blitter itself: a copy drawn over two unlike
// backgrounds gives the same bytes at every pixel said to be hidden, and close to every pixel
// where it does is said to be hidden. Then how hidden runs build up and what is left to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/Blit.h"
#include "engine/Occlusion.h"

namespace engine {
namespace {

using Span = Occlusion::Span;

struct Grid {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  Grid(int width, int height, uint32_t fill = 0) : w(width), h(height), px(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  Blit::Source source() const { return {px.data(), w, h, w * 4}; }
  Blit::Target target() { return {px.data(), w, h, w * 4}; }
};

// A picture solid in one run a row, the run's ends wandering from row to row (some rows have
// none), a fringe of alphas from one to one short of full about it, wholly see-through beyond.
Grid Shape(int w, int h, std::vector<Span>& solid, Occlusion::Runs& inked) {
  Grid img(w, h);
  solid.assign(static_cast<size_t>(h), Span{});
  inked.clear();
  for (int y = 0; y < h; ++y) {
    Span s{(y * 7) % std::max(1, w / 3), w - (y * 5) % std::max(1, w / 4)};
    Span ink{std::max(0, s.from - 3), std::min(w, s.to + 4)};
    if (y % 11 == 4) s = ink = {};  // a see-through row
    if (h > 2 && (y == 0 || y == h - 1)) s = {};
    for (int x = 0; x < w; ++x) {
      const bool in = x >= s.from && x < s.to;
      const bool fringe = x >= ink.from && x < ink.to;
      const uint32_t a = in       ? 255u
                         : fringe ? 1 + static_cast<uint32_t>((x * 31 + y * 17) % 254)
                                  : 0;
      img.at(x, y) = a << 24 | uint32_t(x * 29 % 256) << 16 | uint32_t(y * 53 % 256) << 8 |
                     uint32_t((x + y) * 17 % 256);
    }
    solid[static_cast<size_t>(y)] = Occlusion::LongestSolid(&img.at(0, y), w);
    Occlusion::Inked(&img.at(0, y), w, inked);
  }
  return img;
}

// Backgrounds that differ in every channel of every pixel.
Grid Background(int w, int h, uint32_t seed) {
  Grid img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) = (seed * 2654435761u) ^ (static_cast<uint32_t>(x * 97 + y * 31) * 0x01010101u);
  return img;
}

struct CopyCase {
  const char* name;
  int texW, texH;
  Blit::Rect src, dst, clip;
  bool flipX = false, flipY = false;
  Blit::Filter filter = Blit::Filter::Bilinear;
};
std::ostream& operator<<(std::ostream& os, const CopyCase& c) { return os << c.name; }

constexpr int kW = 160, kH = 120;  // the target
const Blit::Rect kAll{0, 0, kW, kH};

// Whether each pixel of `r` is hidden, asked a row at a time so that bands blur nothing.
std::vector<bool> HiddenPixels(const Occlusion& hidden, const Blit::Rect& r) {
  std::vector<bool> out(static_cast<size_t>(r.w * r.h), true);
  std::vector<Blit::Rect> shown;
  for (int y = r.y; y < r.y + r.h; ++y) {
    shown.clear();
    hidden.Visible({r.x, y, r.w, 1}, shown);
    for (const Blit::Rect& s : shown)
      for (int x = s.x; x < s.x + s.w; ++x)
        out[static_cast<size_t>(y - r.y) * static_cast<size_t>(r.w) +
            static_cast<size_t>(x - r.x)] = false;
  }
  return out;
}

class OcclusionCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(OcclusionCopyTest, HiddenPixelsComeOutTheSameOverAnyBackgroundAndFewAreMissed) {
  const CopyCase& c = GetParam();
  std::vector<Span> solid;
  Occlusion::Runs inked;
  const Grid tex = Shape(c.texW, c.texH, solid, inked);
  Blit::Copy copy;
  copy.src = c.src;
  copy.dst = c.dst;
  copy.flipX = c.flipX;
  copy.flipY = c.flipY;
  copy.filter = c.filter;
  copy.r = 200, copy.g = 90;  // a tint leaves alpha alone
  Grid a = Background(kW, kH, 1), b = Background(kW, kH, 2);
  const Grid a0 = a, b0 = b;
  Blit::Draw(tex.source(), a.target(), copy, c.clip);
  Blit::Draw(tex.source(), b.target(), copy, c.clip);

  Occlusion hidden;
  const Blit::Rect area{3, 2, kW - 7, kH - 5};
  hidden.Reset(area);
  hidden.HideCopy(copy, tex.w, tex.h, solid.data(), c.clip);
  const std::vector<bool> isHidden = HiddenPixels(hidden, area);
  int claimed = 0, same = 0, wrong = 0;
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) {
      const bool h = isHidden[static_cast<size_t>(y - area.y) * static_cast<size_t>(area.w) +
                              static_cast<size_t>(x - area.x)];
      const bool independent = a.at(x, y) == b.at(x, y);
      claimed += h;
      same += independent;
      wrong += h && !independent;
    }
  EXPECT_EQ(wrong, 0) << "pixels said hidden that depend on what is under them";
  EXPECT_GT(claimed, 0);
  // Only a pixel at either end of a run, or a row at either end of a column, is given away to
  // texels read at no weight.
  EXPECT_GE(claimed, same - 2 * (c.dst.h + c.dst.w)) << "of " << same;

  // Every pixel the copy changes lies within its reach.
  Occlusion::Runs reach;
  hidden.Reach(copy, tex.w, tex.h, &inked, c.clip, reach);
  int reached = 0, inCopy = 0, missed = 0, changed = 0;
  for (int y = area.y; y < area.y + area.h; ++y) {
    const int band = (y - area.y) / Occlusion::kBand;
    for (int x = area.x; x < area.x + area.w; ++x) {
      bool in = false;
      for (const Span* r = reach.begin(band); r != reach.end(band); ++r)
        in = in || (x >= r->from && x < r->to);
      // A band's runs stand for the rows of it the copy covers.
      const bool covered = x >= std::max(c.dst.x, c.clip.x) &&
                           x < std::min(c.dst.x + c.dst.w, c.clip.x + c.clip.w) &&
                           y >= std::max(c.dst.y, c.clip.y) &&
                           y < std::min(c.dst.y + c.dst.h, c.clip.y + c.clip.h);
      reached += in && covered;
      inCopy += covered;
      const bool ch = a.at(x, y) != a0.at(x, y) || b.at(x, y) != b0.at(x, y);
      missed += !in && ch;
      changed += ch;
    }
  }
  EXPECT_EQ(missed, 0) << "pixels changed out of reach";
  EXPECT_GT(changed, 0);
  EXPECT_LE(reached, inCopy);
}

// Each case's area is probed a row at a time above, so bands of rows blur nothing.
INSTANTIATE_TEST_SUITE_P(
    Copies, OcclusionCopyTest,
    ::testing::Values(
        CopyCase{"magnified", 37, 23, {0, 0, 37, 23}, {5, 4, 150, 101}, kAll},
        CopyCase{"shrunk", 90, 70, {0, 0, 90, 70}, {20, 30, 41, 33}, kAll},
        CopyCase{"shrunk_far", 200, 160, {0, 0, 200, 160}, {10, 10, 23, 17}, kAll},
        CopyCase{"same_size", 40, 30, {0, 0, 40, 30}, {60, 50, 40, 30}, kAll},
        CopyCase{"mirrored_both_ways", 33, 29, {0, 0, 33, 29}, {30, 7, 97, 88}, kAll, true, true},
        CopyCase{"mirrored_across", 50, 44, {0, 0, 50, 44}, {0, 0, 131, 97}, kAll, true, false},
        CopyCase{"nearest",
                 20,
                 20,
                 {0, 0, 20, 20},
                 {9, 11, 77, 61},
                 kAll,
                 false,
                 false,
                 Blit::Filter::Nearest},
        CopyCase{"part_of_the_texture", 40, 36, {5, 3, 25, 20}, {4, 6, 110, 90}, {20, 15, 70, 80}},
        CopyCase{"past_the_target", 30, 30, {0, 0, 30, 30}, {-40, -25, 120, 100}, kAll},
        CopyCase{"one_texel_wide", 1, 40, {0, 0, 1, 40}, {50, 5, 30, 80}, kAll},
        CopyCase{"source_past_the_texture", 30, 20, {10, -4, 40, 30}, {15, 15, 90, 80}, kAll}),
    [](const auto& info) { return std::string(info.param.name); });

// What is hidden beyond the solid texels: a copy that replaces what is there hides its whole
// destination within the clip; one at less than full alpha, or of unknown texels, hides nothing.
TEST(OcclusionTest, ReplacingCopiesHideAllAndFadedOrUnknownOnesNothing) {
  std::vector<Span> solid;
  Occlusion::Runs inked;
  const Grid tex = Shape(30, 30, solid, inked);
  const Blit::Rect clip{10, 10, 50, 40};
  struct Case {
    const char* name;
    bool blend;
    uint8_t alpha;
    bool known;
    int hidden;
  };
  const Case cases[] = {
      {"replaces", false, 255, true, 50 * 40},
      {"replaces even faded", false, 128, false, 50 * 40},
      {"faded", true, 254, true, 0},
      {"texels unknown", true, 255, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blit::Copy copy;
    copy.src = {0, 0, 30, 30};
    copy.dst = {0, 0, 90, 90};
    copy.blend = c.blend;
    copy.a = c.alpha;
    Occlusion hidden;
    hidden.Reset(kAll);
    hidden.HideCopy(copy, tex.w, tex.h, c.known ? solid.data() : nullptr, clip);
    const std::vector<bool> isHidden = HiddenPixels(hidden, kAll);
    int inClip = 0, count = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool h = isHidden[static_cast<size_t>(y) * size_t{kW} + static_cast<size_t>(x)];
        count += h;
        inClip += h && x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
      }
    EXPECT_EQ(count, c.hidden);
    EXPECT_EQ(inClip, c.hidden);
    // A copy that replaces what is there reaches its whole destination within the clip.
    Occlusion::Runs reach;
    hidden.Reach(copy, tex.w, tex.h, c.known ? &inked : nullptr, clip, reach);
    int reached = 0;
    for (int band = 0; band < reach.rows(); ++band)
      for (const Span* r = reach.begin(band); r != reach.end(band); ++r)
        reached += (r->to - r->from) * (std::min(clip.y + clip.h, (band + 1) * Occlusion::kBand) -
                                        std::max(clip.y, band * Occlusion::kBand));
    if (!c.blend || !c.known) {
      EXPECT_EQ(reached, 50 * 40);
    } else {
      EXPECT_LE(reached, 50 * 40);
    }
  }
}

TEST(OcclusionTest, LongestSolidRunOfARow) {
  constexpr uint32_t S = 0xff102030u, T = 0xfe102030u, N = 0;
  struct Case {
    std::vector<uint32_t> row;
    Span want;
  };
  const Case cases[] = {
      {{}, {}},
      {{N, T, N}, {}},
      {{S}, {0, 1}},
      {{S, S, T, S, S, S, N}, {3, 6}},
      {{S, S, S, N, S, S}, {0, 3}},
      {{N, S, S, T, S, S, S}, {4, 7}},
      {{S, S, N, S, S}, {0, 2}},  // of two as long, the first
  };
  for (const Case& c : cases) {
    const Span s = Occlusion::LongestSolid(c.row.data(), static_cast<int>(c.row.size()));
    EXPECT_EQ(s.empty(), c.want.empty());
    if (!c.want.empty()) {
      EXPECT_TRUE(s == c.want) << s.from << ".." << s.to;
    }
  }
}

// Runs of a row that are not wholly see-through: gaps under kInkGap bridged, and wider ones too
// while more than kInkRuns runs are left.
TEST(OcclusionTest, InkedRunsOfARowBridgeNarrowGaps) {
  struct Case {
    const char* name;
    std::vector<Span> ink;  // the row's texels that are not see-through
    int width;
    std::vector<Span> want;
  };
  std::vector<Span> many, manyBridged;
  for (int k = 0; k < 20; ++k) many.push_back({k * 12, k * 12 + 2});  // gaps of 10
  manyBridged.push_back({0, 19 * 12 + 2});
  const Case cases[] = {
      {"none", {}, 40, {}},
      {"one", {{5, 9}}, 40, {{5, 9}}},
      {"edge to edge", {{0, 40}}, 40, {{0, 40}}},
      {"a narrow gap bridged", {{2, 5}, {12, 20}}, 40, {{2, 20}}},
      {"a wide gap kept", {{2, 5}, {13, 20}}, 40, {{2, 5}, {13, 20}}},
      {"too many runs bridged wider", many, 300, manyBridged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> row(static_cast<size_t>(c.width), 0x00ffffffu);
    for (const Span& s : c.ink)
      for (int x = s.from; x < s.to; ++x) row[static_cast<size_t>(x)] = 0x01000000u;
    Occlusion::Runs runs;
    Occlusion::Inked(row.data(), c.width, runs);
    ASSERT_EQ(runs.rows(), 1);
    const std::vector<Span> got(runs.begin(0), runs.end(0));
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.want[i]) << i;
  }
}

// A blended copy reaches past no gap of see-through texels but the taps at its edges, whether
// drawn texel for texel, magnified or mirrored.
TEST(OcclusionTest, ReachLeavesOutGapsOfSeeThroughTexels) {
  Grid tex(40, 32, 0x80406080u);
  for (int y = 0; y < tex.h; ++y)
    for (int x = 15; x < 25; ++x) tex.at(x, y) = 0x00ffffffu;  // a see-through stripe
  Occlusion::Runs inked;
  for (int y = 0; y < tex.h; ++y) Occlusion::Inked(&tex.at(0, y), tex.w, inked);
  struct Case {
    int scale;
    bool flip;
  };
  for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(testing::Message() << "x" << c.scale << (c.flip ? " mirrored" : ""));
    Blit::Copy copy;
    copy.src = {0, 0, tex.w, tex.h};
    copy.dst = {0, 0, tex.w * c.scale, tex.h * c.scale};
    copy.flipX = c.flip;
    Occlusion hidden;
    hidden.Reset(copy.dst);
    Occlusion::Runs reach;
    hidden.Reach(copy, tex.w, tex.h, &inked, copy.dst, reach);
    ASSERT_EQ(reach.rows(), (copy.dst.h + Occlusion::kBand - 1) / Occlusion::kBand);
    for (int band = 0; band < reach.rows(); ++band) {
      int reached = 0;
      for (const Span* r = reach.begin(band); r != reach.end(band); ++r) reached += r->to - r->from;
      // The stripe is 10 texels; a pixel's taps reach at most one texel into it on either side.
      EXPECT_LE(reached, copy.dst.w - (10 - 2) * c.scale) << "band " << band;
      EXPECT_GE(reached, copy.dst.w - 10 * c.scale) << "band " << band;
    }
  }
}

// A row keeps one hidden run: runs that meet are joined, else the longer one stays; runs are cut
// to the area, and the area is full once every row is hidden edge to edge.
TEST(OcclusionTest, EachRowKeepsOneRunJoinedOrTheLonger) {
  struct Case {
    const char* name;
    std::vector<Span> runs;
    Span want;
  };
  const Case cases[] = {
      {"one", {{12, 30}}, {12, 30}},
      {"overlapping", {{12, 30}, {25, 40}}, {12, 40}},
      {"touching", {{12, 30}, {30, 35}}, {12, 35}},
      {"touching from the right", {{30, 35}, {12, 30}}, {12, 35}},
      {"apart, the later longer", {{12, 20}, {30, 50}}, {30, 50}},
      {"apart, the earlier longer", {{12, 40}, {45, 50}}, {12, 40}},
      {"inside", {{12, 40}, {20, 25}}, {12, 40}},
      {"cut to the area", {{-5, 200}}, {10, 110}},
      {"outside the area", {{0, 10}, {110, 150}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Occlusion hidden;
    hidden.Reset({10, 5, 100, 3});
    for (const Span& r : c.runs) hidden.Hide(6, r.from, r.to);
    std::vector<Blit::Rect> shown;
    hidden.Visible({10, 6, 100, 1}, shown);
    int covered = 100;
    for (const Blit::Rect& r : shown) covered -= r.w;
    EXPECT_EQ(covered, c.want.to - c.want.from);
    for (const Blit::Rect& r : shown)
      EXPECT_TRUE(r.x + r.w <= c.want.from || r.x >= c.want.to || c.want.empty());
  }
  Occlusion hidden;
  hidden.Reset({10, 5, 100, 3});
  hidden.HideRect({0, 5, 200, 2});
  EXPECT_FALSE(hidden.Full());
  hidden.Hide(7, 10, 60);
  EXPECT_FALSE(hidden.Full());
  hidden.Hide(7, 60, 110);
  EXPECT_TRUE(hidden.Full());
}

// What is left to draw of a rectangle: disjoint parts inside it that leave out only hidden
// pixels (or, given a reach, pixels out of it), with a band counted hidden only where all its rows
// are, so a ragged edge costs a few rectangles per band rather than one per row.
TEST(OcclusionTest, VisiblePartsCoverAllButHiddenPixelsInFewRectangles) {
  const Blit::Rect area{0, 0, 300, 200};
  Occlusion hidden;
  hidden.Reset(area);
  for (int y = 40; y < 200; ++y) hidden.Hide(y, 150 - (y - 40) * 3 / 4, 150 + (y - 40));  // a peak
  hidden.HideRect({0, 180, 300, 20});                                                     // ground
  const auto isHidden = [](int x, int y) {
    return y >= 180 || (y >= 40 && x >= 150 - (y - 40) * 3 / 4 && x < 150 + (y - 40));
  };
  // A slanting reach of two runs a band, some bands reaching nothing.
  Occlusion::Runs reach;
  const int bands = (area.h + Occlusion::kBand - 1) / Occlusion::kBand;
  for (int b = 0; b < bands; ++b) {
    if (b % 4 != 3) {
      reach.spans.push_back({b * 8, b * 8 + 60});
      reach.spans.push_back({b * 8 + 100, b * 8 + 170});
    }
    reach.EndRow();
  }
  const auto inReach = [&](int x, int y) {
    const int band = y / Occlusion::kBand;
    for (const Span* s = reach.begin(band); s != reach.end(band); ++s)
      if (x >= s->from && x < s->to) return true;
    return false;
  };
  const Blit::Rect probes[] = {area, {100, 30, 150, 100}, {0, 150, 40, 50}, {140, 185, 20, 10}};
  for (const bool withReach : {false, true})
    for (const Blit::Rect& r : probes) {
      SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h
                                      << (withReach ? " with reach" : ""));
      std::vector<Blit::Rect> shown;
      hidden.Visible(r, shown, withReach ? &reach : nullptr);
      std::vector<int> drawn(static_cast<size_t>(area.w * area.h), 0);
      for (const Blit::Rect& s : shown) {
        EXPECT_GE(s.x, r.x);
        EXPECT_GE(s.y, r.y);
        EXPECT_LE(s.x + s.w, r.x + r.w);
        EXPECT_LE(s.y + s.h, r.y + r.h);
        for (int y = s.y; y < s.y + s.h; ++y)
          for (int x = s.x; x < s.x + s.w; ++x)
            ++drawn[static_cast<size_t>(y) * static_cast<size_t>(area.w) + static_cast<size_t>(x)];
      }
      int missing = 0, twice = 0, hiddenLeft = 0, beyondReach = 0;
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
          const int n =
              drawn[static_cast<size_t>(y) * static_cast<size_t>(area.w) + static_cast<size_t>(x)];
          const bool reached = !withReach || inReach(x, y);
          missing += n == 0 && reached && !isHidden(x, y);
          twice += n > 1;
          hiddenLeft += n == 0 && isHidden(x, y);
          beyondReach += n > 0 && !reached;
        }
      EXPECT_EQ(missing, 0);
      EXPECT_EQ(twice, 0);
      EXPECT_EQ(beyondReach, 0);
      // Each run a band is cut in two at most by what is hidden.
      const int crossed = (r.h + Occlusion::kBand - 1) / Occlusion::kBand + 1;
      EXPECT_LE(shown.size(), static_cast<size_t>((withReach ? 4 : 2) * crossed));
      if (r.y + r.h > 180) {
        EXPECT_GT(hiddenLeft, 0);
      }
    }
}

}  // namespace
}  // namespace engine
