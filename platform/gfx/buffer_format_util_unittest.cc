/*
 * Checks the layout of every format on one small buffer, then that sizes too large for size_t are
 * refused.
 */
#include "platform/gfx/buffer_format_util.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(BufferFormatUtilTest, PlaneLayoutOfEveryFormat) {
  // A 5x3 buffer: odd sizes show the rounding of subsampled planes and the row padding.
  struct Case {
    BufferFormat format;
    std::vector<size_t> row_sizes;
    std::vector<size_t> plane_sizes;
    std::vector<size_t> offsets;
    size_t total;
  };
  // For P010 the first plane has 5 samples of 2 bytes, 10 padded to 12, over 3 rows: 36. The
  // second has 3 sample pairs of 4 bytes, 12, over 2 rows: 24, starting at 36. The total is 60.
  const Case cases[] = {
      {BufferFormat::R_8, {8}, {24}, {0}, 24},
      {BufferFormat::R_16, {12}, {36}, {0}, 36},
      {BufferFormat::RG_88, {12}, {36}, {0}, 36},
      {BufferFormat::RG_1616, {20}, {60}, {0}, 60},
      {BufferFormat::BGR_565, {12}, {36}, {0}, 36},
      {BufferFormat::RGBA_4444, {12}, {36}, {0}, 36},
      {BufferFormat::RGBX_8888, {20}, {60}, {0}, 60},
      {BufferFormat::RGBA_8888, {20}, {60}, {0}, 60},
      {BufferFormat::BGRX_8888, {20}, {60}, {0}, 60},
      {BufferFormat::BGRA_1010102, {20}, {60}, {0}, 60},
      {BufferFormat::RGBA_1010102, {20}, {60}, {0}, 60},
      {BufferFormat::BGRA_8888, {20}, {60}, {0}, 60},
      {BufferFormat::RGBA_F16, {40}, {120}, {0}, 120},
      {BufferFormat::YVU_420, {8, 4, 4}, {24, 8, 8}, {0, 24, 32}, 40},
      {BufferFormat::YUV_420_BIPLANAR, {8, 8}, {24, 16}, {0, 24}, 40},
      {BufferFormat::P010, {12, 12}, {36, 24}, {0, 36}, 60},
  };
  // Fails when a format is added to the enum without a row here; this relies on the enum's values
  // running from 0 without gaps.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(BufferFormat::LAST) + 1);
  const Size size(5, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    ASSERT_EQ(NumberOfPlanesForLinearBufferFormat(c.format), c.row_sizes.size());
    for (size_t plane = 0; plane < c.row_sizes.size(); ++plane) {
      size_t row = 0;
      size_t plane_size = 0;
      ASSERT_TRUE(RowSizeForBufferFormatChecked(5, c.format, plane, &row));
      ASSERT_TRUE(PlaneSizeForBufferFormatChecked(size, c.format, plane, &plane_size));
      EXPECT_EQ(row, c.row_sizes[plane]);
      EXPECT_EQ(plane_size, c.plane_sizes[plane]);
      EXPECT_EQ(BufferOffsetForBufferFormat(size, c.format, plane), c.offsets[plane]);
    }
    size_t row = 0;
    // The index one past the last plane must be refused.
    EXPECT_FALSE(RowSizeForBufferFormatChecked(5, c.format, c.row_sizes.size(), &row));
    size_t total = 0;
    ASSERT_TRUE(BufferSizeForBufferFormatChecked(size, c.format, &total));
    EXPECT_EQ(total, c.total);
  }
}

TEST(BufferFormatUtilTest, SizesThatDoNotFitAreRefused) {
  size_t bytes = 0;
  // A quarter of the largest size_t times 8 bytes per pixel overflows in the row itself.
  EXPECT_FALSE(RowSizeForBufferFormatChecked(std::numeric_limits<size_t>::max() / 4,
                                             BufferFormat::RGBA_F16, 0, &bytes));
  // With a 64-bit size_t the row still fits, at about 2^34 bytes; about 2^31 such rows come to
  // some 2^65, so it is the plane's multiplication that fails.
  EXPECT_FALSE(BufferSizeForBufferFormatChecked(
      Size(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
      BufferFormat::RGBA_F16, &bytes));
}

}  // namespace
}  // namespace gfx
