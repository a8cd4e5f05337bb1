#include "platform/skia/raster/polygon_coverage.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/sk_matrix.h"

namespace skia_raster {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct PolygonCase {
  const char* name;
  std::vector<SkPoint> points;
  SkPathFillType fill_type = SkPathFillType::kWinding;
  SkIRect clip = SkIRect::MakeLTRB(0, 0, 200, 160);
};

// A 100 x 100 square under a perspective that tilts it away, as a plane turned about an axis in
// the screen is drawn.
std::vector<SkPoint> TiltedSquare(float x, float y) {
  SkMatrix matrix = SkMatrix::MakeAll(0.8f, 0.1f, x, -0.2f, 0.9f, y, 0.0012f, -0.0007f, 1);
  std::vector<SkPoint> points = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (SkPoint& p : points) p = matrix.mapPoint(p);
  return points;
}

std::vector<PolygonCase> Cases() {
  return {
      {"tilted square", TiltedSquare(30.3f, 20.7f)},
      {"tilted square, counter-clockwise", {{10.5f, 10}, {12, 120.25f}, {150.75f, 99}, {140, 5.5f}}},
      {"triangle", {{3.25f, 140.5f}, {97.6f, 2.1f}, {190.2f, 150.9f}}},
      {"thin sliver", {{0.2f, 0.3f}, {199.7f, 159.6f}, {199.9f, 159.65f}}},
      {"split plane (five sides)", {{20, 10}, {120.5f, 12.5f}, {160, 80}, {90.3f, 150}, {5, 60.6f}}},
      {"partly off the canvas", TiltedSquare(-60.6f, -45.2f)},
      {"past the right and bottom", TiltedSquare(150.1f, 110.9f)},
      {"in a small clip", TiltedSquare(30.3f, 20.7f), SkPathFillType::kWinding,
       SkIRect::MakeLTRB(50, 40, 90, 70)},
      {"bow tie, winding", {{10, 10}, {150, 140}, {150, 10}, {10, 140}}},
      {"bow tie, even-odd", {{10, 10}, {150, 140}, {150, 10}, {10, 140}}, SkPathFillType::kEvenOdd},
      // Its stepped x strays a hair left of the mask on the mask's first row.
      {"edge leaving by the left side on the first row", {{10.0136995f, 20}, {10, 20.299511f}, {15, 23}}},
      {"collinear", {{10, 10}, {50, 50}, {90, 90}}},
      {"one point", {{40.5f, 40.5f}}},
      {"huge coordinates", {{-1e30f, -1e30f}, {1e30f, -1e29f}, {1e30f, 1e30f}, {-3e29f, 2e30f}}},
      {"eight points", {{100, 5}, {160, 30}, {190, 80}, {160, 130}, {100, 155}, {40, 130},
                        {10, 80}, {40, 30}}},
  };
}

// Rows [x0, x1) of every row of `coverage` read as a blit reads them: in order, with a cursor.
std::vector<uint8_t> RowsInOrder(const Coverage& coverage, int x0, int x1, int y0, int y1) {
  std::vector<uint8_t> out;
  CoverageCursor cursor;
  std::vector<uint8_t> row(size_t(x1 - x0));
  for (int y = y0; y < y1; ++y) {
    if (!coverage.NextRow(y, x0, x1, row.data(), &cursor)) row.assign(row.size(), 255);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> MaskRows(const MaskCoverage& mask, int x0, int x1, int y0, int y1) {
  std::vector<uint8_t> out;
  for (int y = y0; y < y1; ++y) out.insert(out.end(), mask.row(y) + (x0 - mask.bounds().fLeft),
                                           mask.row(y) + (x1 - mask.bounds().fLeft));
  return out;
}

TEST(PolygonCoverageTest, RowsAreTheBytesOfTheFilledMask) {
  for (const PolygonCase& c : Cases()) {
    for (bool anti_alias : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (anti_alias ? ", anti-aliased" : ", centres"));
      std::unique_ptr<MaskCoverage> mask = FillPolygons({c.points}, c.fill_type, anti_alias, c.clip);
      std::unique_ptr<PolygonCoverage> polygon = PolygonCoverage::Make(
          c.points.data(), int(c.points.size()), c.fill_type, anti_alias, c.clip);
      ASSERT_EQ(mask == nullptr, polygon == nullptr);
      if (!mask) continue;
      const SkIRect b = mask->bounds();
      ASSERT_EQ(polygon->bounds(), b);
      // The whole mask, read in order; then the lower half and a span in its middle, as a band
      // of rows that starts part way down reads them.
      EXPECT_EQ(RowsInOrder(*polygon, b.fLeft, b.fRight, b.fTop, b.fBottom),
                MaskRows(*mask, b.fLeft, b.fRight, b.fTop, b.fBottom));
      const int mid_y = b.fTop + b.height() / 2;
      const int mid_x = b.fLeft + b.width() / 3;
      const int right = b.fRight - b.width() / 4;
      if (mid_x < right) {
        EXPECT_EQ(RowsInOrder(*polygon, mid_x, right, mid_y, b.fBottom),
                  MaskRows(*mask, mid_x, right, mid_y, b.fBottom));
      }
      // One row on its own.
      std::vector<uint8_t> row(size_t(b.width()));
      ASSERT_TRUE(polygon->Row(mid_y, b.fLeft, b.fRight, row.data()));
      EXPECT_EQ(row, MaskRows(*mask, b.fLeft, b.fRight, mid_y, mid_y + 1));
    }
  }
}

TEST(PolygonCoverageTest, TakesNoBadOrUnsupportedPolygon) {
  const SkIRect clip = SkIRect::MakeWH(100, 100);
  const SkPoint nan[3] = {{10, 10}, {kNaN, 50}, {50, 90}};
  const SkPoint inf[3] = {{10, 10}, {kInf, 50}, {50, 90}};
  const SkPoint outside[3] = {{-50, -50}, {-10, -50}, {-30, -10}};
  const SkPoint nine[9] = {};
  for (bool anti_alias : {true, false}) {
    EXPECT_FALSE(PolygonCoverage::Make(nan, 3, SkPathFillType::kWinding, anti_alias, clip));
    EXPECT_FALSE(PolygonCoverage::Make(inf, 3, SkPathFillType::kWinding, anti_alias, clip));
    EXPECT_FALSE(PolygonCoverage::Make(outside, 3, SkPathFillType::kWinding, anti_alias, clip));
    EXPECT_FALSE(PolygonCoverage::Make(nine, 9, SkPathFillType::kWinding, anti_alias, clip));
    EXPECT_FALSE(PolygonCoverage::Make(nan, 0, SkPathFillType::kWinding, anti_alias, clip));
    EXPECT_FALSE(
        PolygonCoverage::Make(outside, 3, SkPathFillType::kInverseWinding, anti_alias, clip));
  }
}

TEST(PolygonCoverageTest, HugePolygonCostsOnlyTheClippedRows) {
  // A client's plane very nearly edge-on maps to coordinates far off the screen: walked row by
  // row from its top, it would never end.
  const SkPoint points[4] = {{-3e38f, -2e38f}, {3e38f, -1e38f}, {2e38f, 3e38f}, {-1e38f, 2e38f}};
  const SkIRect clip = SkIRect::MakeWH(64, 64);
  std::unique_ptr<PolygonCoverage> polygon =
      PolygonCoverage::Make(points, 4, SkPathFillType::kWinding, /*anti_alias=*/true, clip);
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->bounds(), clip);
  // Read out of order, each row seeks its edges from their first row of the clip.
  for (int y = 63; y >= 0; --y) {
    uint8_t row[64];
    ASSERT_TRUE(polygon->Row(y, 0, 64, row));
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[63], 255);
  }
}

