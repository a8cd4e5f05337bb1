#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/polygon_rows.h"

namespace skia_raster {
namespace {

// Each pixel's coverage worked out alone: the product of what each edge's distance from the
// pixel's centre leaves of it. Rows are filled in spans; they must give these same bytes.
std::vector<uint8_t> PixelByPixel(const SkPoint p[4], const bool aa[4], int y, int x0, int x1) {
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    area += double(p[i].fX) * p[(i + 1) % 4].fY - double(p[(i + 1) % 4].fX) * p[i].fY;
  }
  const float sign = area > 0 ? 1.0f : -1.0f;
  float a[4], b[4], c[4];
  for (int i = 0; i < 4; ++i) {
    const float dx = p[(i + 1) % 4].fX - p[i].fX;
    const float dy = p[(i + 1) % 4].fY - p[i].fY;
    const float len = std::hypot(dx, dy);
    a[i] = len == 0 ? 0 : -dy / len * sign;
    b[i] = len == 0 ? 0 : dx / len * sign;
    c[i] = len == 0 ? 1e9f : -(a[i] * p[i].fX + b[i] * p[i].fY);
  }
  std::vector<uint8_t> out;
  const float cy = float(y) + 0.5f;
  for (int x = x0; x < x1; ++x) {
    const float cx = float(x) + 0.5f;
    float cover = 1;
    for (int i = 0; i < 4 && cover > 0; ++i) {
      const float d = a[i] * cx + b[i] * cy + c[i];
      cover *= aa[i] ? std::clamp(d + 0.5f, 0.0f, 1.0f) : (d >= 0 ? 1.0f : 0.0f);
    }
    out.push_back(ToCoverage(cover));
  }
  return out;
}

struct QuadCase {
  const char* name;
  SkPoint points[4];
};

TEST(QuadCoverageTest, RowsInSpansAreTheBytesOfEachPixelAlone) {
  const QuadCase cases[] = {
      {"rotated square", {{60, 5}, {115, 60}, {60, 115}, {5, 60}}},
      {"counter-clockwise", {{5, 60}, {60, 115}, {115, 60}, {60, 5}}},
      {"axis-aligned at half pixels",
       {{10.5f, 10.5f}, {90.5f, 10.5f}, {90.5f, 70.5f}, {10.5f, 70.5f}}},
      {"nearly horizontal edges", {{0.3f, 40}, {119.6f, 40.4f}, {119.2f, 41.9f}, {0.1f, 41.2f}}},
      {"nearly vertical edges", {{50, 0.2f}, {50.7f, 0.1f}, {51.3f, 119.8f}, {50.1f, 119.3f}}},
      {"a split plane's sliver", {{3.25f, 110.5f}, {97.6f, 2.1f}, {100.2f, 3.9f}, {5.1f, 112.7f}}},
      {"past every side", {{-500, -20}, {700, -300}, {900, 400}, {-300, 600}}},
      {"a corner repeated", {{20, 20}, {100, 30}, {100, 30}, {30, 100}}},
      {"a pixel wide", {{40.2f, 40.2f}, {41.1f, 40.2f}, {41.1f, 100.7f}, {40.2f, 100.7f}}},
      {"a slab with sides a last bit off upright",
       {{30.5f, 0}, {46.128235f, 0}, {46.128296f, 120}, {30.499998f, 120}}},
      // Its column is covered alike at the top and the bottom, more between.
      {"sides leaning one way inside one column",
       {{40.2f, 2.5f}, {40.6f, 2.5f}, {40.8f, 117.5f}, {40.4f, 117.5f}}},
      {"leaning a pixel across", {{20.4f, 1.5f}, {30.4f, 1.5f}, {31.4f, 118.5f}, {21.4f, 118.5f}}},
  };
  const SkIRect clip = SkIRect::MakeLTRB(0, 0, 120, 120);
  for (const QuadCase& c : cases) {
    for (int flags = 0; flags < 16; ++flags) {
      const bool aa[4] = {bool(flags & 1), bool(flags & 2), bool(flags & 4), bool(flags & 8)};
      const QuadCoverage coverage(c.points, aa, clip);
      const SkIRect& bounds = coverage.bounds();
      // Whole rows, and a band of a row as a tile of the raster reads it; rows one by one, and
      // through a cursor down from the top, down from a band's first row, and up.
      for (const auto& [x0, x1] : {std::pair{bounds.fLeft, bounds.fRight}, std::pair{37, 61}}) {
        if (x0 >= x1) continue;
        for (int read = 0; read < 4; ++read) {
          CoverageCursor cursor;
          const int first = read == 2 ? (bounds.fTop + bounds.fBottom) / 2 : bounds.fTop;
          for (int i = 0; i < bounds.fBottom - first; ++i) {
            const int y = read == 3 ? bounds.fBottom - 1 - i : first + i;
            std::vector<uint8_t> row(size_t(x1 - x0), 7);
            const bool partial = read == 0 ? coverage.Row(y, x0, x1, row.data())
                                           : coverage.NextRow(y, x0, x1, row.data(), &cursor);
            if (!partial) row.assign(row.size(), 255);
            ASSERT_EQ(row, PixelByPixel(c.points, aa, y, x0, x1))
                << c.name << ", aa flags " << flags << ", read " << read << ", row " << y << ", x "
                << x0 << "-" << x1;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace skia_raster
