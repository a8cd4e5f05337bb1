/*
 * Checks the record from both sides: drawn pixels have to be reported, and chosen undrawn ones
 * must not be, so that a cover grown too large fails as well. The table feeds each list of
 * rectangles to a freshly cleared area in order, since joining depends on which rectangle came
 * last. The other tests cover the state before and between resets, and empty rectangles.
 */
#include "loom/service/display/gl/gl_renderer_drawn_area.h"

#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

TEST(DrawnAreaTest, TouchesEveryPixelDrawnSinceTheClearAndFewOthers) {
  struct Case {
    const char* name;
    std::vector<gfx::Rect> drawn;
    std::vector<gfx::Rect> touching;
    std::vector<gfx::Rect> clear;
  };
  // A row of 20 quads side by side, then the row above it, right to left as a pass draws them.
  std::vector<gfx::Rect> rows;
  // Each quad abuts the one before it, so a row grows leftwards into one 200 x 10 rectangle. The
  // upper row stays apart until its last quad gives it the lower row's x and width; then both
  // become (0, 10, 200, 20).
  for (int y : {20, 10}) {
    for (int x = 190; x >= 0; x -= 10) rows.emplace_back(x, y, 10, 10);
  }
  // No two of these touch. The ninth finds eight held and turns them all into (0, 0, 165, 85); the
  // last three are then held singly. Hence (100, 0) counts as touched though nothing drew it.
  std::vector<gfx::Rect> scattered;
  for (int i = 0; i < 12; ++i) scattered.emplace_back(i * 20, i * 10, 5, 5);
  const Case cases[] = {
      {"nothing drawn", {}, {}, {gfx::Rect(0, 0, 100, 100)}},
      {"one rect",
       {gfx::Rect(10, 10, 5, 5)},
       {gfx::Rect(14, 14, 1, 1), gfx::Rect(0, 0, 11, 11)},
       {gfx::Rect(15, 10, 5, 5), gfx::Rect(10, 15, 5, 5), gfx::Rect(0, 0, 10, 10)}},
      {"rows joined",
       rows,
       {gfx::Rect(0, 10, 1, 1), gfx::Rect(199, 29, 1, 1), gfx::Rect(100, 15, 1, 1)},
       {gfx::Rect(0, 0, 200, 10), gfx::Rect(0, 30, 200, 5), gfx::Rect(200, 10, 5, 20)}},
      {"a gap keeps rows apart",
       {gfx::Rect(0, 0, 10, 10), gfx::Rect(11, 0, 10, 10)},
       {gfx::Rect(9, 0, 1, 1), gfx::Rect(11, 9, 1, 1)},
       {gfx::Rect(10, 0, 1, 10)}},
      {"columns and overlaps joined",
       {gfx::Rect(0, 0, 10, 10), gfx::Rect(0, 8, 10, 10), gfx::Rect(2, 2, 3, 3),
        gfx::Rect(0, 0, 10, 30)},
       {gfx::Rect(5, 29, 1, 1)},
       {gfx::Rect(10, 0, 1, 30), gfx::Rect(0, 30, 10, 1)}},
      {"rects of unlike spans not joined",
       {gfx::Rect(0, 0, 10, 10), gfx::Rect(10, 0, 10, 5)},
       {gfx::Rect(19, 4, 1, 1)},
       {gfx::Rect(10, 5, 10, 5)}},
      {"past the bound, the bounds",
       scattered,
       {gfx::Rect(0, 0, 1, 1), gfx::Rect(220, 110, 5, 5), gfx::Rect(100, 0, 1, 1)},
       {gfx::Rect(225, 0, 10, 200), gfx::Rect(0, 115, 300, 10)}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    DrawnArea area;
    area.Reset(true);
    for (const gfx::Rect& rect : test.drawn) area.Add(rect);
    for (const gfx::Rect& rect : test.drawn) EXPECT_TRUE(area.Touches(rect)) << rect.ToString();
    for (const gfx::Rect& rect : test.touching) EXPECT_TRUE(area.Touches(rect)) << rect.ToString();
    for (const gfx::Rect& rect : test.clear) EXPECT_FALSE(area.Touches(rect)) << rect.ToString();
  }
}

TEST(DrawnAreaTest, APassNotClearedMayHaveAnyPixelDrawn) {
  DrawnArea area;
  // Before the first Reset an area counts as wholly drawn, the answer that keeps blending on.
  EXPECT_TRUE(area.Touches(gfx::Rect(0, 0, 1, 1)));
  EXPECT_FALSE(area.NothingDrawn());
  area.Reset(true);
  area.Add(gfx::Rect(0, 0, 4, 4));
  area.Reset(false);
  EXPECT_TRUE(area.Touches(gfx::Rect(50, 50, 1, 1)));
  EXPECT_FALSE(area.NothingDrawn());
  area.Reset(true);
  // The rectangle added before the two resets must not come back.
  EXPECT_FALSE(area.Touches(gfx::Rect(0, 0, 4, 4)));
}

TEST(DrawnAreaTest, NothingIsDrawnUntilAPixelIs) {
  DrawnArea area;
  area.Reset(true);
  EXPECT_TRUE(area.NothingDrawn());
  // Zero width covers no pixel, so Add must not count it.
  area.Add(gfx::Rect(3, 3, 0, 5));
  EXPECT_TRUE(area.NothingDrawn());
  area.Add(gfx::Rect(3, 3, 1, 1));
  EXPECT_FALSE(area.NothingDrawn());
}

}  // namespace
}  // namespace loom
