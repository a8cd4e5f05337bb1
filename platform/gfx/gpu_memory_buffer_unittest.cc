/*
 * Checks that a cloned handle reaches the same memory with the same id and layout, and that empty
 * handles clone to empty ones.
 */
#include "platform/gfx/gpu_memory_buffer.h"

#include <cstring>

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(GpuMemoryBufferHandleTest, CloneSharesTheMemoryAndCopiesTheLayout) {
  base::UnsafeSharedMemoryRegion region = base::UnsafeSharedMemoryRegion::Create(64);
  ASSERT_TRUE(region.IsValid());
  GpuMemoryBufferHandle handle(std::move(region));
  // The constructor sets only the type and region. These values differ from the defaults, so a
  // field that Clone() missed would show.
  handle.id = GpuMemoryBufferId(7);
  handle.offset = 16;
  handle.stride = 8;
  ASSERT_EQ(handle.type, SHARED_MEMORY_BUFFER);

  GpuMemoryBufferHandle clone = handle.Clone();
  ASSERT_FALSE(clone.is_null());
  EXPECT_EQ(clone.id, GpuMemoryBufferId(7));
  EXPECT_EQ(clone.offset, 16u);
  EXPECT_EQ(clone.stride, 8u);

  // Two separate mappings: bytes written through one appear in the other only if both regions
  // share memory.
  auto writer = handle.region.Map();
  auto reader = clone.region.Map();
  ASSERT_TRUE(writer.IsValid() && reader.IsValid());
  std::memcpy(writer.memory(), "pixels", 6);
  EXPECT_EQ(std::memcmp(reader.memory(), "pixels", 6), 0);
}

TEST(GpuMemoryBufferHandleTest, EmptyHandlesCloneToEmpty) {
  GpuMemoryBufferHandle empty;
  EXPECT_TRUE(empty.is_null());
  EXPECT_FALSE(empty.id.is_valid());
  EXPECT_TRUE(empty.Clone().is_null());
  EXPECT_TRUE(GpuMemoryBufferHandle(base::UnsafeSharedMemoryRegion()).is_null());
}

}  // namespace
}  // namespace gfx
