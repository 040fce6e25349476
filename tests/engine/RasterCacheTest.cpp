// The raster cache's policy without a display: which raster is reused, which goes when the budget
// is tight, and that a picture shared by several sprites stays until the last of them moved on.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/RasterCache.h"

namespace engine {
namespace {

// Textures are the addresses of the fixture's own placeholders (a deque never moves them);
// freeing one records it.
struct CacheFixture {
  std::deque<char> textures;
  std::set<RasterCache::Handle> freed;
  RasterCache cache{[this](RasterCache::Handle h) { freed.insert(h); }};

  RasterCache::Maker Make(size_t bytes, SvgRect part = {0, 0, 100, 100}) {
    return [this, bytes, part]() -> std::optional<RasterCache::Raster> {
      RasterCache::Raster r;
      r.texture = &textures.emplace_back();
      r.width = r.height = 10;
      r.part = part;
      r.bytes = bytes;
      return r;
    };
  }
  static RasterCache::Handle Texture(const RasterCache::Raster* r) {
    return r ? r->texture : nullptr;
  }
};

const SvgRect kWhole{0, 0, 100, 100};

TEST(RasterCacheTest, ReusesARasterOfTheSameBucketThatCoversWhatShows) {
  CacheFixture f;
  int sprite = 0;
  f.cache.BeginFrame();
  const auto* half = f.cache.Add("cow.svg", 5, 10, f.Make(10, {0, 0, 50, 100}), &sprite);
  ASSERT_NE(half, nullptr);
  struct Case {
    const char* source;
    int bucket;
    SvgRect visible;
    bool found;
  };
  const std::vector<Case> cases = {
      {"cow.svg", 5, {10, 10, 30, 30}, true},    // inside the part
      {"cow.svg", 5, {0, 0, 50, 100}, true},     // the part itself
      {"cow.svg", 5, {40, 10, 20, 20}, false},   // sticks out of the part
      {"cow.svg", 6, {10, 10, 30, 30}, false},   // another size bucket
      {"barn.svg", 5, {10, 10, 30, 30}, false},  // another picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " bucket " + std::to_string(c.bucket));
    EXPECT_EQ(f.cache.Find(c.source, c.bucket, c.visible, &sprite) != nullptr, c.found);
  }
}

TEST(RasterCacheTest, EvictsOnlyWhatNoSpriteStillNeeds) {
  struct Case {
    const char* name;
    int framesSinceA;      // how long ago sprite A last drew raster "a"
    bool aDrawsElsewhere;  // in this frame A already drew another raster before the new one
    bool expectFreed;
  };
  const std::vector<Case> cases = {
      {"drawn in this frame stays", 0, false, false},
      {"drawn last frame by a sprite not yet drawn stays", 1, false, false},
      {"drawn last frame and left behind goes", 1, true, true},
      {"drawn two frames ago goes", 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheFixture f;
    f.cache.SetBudget(100);
    int a = 0, other = 0;
    f.cache.BeginFrame();
    const RasterCache::Handle first = f.Texture(f.cache.Add("hill.svg", 1, 60, f.Make(60), &a));
    for (int i = 0; i < c.framesSinceA; ++i) f.cache.BeginFrame();
    if (c.aDrawsElsewhere) f.cache.Add("hill.svg", 2, 10, f.Make(10), &a);
    // Another sprite needs 60 bytes more than fit.
    f.cache.Add("barn.svg", 1, 60, f.Make(60), &other);
    EXPECT_EQ(f.freed.count(first) == 1, c.expectFreed);
  }
}

TEST(RasterCacheTest, SharedRasterStaysUntilTheLastSpriteMovedOn) {
  CacheFixture f;
  f.cache.SetBudget(100);
  int udders[4] = {};
  f.cache.BeginFrame();
  const RasterCache::Handle shared =
      f.Texture(f.cache.Add("udder.svg", 3, 60, f.Make(60), &udders[0]));
  for (int i = 1; i < 4; ++i) ASSERT_NE(f.cache.Find("udder.svg", 3, kWhole, &udders[i]), nullptr);
  f.cache.BeginFrame();
  // Three of the four move on to a bigger size; the fourth has not drawn yet in this frame.
  for (int i = 0; i < 3; ++i) f.cache.Add("udder.svg", 4, 1, f.Make(1), &udders[i]);
  f.cache.Add("sky.svg", 1, 60, f.Make(60), nullptr);
  EXPECT_EQ(f.freed.count(shared), 0u) << "the fourth udder still waits for it";
  f.cache.Add("udder.svg", 4, 1, f.Make(1), &udders[3]);
  f.cache.Add("sky.svg", 2, 60, f.Make(60), nullptr);
  EXPECT_EQ(f.freed.count(shared), 1u);
}

TEST(RasterCacheTest, LeastRecentlyDrawnGoesFirstAndBytesAddUp) {
  CacheFixture f;
  f.cache.SetBudget(100);
  f.cache.BeginFrame();
  const RasterCache::Handle oldest = f.Texture(f.cache.Add("a.svg", 1, 40, f.Make(40), nullptr));
  f.cache.BeginFrame();
  const RasterCache::Handle newer = f.Texture(f.cache.Add("b.svg", 1, 40, f.Make(40), nullptr));
  f.cache.BeginFrame();
  f.cache.BeginFrame();
  EXPECT_EQ(f.cache.Bytes(), 80u);
  f.cache.Add("c.svg", 1, 40, f.Make(40), nullptr);
  EXPECT_EQ(f.freed, (std::set<RasterCache::Handle>{oldest}));
  EXPECT_NE(f.freed.count(newer), 1u);
  EXPECT_EQ(f.cache.Bytes(), 80u);
  EXPECT_EQ(f.cache.Count(), 2);
  EXPECT_EQ(f.cache.Evictions(), 1);
  EXPECT_TRUE(f.cache.TakeFreed());
  EXPECT_FALSE(f.cache.TakeFreed());
}

TEST(RasterCacheTest, DefaultBudgetAppliesUntilOneIsSetAndZeroGoesBack) {
  CacheFixture f;
  f.cache.SetDefaultBudget(500);
  EXPECT_EQ(f.cache.Budget(), 500u);
  f.cache.SetBudget(50);
  EXPECT_EQ(f.cache.Budget(), 50u);
  f.cache.SetBudget(0);
  EXPECT_EQ(f.cache.Budget(), 500u);
}

TEST(RasterCacheTest, UnusedRastersAgeOutAndClearFreesEverything) {
  CacheFixture f;
  f.cache.BeginFrame();
  const RasterCache::Handle idle = f.Texture(f.cache.Add("a.svg", 1, 10, f.Make(10), nullptr));
  const RasterCache::Handle busy = f.Texture(f.cache.Add("b.svg", 1, 10, f.Make(10), nullptr));
  for (int i = 0; i < 5; ++i) {
    f.cache.BeginFrame();
    f.cache.Find("b.svg", 1, kWhole, nullptr);
  }
  f.cache.DropUnusedFor(4);
  EXPECT_EQ(f.freed, (std::set<RasterCache::Handle>{idle}));
  f.cache.Clear();
  EXPECT_EQ(f.freed, (std::set<RasterCache::Handle>{idle, busy}));
  EXPECT_EQ(f.cache.Bytes(), 0u);
}

// A raster stored before its pixels exist holds nothing until it is settled; then room is made
// as for a new one, at the cost of what is no longer drawn and never of this frame's rasters.
TEST(RasterCacheTest, ASettledRasterMakesRoomOnlyAmongRastersNotDrawnNow) {
  CacheFixture f;
  f.cache.SetBudget(100);
  int a = 0, b = 0, c = 0;
  f.cache.BeginFrame();
  const RasterCache::Handle old = f.Texture(f.cache.Add("old.svg", 1, 50, f.Make(50), &a));
  f.cache.BeginFrame();
  f.cache.BeginFrame();
  const RasterCache::Handle now = f.Texture(f.cache.Add("now.svg", 1, 40, f.Make(40), &b));
  const RasterCache::Handle later = f.Texture(f.cache.Add("later.svg", 1, 0, f.Make(0), &c));
  EXPECT_EQ(f.cache.Bytes(), 90u) << "the stand-in holds nothing yet";
  f.cache.Settle(later, 70);
  EXPECT_EQ(f.freed, (std::set<RasterCache::Handle>{old}));
  EXPECT_EQ(f.cache.Bytes(), 110u) << "this frame's rasters stay, whatever they cost";
  f.cache.Forget(now);
  EXPECT_EQ(f.freed, (std::set<RasterCache::Handle>{old, now}));
  EXPECT_EQ(f.cache.Bytes(), 70u);
  EXPECT_EQ(f.cache.Count(), 1);
  f.cache.Settle(&f.textures.emplace_back(), 5);  // not the cache's: nothing changes
  EXPECT_EQ(f.cache.Bytes(), 70u);
}

TEST(RasterCacheTest, AFailedRasterisationStoresNothing) {
  CacheFixture f;
  f.cache.BeginFrame();
  EXPECT_EQ(f.cache.Add(
                "broken.svg", 1, 10, [] { return std::optional<RasterCache::Raster>{}; }, nullptr),
            nullptr);
  EXPECT_EQ(f.cache.Count(), 0);
  EXPECT_EQ(f.cache.Bytes(), 0u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A gliding sprite draws the raster nearest its size that covers what shows, whatever its bucket.
TEST(RasterCacheTest, FindNearestPicksTheCoveringRasterOfTheNearestBucket) {
  CacheFixture f;
  int sprite = 0;
  f.cache.BeginFrame();
  const RasterCache::Handle small =
      CacheFixture::Texture(f.cache.Add("cow.svg", 10, 10, f.Make(10), &sprite));
  const RasterCache::Handle large =
      CacheFixture::Texture(f.cache.Add("cow.svg", 20, 10, f.Make(10), &sprite));
  const RasterCache::Handle crop =
      CacheFixture::Texture(f.cache.Add("cow.svg", 30, 10, f.Make(10, {40, 40, 20, 20}), &sprite));
  struct Case {
    int bucket;
    SvgRect visible;
    RasterCache::Handle expected;
  };
  const Case cases[] = {
      {10, kWhole, small},
      {14, kWhole, small},
      {15, kWhole, large},  // as near to both: the larger
      {29, kWhole, large},  // the nearer one covers only a part
      {29, {45, 45, 10, 10}, crop},
      {3, {45, 45, 10, 10}, small},
      {12, {0, 0, 100, 101}, nullptr},  // none covers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bucket);
    const RasterCache::Raster* r = f.cache.FindNearest("cow.svg", c.bucket, c.visible, &sprite);
    EXPECT_EQ(r ? r->texture : nullptr, c.expected);
  }
  EXPECT_EQ(f.cache.FindNearest("calf.svg", 10, kWhole, &sprite), nullptr);
}

}  // namespace
}  // namespace engine
