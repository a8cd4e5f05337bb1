/*
 * Checks that a region can be taken apart, sent and put together again with its contents, and that
 * a size larger than the memory is refused on adoption. Both tests run in one process: serializing
 * into a message and reading back from it stands for the transfer.
 */
#include "platform/weft/shared_memory_handle.h"

#include <cstring>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/weft/handle_serialization.h"
#include "platform/weft/message.h"

namespace weft {
namespace {

// A region's descriptor goes through a message's handle list and is adopted on the other side.
TEST(SharedMemoryHandleTest, ReadOnlyRegionTravelsThroughAMessage) {
  base::MappedReadOnlyRegion mapped = base::ReadOnlySharedMemoryRegion::Create(64);
  ASSERT_TRUE(mapped.region.IsValid());
  // Eight bytes are the seven letters and the terminating NUL that EXPECT_STREQ relies on.
  std::memcpy(mapped.mapping.memory(), "payload", 8);
  SharedMemoryHandle handle = WrapPlatformSharedMemoryRegion(
      base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(std::move(mapped.region)));
  Message message(1, 0, 0, 0, nullptr);
  internal::Handle_Data field;
  internal::SerializeHandle(std::move(handle.handle), message, &field);
  // The field holds an index into the message's handle list, and this is the first handle there.
  EXPECT_EQ(field.value, 0u);

  // Only the descriptor was moved out of `handle`, so its mode, size and guid can still be read
  // here.
  SharedMemoryHandle received{internal::DeserializeHandle(field, &message).TakePlatformHandle(),
                              handle.mode, handle.size, handle.guid};
  base::ReadOnlySharedMemoryRegion region = base::ReadOnlySharedMemoryRegion::Deserialize(
      UnwrapPlatformSharedMemoryRegion(std::move(received)));
  ASSERT_TRUE(region.IsValid());
  base::ReadOnlySharedMemoryMapping mapping = region.Map();
  ASSERT_TRUE(mapping.IsValid());
  EXPECT_STREQ(static_cast<const char*>(mapping.memory()), "payload");
}

TEST(SharedMemoryHandleTest, ClaimedSizeBeyondTheMemoryIsRefused) {
  base::MappedReadOnlyRegion mapped = base::ReadOnlySharedMemoryRegion::Create(64);
  SharedMemoryHandle handle = WrapPlatformSharedMemoryRegion(
      base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(std::move(mapped.region)));
  // 1 << 20 is 1,048,576 bytes against the 64 asked for, a gap that rounding up to a usual page
  // size does not close.
  handle.size = 1 << 20;
  EXPECT_FALSE(UnwrapPlatformSharedMemoryRegion(std::move(handle)).IsValid());
}

}  // namespace
}  // namespace weft
