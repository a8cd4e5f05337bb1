/*
 * Checks that a clip keeping a polygon gives the same coverage as one that drew the polygon into a
 * mask. Both start from the same rectangle, take the same further step and are then read row by
 * row through Apply and compared.
 */
#include "platform/skia/raster/clip.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/polygon_coverage.h"
#include "platform/skia/sk_matrix.h"

namespace skia_raster {
namespace {

// The rows a clip gives, as a draw reads them.
std::vector<uint8_t> ClipRows(const Clip& clip) {
  const SkIRect& b = clip.bounds();
  std::vector<uint8_t> out;
  std::vector<uint8_t> row(size_t(b.width()));
  for (int y = b.fTop; y < b.fBottom; ++y) {
    bool has = false;
    clip.Apply(y, b.fLeft, b.fRight, row.data(), &has);
    // Apply leaves the row alone for a plain rectangle, so whole coverage is filled in here.
    if (!has) row.assign(row.size(), 255);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

TEST(ClipTest, KeptClipGivesTheRowsOfItsMask) {
  // A square tilted away under a perspective.
  SkPoint quad[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  SkMatrix::MakeAll(0.8f, 0.1f, 30.3f, -0.2f, 0.9f, 20.7f, 0.0012f, -0.0007f, 1).mapPoints(quad, 4);
  const SkIRect device = SkIRect::MakeWH(200, 160);
  auto polygon = [&] {
    return PolygonCoverage::Make(quad, 4, SkPathFillType::kWinding, false, device);
  };
  const bool aa[4] = {true, true, true, true};
  const RectCoverage corner(SkRect::MakeLTRB(60.5f, 30.25f, 190, 150), aa, device);
  // Then: nothing more; a whole-pixel rectangle; an anti-aliased shape; a difference.
  for (int then = 0; then < 4; ++then) {
    SCOPED_TRACE(then);
    Clip kept(SkIRect::MakeLTRB(5, 5, 180, 150));
    Clip masked = kept;
    // One clip stores the polygon and the other draws it into a mask at once; steps 2 and 3 later
    // turn the kept polygon into a mask too.
    kept.IntersectKept(polygon());
    masked.Combine(polygon().get(), ClipOp::kIntersect, false);
    for (Clip* clip : {&kept, &masked}) {
      if (then == 1) clip->IntersectRect(SkIRect::MakeLTRB(40, 50, 120, 100));
      if (then == 2) clip->Combine(&corner, ClipOp::kIntersect, false);
      if (then == 3) clip->Combine(&corner, ClipOp::kDifference, false);
    }
    // Guards against an empty comparison: had the polygon missed the clip, both would be empty
    // rectangles and agree.
    EXPECT_EQ(kept.IsRect(), false);
    ASSERT_EQ(kept.bounds(), masked.bounds());
    EXPECT_EQ(ClipRows(kept), ClipRows(masked));
  }
}

}  // namespace
}  // namespace skia_raster
