/*
 * Checks the format conversions against literal tables and by round trip. Numbers outside the enum
 * are cast in on purpose, to pin the fallback of each function tested with them. The loops name
 * the current format in a scoped trace, so a failure shows which entry broke.
 */
#include "platform/frame/resources/resource_format_utils.h"

#include <gtest/gtest.h>

namespace loom {
namespace {

TEST(ResourceFormatUtilsTest, BitsPerPixel) {
  // Covers each enumerator once. The last row, 21, is the first number past P010 = 20, so a newly
  // added format would collide with it and has to take its place in the table.
  const struct {
    ResourceFormat format;
    int bits;
  } kCases[] = {
      {RGBA_8888, 32},     {RGBA_4444, 16},
      {BGRA_8888, 32},     {ALPHA_8, 8},
      {LUMINANCE_8, 8},    {RGB_565, 16},
      {BGR_565, 16},       {ETC1, 4},
      {RED_8, 8},          {RG_88, 16},
      {LUMINANCE_F16, 16}, {RGBA_F16, 64},
      {R16_EXT, 16},       {RG16_EXT, 32},
      {RGBX_8888, 32},     {BGRX_8888, 32},
      {RGBX_1010102, 32},  {BGRX_1010102, 32},
      {YVU_420, 12},       {YUV_420_BIPLANAR, 12},
      {P010, 24},          {static_cast<ResourceFormat>(21), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    EXPECT_EQ(BitsPerPixel(c.format), c.bits);
  }
}

// Starts from the buffer side because the other direction loses information: BGR_565 would come
// back as RGB_565.
TEST(ResourceFormatUtilsTest, EveryBufferFormatRoundTrips) {
  // Relies on the buffer formats being numbered without gaps from 0 to LAST.
  for (int value = 0; value <= static_cast<int>(gfx::BufferFormat::LAST); ++value) {
    const auto buffer_format = static_cast<gfx::BufferFormat>(value);
    SCOPED_TRACE(value);
    EXPECT_EQ(BufferFormat(GetResourceFormat(buffer_format)), buffer_format);
  }
}

TEST(ResourceFormatUtilsTest, FormatsWithoutABufferFallBackToRgba) {
  for (ResourceFormat format :
       {ALPHA_8, LUMINANCE_8, ETC1, LUMINANCE_F16, static_cast<ResourceFormat>(99)}) {
    SCOPED_TRACE(static_cast<int>(format));
    EXPECT_EQ(BufferFormat(format), gfx::BufferFormat::RGBA_8888);
  }
  // Two formats that do have a buffer, to show that the fallback does not swallow them.
  EXPECT_EQ(BufferFormat(BGR_565), gfx::BufferFormat::BGR_565);
  EXPECT_EQ(BufferFormat(RGBX_1010102), gfx::BufferFormat::RGBA_1010102);
}

// The RGB_565, RGBA_F16 and RG_88 rows expect the same type in both modes, which pins the
// fall-through from the software switch to the GPU one.
TEST(ResourceFormatUtilsTest, ClosestSkColorType) {
  struct Case {
    ResourceFormat format;
    SkColorType gpu;
    SkColorType software;
  } cases[] = {
      {RGBA_8888, kRGBA_8888_SkColorType, kN32_SkColorType},
      {BGRA_8888, kBGRA_8888_SkColorType, kN32_SkColorType},
      {RGBX_8888, kRGB_888x_SkColorType, kN32_SkColorType},
      {RGB_565, kRGB_565_SkColorType, kRGB_565_SkColorType},
      {RGBA_F16, kRGBA_F16_SkColorType, kRGBA_F16_SkColorType},
      {RG_88, kR8G8_unorm_SkColorType, kR8G8_unorm_SkColorType},
      {static_cast<ResourceFormat>(99), kUnknown_SkColorType, kUnknown_SkColorType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    EXPECT_EQ(ResourceFormatToClosestSkColorType(true, c.format), c.gpu);
    EXPECT_EQ(ResourceFormatToClosestSkColorType(false, c.format), c.software);
  }
}

// Compares with raw GL numbers, so a wrong constant in the implementation cannot hide behind the
// same name here.
TEST(ResourceFormatUtilsTest, TextureStorageFormat) {
  EXPECT_EQ(TextureStorageFormat(RGBA_8888, false), 0x8058u);  // RGBA8
  EXPECT_EQ(TextureStorageFormat(BGRA_8888, false), 0x93A1u);  // BGRA8
  EXPECT_EQ(TextureStorageFormat(RGBX_8888, false), 0x8051u);  // RGB8
  EXPECT_EQ(TextureStorageFormat(RGBX_8888, true), 0x96BAu);   // RGBX8
  // The flag is on to show that it leaves formats other than RGBX_8888 alone.
  EXPECT_EQ(TextureStorageFormat(RGBA_F16, true), 0x881Au);    // RGBA16F
  EXPECT_EQ(TextureStorageFormat(static_cast<ResourceFormat>(99), false), 0x8058u);
}

}  // namespace
}  // namespace loom
