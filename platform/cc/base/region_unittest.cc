/*
 * Checks how a region joins, splits and orders its rectangles, comparing the exact list that
 * iteration yields as well as bounds and queries. Each test changes its regions step by step, so
 * later expectations rest on the earlier calls. A helper copies a region into a vector for the
 * list comparisons.
 */
#include "platform/cc/base/region.h"

#include <limits>
#include <vector>

#include "gtest/gtest.h"

namespace cc {
namespace {

// The vector's range constructor walks forward iterators twice, to count and then to copy, so
// iteration must be repeatable.
std::vector<gfx::Rect> Rects(const Region& region) {
  return std::vector<gfx::Rect>(region.begin(), region.end());
}

TEST(RegionTest, UnionMergesAndIteratesInBands) {
  Region region;
  EXPECT_TRUE(region.IsEmpty());
  region.Union(gfx::Rect(0, 0, 10, 10));
  region.Union(gfx::Rect(10, 0, 10, 10));  // merges with its neighbour
  EXPECT_EQ(Rects(region), std::vector<gfx::Rect>{gfx::Rect(0, 0, 20, 10)});

  // The part above y = 10 is already covered, so only a 10x5 rectangle below it is new and forms a
  // second band.
  region.Union(gfx::Rect(5, 5, 10, 10));
  EXPECT_EQ(Rects(region),
            (std::vector<gfx::Rect>{gfx::Rect(0, 0, 20, 10), gfx::Rect(5, 10, 10, 5)}));
  EXPECT_EQ(region.GetRegionComplexity(), 2);
  EXPECT_EQ(region.bounds(), gfx::Rect(0, 0, 20, 15));

  region.Union(gfx::Rect(100, 100, 0, 5));  // empty: no change
  EXPECT_EQ(region.GetRegionComplexity(), 2);
}

TEST(RegionTest, SubtractionLeavesAFrame) {
  Region region(gfx::Rect(0, 0, 30, 30));
  region.Subtract(gfx::Rect(10, 10, 10, 10));
  EXPECT_EQ(Rects(region),
            (std::vector<gfx::Rect>{gfx::Rect(0, 0, 30, 10), gfx::Rect(0, 10, 10, 10),
                                    gfx::Rect(20, 10, 10, 10), gfx::Rect(0, 20, 30, 10)}));
  EXPECT_EQ(region.bounds(), gfx::Rect(0, 0, 30, 30));

  EXPECT_TRUE(region.Contains(gfx::Rect(0, 0, 30, 10)));
  // Spans 5 to 15 on both axes and so overlaps the hole, which starts at 10.
  EXPECT_FALSE(region.Contains(gfx::Rect(5, 5, 10, 10)));
  EXPECT_TRUE(region.Intersects(gfx::Rect(5, 5, 10, 10)));
  // Lies wholly inside the hole, though within the region's bounds.
  EXPECT_FALSE(region.Intersects(gfx::Rect(12, 12, 5, 5)));
  EXPECT_FALSE(region.Contains(gfx::Point(15, 15)));
  EXPECT_TRUE(region.Contains(gfx::Point(29, 29)));
  // Right edges are exclusive: 29 is the last column inside.
  EXPECT_FALSE(region.Contains(gfx::Point(30, 29)));
  EXPECT_FALSE(region.Contains(gfx::Rect(1, 1, 0, 0)));

  region.Subtract(Region(gfx::Rect(0, 0, 30, 20)));
  EXPECT_EQ(region, Region(gfx::Rect(0, 20, 30, 10)));
  region.Subtract(gfx::Rect(-5, -5, 100, 100));
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(region.begin(), region.end());
}

TEST(RegionTest, IntersectAndRegionQueries) {
  Region a(gfx::Rect(0, 0, 10, 10));
  a.Union(gfx::Rect(20, 0, 10, 10));
  Region b(gfx::Rect(5, 0, 20, 5));

  EXPECT_TRUE(a.Intersects(b));
  // The second region also covers the gap from x = 10 to 20.
  EXPECT_FALSE(a.Contains(b));
  Region both = a;
  both.Intersect(b);
  EXPECT_EQ(Rects(both), (std::vector<gfx::Rect>{gfx::Rect(5, 0, 5, 5), gfx::Rect(20, 0, 5, 5)}));
  EXPECT_TRUE(a.Contains(both));

  both.Intersect(gfx::Rect());
  EXPECT_TRUE(both.IsEmpty());
}

TEST(RegionTest, CopyMoveAndSwapKeepTheirRects) {
  Region many(gfx::Rect(0, 0, 10, 10));
  many.Union(gfx::Rect(20, 20, 5, 5));
  Region single(gfx::Rect(1, 2, 3, 4));

  Region copy = many;
  EXPECT_EQ(copy, many);
  copy.Swap(&single);
  EXPECT_EQ(single, many);
  EXPECT_EQ(Rects(copy), std::vector<gfx::Rect>{gfx::Rect(1, 2, 3, 4)});

  Region moved = std::move(single);
  EXPECT_EQ(moved, many);
  moved = gfx::Rect(7, 7, 1, 1);
  EXPECT_EQ(moved.ToString(), gfx::Rect(7, 7, 1, 1).ToString());
  EXPECT_EQ(many.ToString(),
            gfx::Rect(0, 0, 10, 10).ToString() + " | " + gfx::Rect(20, 20, 5, 5).ToString());
}

TEST(RegionTest, RectsAtTheIntLimitsStayInTheRegion) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // The right and bottom edges land exactly on the largest int, the farthest an edge can go
  // without overflow.
  Region region(gfx::Rect(kMax - 10, kMax - 10, 10, 10));
  EXPECT_EQ(region.bounds(), gfx::Rect(kMax - 10, kMax - 10, 10, 10));
  region.Union(gfx::Rect(0, 0, kMax, 1));
  EXPECT_EQ(region.GetRegionComplexity(), 2);
  EXPECT_TRUE(region.Contains(gfx::Rect(kMax - 1, kMax - 1, 1, 1)));
}

}  // namespace
}  // namespace cc
