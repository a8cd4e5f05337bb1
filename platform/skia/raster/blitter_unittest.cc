#include "platform/skia/raster/blitter.h"

#include <thread>

#include "gtest/gtest.h"

namespace skia_raster {
namespace {

// A thread's buffers come back to it for its next blit; a blit under way keeps its own, and
// another thread never sees them.
TEST(LentBlitScratchTest, EachBlitUnderWayHasItsOwnAndTheThreadKeepsThem) {
  BlitScratch* first = nullptr;
  {
    LentBlitScratch outer;
    LentBlitScratch inner;
    first = outer.get();
    ASSERT_NE(inner.get(), nullptr);
    EXPECT_NE(inner.get(), first);
    outer.get()->coverage.resize(64);
  }
  {
    LentBlitScratch outer;
    LentBlitScratch inner;
    EXPECT_TRUE(outer.get() == first || inner.get() == first);
  }
  BlitScratch* elsewhere = nullptr;
  std::thread([&elsewhere] {
    LentBlitScratch scratch;
    elsewhere = scratch.get();
    EXPECT_TRUE(scratch.get()->coverage.empty());
  }).join();
  EXPECT_NE(elsewhere, first);
}

}  // namespace
}  // namespace skia_raster
