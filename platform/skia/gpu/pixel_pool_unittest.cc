#include "platform/skia/gpu/pixel_pool.h"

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
    for (SkBitmap& bitmap : bitmaps) ASSERT_TRUE(PixelPool::Alloc(pool, 4, 2, &bitmap));
    EXPECT_EQ(pool->kept_bytes(), 0u);
  }
  EXPECT_EQ(pool->kept_bytes(), 2 * kBytes);

  SkBitmap reused;
  ASSERT_TRUE(PixelPool::Alloc(pool, 4, 2, &reused));
  EXPECT_EQ(pool->kept_bytes(), kBytes);
  pool->DropKept();
  EXPECT_EQ(pool->kept_bytes(), 0u);
  reused.reset();
  EXPECT_EQ(pool->kept_bytes(), kBytes);
  pool->DropKept();
  EXPECT_EQ(pool->kept_bytes(), 0u);
}

}  // namespace
}  // namespace skia_gpu
