/*
 * Checks the region against plain bitmaps of a small grid: rectangles are painted pixel by pixel,
 * so the expected result owes nothing to the region's own splitting. One test adds each case's
 * rectangles in turn and compares what the region holds with their union or bounding box. The
 * other compares the parts visited outside a region with a rectangle less the held pixels, then
 * stops a visit midway.
 */
#include "platform/skia/gpu/draw_region.h"

#include <bitset>
#include <vector>

#include "gtest/gtest.h"

namespace skia_gpu {
namespace {

// Test rectangles must stay within 0 to 20 on both axes: a larger x would mark pixels of the next
// row.
constexpr int kGrid = 20;
using Pixels = std::bitset<kGrid * kGrid>;

void Mark(const SkIRect& rect, Pixels* pixels) {
  for (int y = rect.top(); y < rect.bottom(); ++y) {
    for (int x = rect.left(); x < rect.right(); ++x) pixels->set(y * kGrid + x);
  }
}

// The pixels of `rects`, each marked once: false when two overlap.
bool MarkDisjoint(const std::vector<SkIRect>& rects, Pixels* pixels) {
  // On failure `pixels` keeps the rectangles before the overlapping one, so callers assert the
  // result before comparing.
  for (const SkIRect& rect : rects) {
    Pixels one;
    Mark(rect, &one);
    if ((*pixels & one).any()) return false;
    *pixels |= one;
  }
  return true;
}

struct Case {
  const char* name;
  std::vector<SkIRect> added;
  // Past the cap the region is the added rectangles' bounding box.
  bool boxed;
};

// The second test takes its region from index 1, so the order matters. In the last case the bar
// leaves seven pieces between six columns, 13 rectangles against a cap of 8.
const Case kCases[] = {
    {"apart", {{0, 0, 2, 2}, {15, 15, 17, 17}}, false},
    {"overlapping", {{0, 0, 6, 6}, {3, 3, 9, 9}, {4, 0, 10, 2}}, false},
    {"over the earlier ones", {{1, 1, 2, 2}, {3, 3, 4, 4}, {0, 0, 5, 5}}, false},
    {"inside an earlier one", {{0, 0, 5, 5}, {1, 1, 2, 2}, {0, 0, 5, 5}}, false},
    {"empty ones", {{3, 3, 3, 9}, {4, 4, 2, 2}, {1, 1, 2, 2}}, false},
    {"as many as the cap", {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {6, 0, 7, 1}, {8, 0, 9, 1},
                            {10, 0, 11, 1}, {12, 0, 13, 1}, {14, 0, 15, 1}}, false},
    {"one past the cap", {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {6, 0, 7, 1}, {8, 0, 9, 1},
                          {10, 0, 11, 1}, {12, 0, 13, 1}, {14, 0, 15, 1}, {16, 5, 17, 6}}, true},
    // A bar across two columns leaves pieces of itself around each.
    {"split past the cap", {{2, 0, 3, 20}, {5, 0, 6, 20}, {8, 0, 9, 20}, {11, 0, 12, 20},
                            {14, 0, 15, 20}, {17, 0, 18, 20}, {0, 4, 20, 5}}, true},
};

TEST(DrawRegionTest, HoldsTheUnionOfItsRectsDisjointOrTheirBoundingBox) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawRegion region;
    Pixels added;
    SkIRect box;
    for (const SkIRect& rect : c.added) {
      region.Add(rect);
      if (!rect.isEmpty()) Mark(rect, &added);
      // Joining ignores empty rectangles, and the first non-empty one replaces the empty box, so
      // the origin is not drawn in.
      box.join(rect);
    }
    EXPECT_LE(region.rects().size(), DrawRegion::kMaxRects);
    Pixels held;
    ASSERT_TRUE(MarkDisjoint({region.rects().begin(), region.rects().end()}, &held));
    Pixels expected;
    if (c.boxed) {
      Mark(box, &expected);
    } else {
      expected = added;
    }
    EXPECT_EQ(held, expected);
  }
}

TEST(DrawRegionTest, VisitsWhatOfARectItDoesNotCoverOnceAndCanStop) {
  DrawRegion region;
  for (const SkIRect& rect : kCases[1].added) region.Add(rect);
  // Reaches past the region to the right and below: of its 110 pixels 51 are held, leaving 59 to
  // visit.
  const SkIRect rect = SkIRect::MakeLTRB(2, 1, 12, 12);
  std::vector<SkIRect> parts;
  EXPECT_TRUE(region.ForEachPartOutside(rect, [&](const SkIRect& part) {
    parts.push_back(part);
    return true;
  }));
  Pixels visited;
  ASSERT_TRUE(MarkDisjoint(parts, &visited));
  Pixels expected;
  Mark(rect, &expected);
  for (const SkIRect& held : region.rects()) {
    Pixels covered;
    Mark(held, &covered);
    expected &= ~covered;
  }
  EXPECT_EQ(visited, expected);

  int calls = 0;
  // The uncovered area is no single rectangle, so a second part exists to stop at.
  EXPECT_FALSE(region.ForEachPartOutside(rect, [&](const SkIRect&) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace skia_gpu
