/*
 * Sends bitmaps through the wire form and back, then alters messages to check that reading refuses
 * them.
 */
#include "platform/skia/wire/bitmap_n32_traits.h"

#include <cstdint>
#include <cstring>

#include "gtest/gtest.h"
#include "platform/skia/wire/bitmap_n32.weft.h"
#include "platform/weft/test/struct_io.h"

namespace {

using DataView = skia::wire::BitmapN32DataView;

SkBitmap TwoByTwo() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(2, 2));
  // Each pixel gets a different value, so swapped or shifted pixels would show up.
  for (int i = 0; i < 4; ++i) *bitmap.getAddr32(i % 2, i / 2) = 0xFF000010u + i;
  return bitmap;
}

TEST(BitmapN32TraitsTest, PixelsTravelInline) {
  weft::Message message = weft::test::WriteStruct<DataView>(TwoByTwo());
  SkBitmap read;
  ASSERT_TRUE(weft::test::ValidateAndRead<DataView>(message, &read));
  EXPECT_EQ(read.width(), 2);
  EXPECT_EQ(read.height(), 2);
  EXPECT_EQ(read.colorType(), kN32_SkColorType);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*read.getAddr32(i % 2, i / 2), 0xFF000010u + i);
}

// The struct: image info pointer at 8, row bytes at 16, pixel data pointer at 24.
TEST(BitmapN32TraitsTest, Refusals) {
  const struct {
    const char* what;
    // Two pixels need 8 bytes, so 4 is too few. 12 is allowed for the width but calls for 12 + 8 =
    // 20 bytes of pixels, and the message holds 16.
    uint64_t row_bytes;
  } cases[] = {{"row bytes below the width's", 4}, {"pixel data shorter than the rows", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    weft::Message message = weft::test::WriteStruct<DataView>(TwoByTwo());
    // Only the row bytes change; the pixel data stays as written.
    std::memcpy(message.mutable_payload() + 16, &c.row_bytes, sizeof(c.row_bytes));
    SkBitmap read;
    EXPECT_FALSE(weft::test::ValidateAndRead<DataView>(message, &read));
  }
  // Its layout is consistent, so the colour type is what gets it refused.
  SkBitmap alpha;
  ASSERT_TRUE(alpha.tryAllocPixels(SkImageInfo::MakeA8(4, 1)));
  weft::Message message = weft::test::WriteStruct<DataView>(alpha);
  SkBitmap read;
  EXPECT_FALSE(weft::test::ValidateAndRead<DataView>(message, &read));
}

}  // namespace
