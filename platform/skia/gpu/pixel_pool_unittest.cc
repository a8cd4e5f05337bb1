#include "platform/skia/gpu/pixel_pool.h"

#include <cstring>

#include "gtest/gtest.h"

namespace skia_gpu {
namespace {

// Memory given back is kept for the next read of its size, two buffers at most, until the pool
// is told to drop it; memory lent at the drop still comes back to be kept.
TEST(PixelPoolTest, KeepsGivenBackMemoryUntilDropped) {
  const sk_sp<PixelPool> pool = sk_make_sp<PixelPool>();
  constexpr size_t kBytes = 4 * 2 * 4;
  {
    SkBitmap bitmaps[3];
    for (SkBitmap& bitmap : bitmaps)
      ASSERT_TRUE(PixelPool::Alloc(pool, 4, 2, kN32_SkColorType, &bitmap));
    EXPECT_EQ(pool->kept_bytes(), 0u);
  }
  EXPECT_EQ(pool->kept_bytes(), 2 * kBytes);

  SkBitmap reused;
  ASSERT_TRUE(PixelPool::Alloc(pool, 4, 2, kN32_SkColorType, &reused));
  EXPECT_EQ(pool->kept_bytes(), kBytes);
  pool->DropKept();
  EXPECT_EQ(pool->kept_bytes(), 0u);
  reused.reset();
  EXPECT_EQ(pool->kept_bytes(), kBytes);
  pool->DropKept();
  EXPECT_EQ(pool->kept_bytes(), 0u);
}

// Frame-sized buffers, whose ends fall short of, past, or on a huge page boundary, hold every
// pixel of their size, and are kept and lent again by that size.
TEST(PixelPoolTest, FrameSizedMemoryHoldsEveryPixelAndIsReused) {
  struct Case {
    int width;
    int height;
  } cases[] = {{1920, 1080}, {1024, 600}, {1024, 512}, {1024, 513}, {511, 1025}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const sk_sp<PixelPool> pool = sk_make_sp<PixelPool>();
    const size_t bytes = static_cast<size_t>(c.width) * c.height * 4;
    void* lent = nullptr;
    {
      SkBitmap bitmap;
      ASSERT_TRUE(PixelPool::Alloc(pool, c.width, c.height, kN32_SkColorType, &bitmap));
      ASSERT_EQ(bitmap.computeByteSize(), bytes);
      std::memset(bitmap.getPixels(), 0xA5, bytes);
      lent = bitmap.getPixels();
    }
    EXPECT_EQ(pool->kept_bytes(), bytes);
    SkBitmap again;
    ASSERT_TRUE(PixelPool::Alloc(pool, c.width, c.height, kN32_SkColorType, &again));
    EXPECT_EQ(again.getPixels(), lent);
    std::memset(again.getPixels(), 0x5A, bytes);
  }
}

}  // namespace
}  // namespace skia_gpu