// Summing every cell in order, as the coverage of a row is defined.
std::vector<uint8_t> SumEveryCell(const std::vector<float>& cells, bool even_odd) {
  std::vector<uint8_t> out;
  float sum = 0;
  for (float cell : cells) {
    sum += cell;
    float c = std::abs(sum);
    if (even_odd) {
      c = std::fmod(c, 2.0f);
      if (c > 1) c = 2 - c;
    }
    out.push_back(ToCoverage(c));
  }
  return out;
}

TEST(PolygonCoverageTest, RowsResolveToTheSumsOfTheirCells) {
  // Runs of empty cells of every length between cells edges touched, with sums that cross 0, 1
  // and 2 and land on halves of a coverage step.
  std::vector<float> cells;
  uint32_t seed = 7;
  for (int i = 0; i < 1000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int gap = int(seed >> 16) % 9;
    cells.insert(cells.end(), size_t(gap), 0.0f);
    const float step = float(int(seed >> 8) % 2001 - 1000) / 997.0f;
    cells.push_back(i % 50 == 0 ? 0.5f / 255.0f : step);
  }
  for (bool even_odd : {false, true}) {
    for (int width : {0, 1, 3, 4, 5, 17, int(cells.size())}) {
      SCOPED_TRACE(testing::Message() << "width " << width << (even_odd ? ", even-odd" : ""));
      const std::vector<float> row(cells.begin(), cells.begin() + width);
      std::vector<uint8_t> out(static_cast<size_t>(width));
      ResolveRow(row.data(), width, even_odd, out.data());
      EXPECT_EQ(out, SumEveryCell(row, even_odd));
    }
  }
}

}  // namespace
}  // namespace skia_raster
