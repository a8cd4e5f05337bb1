/*
 * Checks that the cache hands back the same shared mask only when every argument repeats, and that
 * it keeps to its entry and byte limits. Both tests tell a hit from a fresh fill by comparing
 * pointers, not pixels. The first also compares each cached mask with what FillPolygons gives
 * directly.
 */
#include "platform/skia/raster/mask_cache.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace skia_raster {
namespace {
namespace mask_cache_test {

using Contours = std::vector<std::vector<SkPoint>>;

Contours Square(float left, float top, float size) {
  return {{{left, top}, {left + size, top}, {left + size, top + size}, {left, top + size}}};
}

const SkIRect kDevice = SkIRect::MakeWH(64, 64);

TEST(MaskCacheTest, OnlyTheSameArgumentsShareAMask) {
  MaskCache cache(16, 1 << 20);
  const Contours a = Square(2.5f, 3.25f, 10);
  const std::shared_ptr<const MaskCoverage> first =
      cache.Fill(a, SkPathFillType::kWinding, true, kDevice);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.Fill(a, SkPathFillType::kWinding, true, kDevice), first);
  Contours split = a;
  // An empty contour encloses nothing, but it makes the arguments differ, so it must still get its
  // own mask.
  split.push_back({});
  const struct {
    const char* what;
    Contours contours;
    SkPathFillType fill_type;
    bool anti_alias;
    SkIRect clip_bounds;
  } kOthers[] = {
      {"moved by a fraction", Square(2.5f + 1.0f / 256, 3.25f, 10), SkPathFillType::kWinding, true,
       kDevice},
      {"another contour", split, SkPathFillType::kWinding, true, kDevice},
      {"even-odd", a, SkPathFillType::kEvenOdd, true, kDevice},
      {"inverse", a, SkPathFillType::kInverseWinding, true, kDevice},
      {"aliased", a, SkPathFillType::kWinding, false, kDevice},
      {"other bounds", a, SkPathFillType::kWinding, true, SkIRect::MakeWH(64, 63)},
  };
  // Holding the masks keeps their addresses in use: a freed one could be reused for a later mask
  // and pass for a hit.
  std::vector<std::shared_ptr<const MaskCoverage>> held = {first};
  for (const auto& other : kOthers) {
    std::shared_ptr<const MaskCoverage> mask =
        cache.Fill(other.contours, other.fill_type, other.anti_alias, other.clip_bounds);
    ASSERT_TRUE(mask) << other.what;
    // Compared with all the masks before it, not just the first, so that no two of the other cases
    // share one either.
    for (const auto& before : held) EXPECT_NE(mask, before) << other.what;
    const std::unique_ptr<MaskCoverage> fresh =
        FillPolygons(other.contours, other.fill_type, other.anti_alias, other.clip_bounds);
    ASSERT_EQ(mask->bounds(), fresh->bounds()) << other.what;
    for (int y = fresh->bounds().fTop; y < fresh->bounds().fBottom; ++y) {
      // y is a device row, while x counts from the left edge of the bounds.
      for (int x = 0; x < fresh->bounds().width(); ++x) {
        ASSERT_EQ(mask->row(y)[x], fresh->row(y)[x]) << other.what << " at " << x << "," << y;
      }
    }
    held.push_back(std::move(mask));
  }
  // Nothing covered is nothing kept.
  EXPECT_FALSE(cache.Fill(Square(100, 100, 4), SkPathFillType::kWinding, true, kDevice));
}

TEST(MaskCacheTest, KeepsNoMoreThanItsEntriesAndBytes) {
  // Squares of 10 x 10 pixels: 100 bytes each.
  const struct {
    // The first case is bound by entries (2 of 3 squares stay), the second by bytes: 400 / 100
    // keeps 4 of 5.
    size_t max_entries;
    size_t max_bytes;
    int squares;
    int kept;
  } kLimits[] = {{2, 1 << 20, 3, 2}, {16, 400, 5, 4}};
  for (const auto& limits : kLimits) {
    MaskCache cache(limits.max_entries, limits.max_bytes);
    auto fill = [&](int i) {
      // Steps of 12 keep the squares apart, and the last one (i = 4) ends at 58, inside the
      // 64-pixel device, so none is clipped.
      return cache.Fill(Square(float(i * 12), 0, 10), SkPathFillType::kWinding, false, kDevice);
    };
    std::vector<std::shared_ptr<const MaskCoverage>> masks;
    for (int i = 0; i < limits.squares; ++i) masks.push_back(fill(i));
    // The last ones made stay; the older went.
    for (int i = limits.squares - 1; i >= limits.squares - limits.kept; --i) {
      EXPECT_EQ(fill(i), masks[size_t(i)]) << i;
    }
    // The index is 0 in both cases (3 - 2 - 1 and 5 - 4 - 1). This fill misses and may push out
    // another entry, so it comes after the hits.
    EXPECT_NE(fill(limits.squares - limits.kept - 1), masks[0]);
  }
  // A mask past a quarter of the bytes is made but not kept.
  MaskCache cache(16, 400);
  // 20 x 20 is 400 bytes: within the whole limit but past its quarter, 100, which the squares
  // above just met.
  const Contours big = Square(0, 20, 20);
  const auto big_mask = cache.Fill(big, SkPathFillType::kWinding, false, kDevice);
  ASSERT_TRUE(big_mask);
  EXPECT_NE(cache.Fill(big, SkPathFillType::kWinding, false, kDevice), big_mask);
}

}  // namespace mask_cache_test
}  // namespace
}  // namespace skia_raster
