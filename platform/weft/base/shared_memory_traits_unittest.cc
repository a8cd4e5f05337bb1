/*
 * Checks how shared memory regions and unguessable tokens cross the wire. The round trips write a
 * region, compare the payload bytes, then map the region that was read back to see that the
 * contents are the same. The refusals use RegionMessage, which pairs a hand-written struct with a
 * descriptor of the test's choice, so that a reader can be offered the wrong kind of memory. The
 * token test writes its payload by hand as well, because it needs an all-zero token.
 */
#include "platform/weft/base/shared_memory_traits.h"

#include <sys/eventfd.h>

#include <cstring>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/weft/base/shared_memory.weft.h"
#include "platform/weft/base/unguessable_token.weft.h"
#include "platform/weft/base/unguessable_token_traits.h"
#include "platform/weft/scoped_handle.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace weft {
namespace {

using weft_base::wire::ReadOnlySharedMemoryRegionDataView;
using weft_base::wire::UnguessableTokenDataView;
using weft_base::wire::UnsafeSharedMemoryRegionDataView;
using weft_base::wire::WritableSharedMemoryRegionDataView;

// A region struct naming handle 0, which is `handle`.
Message RegionMessage(PlatformHandle handle) {
  // The struct is first built in a message without handles, and its bytes then go into a second
  // message that carries the descriptor. Only the header is written, so the handle field stays
  // zero, which is the index of the first attached handle.
  test::WireWriter w;
  w.Alloc(16);
  w.StructHeader(0, 16);
  Message plain = w.ToMessage(1, 0);
  std::vector<ScopedHandle> handles;
  handles.emplace_back(std::move(handle));
  return Message::CreateFromBytes(plain.data(), plain.data_num_bytes(), std::move(handles));
}

TEST(SharedMemoryTraitsTest, WritableRegionTravelsAsItsDescriptor) {
  base::WritableSharedMemoryRegion region = base::WritableSharedMemoryRegion::Create(100);
  // Seven bytes are the six letters and the terminating NUL, which lets EXPECT_STREQ read the
  // mapping as a string. The mapping is a temporary, but the bytes stay in the shared memory.
  std::memcpy(region.Map().memory(), "pixels", 7);
  Message message = test::WriteStruct<WritableSharedMemoryRegionDataView>(std::move(region));
  // The payload is the struct size 16 in little-endian order and then zeros, among them handle
  // index 0. The region's size of 100 appears nowhere.
  EXPECT_EQ(test::PayloadBytes(message),
            (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(message.handles().size(), 1u);

  base::WritableSharedMemoryRegion read;
  ASSERT_TRUE(test::ValidateAndRead<WritableSharedMemoryRegionDataView>(message, &read));
  // Since the payload holds no size, 100 must come from the memory itself, and it is not rounded
  // up to whole pages.
  EXPECT_EQ(read.GetSize(), 100u);
  EXPECT_STREQ(static_cast<const char*>(read.Map().memory()), "pixels");
}

TEST(SharedMemoryTraitsTest, OtherDescriptorsAreRefused) {
  base::MappedReadOnlyRegion read_only = base::ReadOnlySharedMemoryRegion::Create(64);
  // The descriptor comes from a valid read-only region, so its kind is the only thing wrong with
  // it.
  Message read_only_message = RegionMessage(PlatformHandle(
      base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(std::move(read_only.region))
          .PassPlatformHandle()
          .release()));
  base::WritableSharedMemoryRegion read;
  EXPECT_FALSE(test::ValidateAndRead<WritableSharedMemoryRegionDataView>(read_only_message, &read));

  // An eventfd is an open descriptor that is not shared memory at all.
  Message event_message = RegionMessage(PlatformHandle(eventfd(0, EFD_CLOEXEC)));
  EXPECT_FALSE(test::ValidateAndRead<WritableSharedMemoryRegionDataView>(event_message, &read));
  // Neither failed read stored anything, so the region is still in its default, invalid state.
  EXPECT_FALSE(read.IsValid());
}

TEST(SharedMemoryTraitsTest, ReadOnlyRegionTravelsAsItsDescriptorAndRefusesWritableOnes) {
  base::MappedReadOnlyRegion mapped = base::ReadOnlySharedMemoryRegion::Create(64);
  // The contents are written through the mapping that Create returned with the region, as the
  // region itself only gives read access.
  std::memcpy(mapped.mapping.memory(), "bitmap", 7);
  Message message = test::WriteStruct<ReadOnlySharedMemoryRegionDataView>(std::move(mapped.region));
  EXPECT_EQ(test::PayloadBytes(message),
            (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(message.handles().size(), 1u);
  base::ReadOnlySharedMemoryRegion read;
  ASSERT_TRUE(test::ValidateAndRead<ReadOnlySharedMemoryRegionDataView>(message, &read));
  EXPECT_EQ(read.GetSize(), 64u);
  EXPECT_STREQ(static_cast<const char*>(read.Map().memory()), "bitmap");

  base::WritableSharedMemoryRegion writable = base::WritableSharedMemoryRegion::Create(64);
  Message writable_message = RegionMessage(PlatformHandle(
      base::WritableSharedMemoryRegion::TakeHandleForSerialization(std::move(writable))
          .PassPlatformHandle()
          .release()));
  base::ReadOnlySharedMemoryRegion refused;
  EXPECT_FALSE(
      test::ValidateAndRead<ReadOnlySharedMemoryRegionDataView>(writable_message, &refused));
  EXPECT_FALSE(refused.IsValid());
}

TEST(SharedMemoryTraitsTest, UnsafeRegionTravelsAsItsDescriptorAndRefusesReadOnlyOnes) {
  base::UnsafeSharedMemoryRegion region = base::UnsafeSharedMemoryRegion::Create(32);
  std::memcpy(region.Map().memory(), "canvas", 7);
  Message message = test::WriteStruct<UnsafeSharedMemoryRegionDataView>(std::move(region));
  EXPECT_EQ(test::PayloadBytes(message),
            (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(message.handles().size(), 1u);
  base::UnsafeSharedMemoryRegion read;
  ASSERT_TRUE(test::ValidateAndRead<UnsafeSharedMemoryRegionDataView>(message, &read));
  EXPECT_EQ(read.GetSize(), 32u);
  EXPECT_STREQ(static_cast<const char*>(read.Map().memory()), "canvas");

  // An unsafe region needs write access, so a read-only descriptor cannot take its place.
  base::MappedReadOnlyRegion read_only = base::ReadOnlySharedMemoryRegion::Create(64);
  Message read_only_message = RegionMessage(PlatformHandle(
      base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(std::move(read_only.region))
          .PassPlatformHandle()
          .release()));
  base::UnsafeSharedMemoryRegion refused;
  EXPECT_FALSE(
      test::ValidateAndRead<UnsafeSharedMemoryRegionDataView>(read_only_message, &refused));
  EXPECT_FALSE(refused.IsValid());
}

TEST(UnguessableTokenTraitsTest, AllZeroTokenIsRefused) {
  // Each row is high, low and whether the token is accepted. One nonzero half is enough, whichever
  // half it is.
  for (auto [high, low, accepted] :
       {std::tuple{0ull, 0ull, false}, {0ull, 1ull, true}, {5ull, 0ull, true}}) {
    test::WireWriter w;
    // The 24 bytes are the 8-byte header, high at offset 8 and low at offset 16.
    w.Alloc(24);
    w.StructHeader(0, 24);
    w.U64(8, high);
    w.U64(16, low);
    Message message = w.ToMessage(1, 0);
    base::UnguessableToken token;
    EXPECT_EQ(test::ValidateAndRead<UnguessableTokenDataView>(message, &token), accepted);
  }
}

}  // namespace
}  // namespace weft
