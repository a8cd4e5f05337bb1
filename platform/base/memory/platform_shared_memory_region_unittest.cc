/*
 * Exercises the read-only, writable and unsafe region wrappers, and the platform region under
 * them, on real shared memory. Cases create a region and check which bytes, sizes, GUIDs and
 * access rights survive a mapping, a duplicate, a conversion or a hand-over. Some go round the
 * wrappers with raw system calls, to see that the kernel itself enforces the rules. Refused
 * creations and mappings are expected to come back as invalid objects.
 */
#include "platform/base/memory/platform_shared_memory_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "gtest/gtest.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/memory/writable_shared_memory_region.h"

namespace base {
namespace {

using subtle::PlatformSharedMemoryRegion;
using Mode = PlatformSharedMemoryRegion::Mode;

// The reader uses a second descriptor and a second mapping, so equal bytes show that the memory is
// shared and not merely the pointer.
TEST(SharedMemoryRegionTest, ReadOnlyRegionSharesBytesWithItsWritableMapping) {
  MappedReadOnlyRegion mapped = ReadOnlySharedMemoryRegion::Create(100);
  ASSERT_TRUE(mapped.IsValid());
  EXPECT_EQ(mapped.region.GetSize(), 100u);
  EXPECT_FALSE(mapped.region.GetGUID().is_empty());
  std::memcpy(mapped.mapping.memory(), "pixels", 6);

  ReadOnlySharedMemoryRegion duplicate = mapped.region.Duplicate();
  ASSERT_TRUE(duplicate.IsValid());
  EXPECT_EQ(duplicate.GetGUID(), mapped.region.GetGUID());
  ReadOnlySharedMemoryMapping reader = duplicate.Map();
  ASSERT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.size(), 100u);
  EXPECT_EQ(reader.guid(), mapped.region.GetGUID());
  EXPECT_EQ(std::memcmp(reader.memory(), "pixels", 6), 0);

  // Later writes show through: the bytes are shared, not copied.
  static_cast<char*>(mapped.mapping.memory())[0] = 'P';
  EXPECT_EQ(static_cast<const char*>(reader.memory())[0], 'P');
}

TEST(SharedMemoryRegionTest, SizeChecks) {
  EXPECT_FALSE(ReadOnlySharedMemoryRegion::Create(0).IsValid());
  EXPECT_FALSE(UnsafeSharedMemoryRegion::Create(0).IsValid());
  EXPECT_FALSE(WritableSharedMemoryRegion::Create(0).IsValid());

  // With 4096-byte pages, 5000 bytes end inside the second page, so a limit rounded up to whole
  // pages would wrongly accept the 5001-byte range.
  UnsafeSharedMemoryRegion region = UnsafeSharedMemoryRegion::Create(5000);
  ASSERT_TRUE(region.IsValid());
  struct Range {
    uint64_t offset;
    size_t size;
    bool valid;
  };
  // The valid ranges end exactly at 5000: 0+5000, 4999+1 and 4097+903. In the last two rows the
  // sum wraps in 64 bits (2^64-1 plus 2 is 1), so merely comparing offset + size with 5000 would
  // let them through.
  for (Range range : {Range{0, 5000, true}, Range{4999, 1, true}, Range{4097, 903, true},
                      Range{0, 5001, false}, Range{1, 5000, false}, Range{5000, 1, false},
                      Range{0, 0, false}, Range{~0ull, 2, false}, Range{2, ~size_t{0}, false}}) {
    WritableSharedMemoryMapping mapping = region.MapAt(range.offset, range.size);
    EXPECT_EQ(mapping.IsValid(), range.valid) << range.offset << "+" << range.size;
    if (mapping.IsValid()) {
      EXPECT_EQ(mapping.size(), range.size);
    }
  }
}

TEST(SharedMemoryRegionTest, OffsetMappingSeesTheRightBytes) {
  UnsafeSharedMemoryRegion region = UnsafeSharedMemoryRegion::Create(3 * 4096);
  WritableSharedMemoryMapping whole = region.Map();
  ASSERT_TRUE(whole.IsValid());
  static_cast<char*>(whole.memory())[4096 + 10] = 42;
  // mmap takes only page-aligned offsets and 4106 is not one, so the mapping has to start lower
  // and point 10 bytes into a 4096-byte page. The duplicate is a temporary, and its mapping must
  // outlive it.
  WritableSharedMemoryMapping part = region.Duplicate().MapAt(4096 + 10, 4);
  ASSERT_TRUE(part.IsValid());
  EXPECT_EQ(*part.GetMemoryAs<char>(), 42);
}

TEST(SharedMemoryRegionTest, TypedAccessStaysInsideTheMapping) {
  MappedReadOnlyRegion mapped = ReadOnlySharedMemoryRegion::Create(10);
  ASSERT_TRUE(mapped.IsValid());
  ReadOnlySharedMemoryMapping mapping = mapped.region.Map();
  // Ten bytes hold a uint64_t but not 11 chars, two whole uint32_t with 2 bytes left over, and
  // exactly five uint16_t. Six would need 12 bytes, which gives an empty span and not a shortened
  // one.
  EXPECT_NE(mapping.GetMemoryAs<uint64_t>(), nullptr);
  EXPECT_EQ(mapping.GetMemoryAs<char[11]>(), nullptr);
  EXPECT_EQ(mapping.GetMemoryAsSpan<uint32_t>().size(), 2u);
  EXPECT_EQ(mapping.GetMemoryAsSpan<uint16_t>(5).size(), 5u);
  EXPECT_TRUE(mapping.GetMemoryAsSpan<uint16_t>(6).empty());
}

TEST(SharedMemoryRegionTest, ReadOnlyRegionRefusesEveryWritableMapping) {
  MappedReadOnlyRegion mapped = ReadOnlySharedMemoryRegion::Create(4096);
  ASSERT_TRUE(mapped.IsValid());
  const int fd = mapped.region.GetPlatformRegion().GetPlatformHandle();
  EXPECT_EQ(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  EXPECT_EQ(write(fd, "x", 1), -1);

  // Not even through a new read-write descriptor for the same memory.
  char path[64];
  // Opening the /proc entry makes a new open file description with its own access mode, so the
  // read-only mode of `fd` no longer matters and the seal has to stop the mapping. If the open is
  // refused, there is nothing more to check.
  std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
  ScopedFD reopened(open(path, O_RDWR | O_CLOEXEC));
  if (reopened.is_valid()) {
    EXPECT_EQ(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, reopened.get(), 0),
              MAP_FAILED);
  }
  ReadOnlySharedMemoryMapping mapping = mapped.region.Map();
  // mprotect needs a page-aligned address, which a mapping from offset 0 has, so a failure here
  // comes from access rights and not from a bad argument.
  EXPECT_NE(mprotect(const_cast<void*>(mapping.memory()), 4096, PROT_READ | PROT_WRITE), 0);
}

TEST(SharedMemoryRegionDeathTest, WritingThroughReadOnlyMappingFaults) {
  MappedReadOnlyRegion mapped = ReadOnlySharedMemoryRegion::Create(64);
  ASSERT_TRUE(mapped.IsValid());
  ReadOnlySharedMemoryMapping mapping = mapped.region.Map();
  // The store runs in a child process, so the fault does not end the test run; volatile keeps the
  // compiler from dropping it.
  EXPECT_DEATH(*static_cast<volatile char*>(const_cast<void*>(mapping.memory())) = 1, "");
}

TEST(SharedMemoryRegionTest, WritableConvertsAndCannotBeDuplicated) {
  WritableSharedMemoryRegion writable = WritableSharedMemoryRegion::Create(64);
  ASSERT_TRUE(writable.IsValid());
  // A second writable descriptor could outlive the conversion to read-only, so this mode has to
  // refuse duplication.
  EXPECT_FALSE(writable.GetPlatformRegion().Duplicate().IsValid());
  WritableSharedMemoryMapping mapping = writable.Map();
  std::memcpy(mapping.memory(), "abc", 3);
  const UnguessableToken guid = writable.GetGUID();

  ReadOnlySharedMemoryRegion read_only =
      WritableSharedMemoryRegion::ConvertToReadOnly(std::move(writable));
  ASSERT_TRUE(read_only.IsValid());
  EXPECT_EQ(read_only.GetGUID(), guid);
  std::memcpy(mapping.memory(), "xyz", 3);  // The earlier mapping stays writable.
  EXPECT_EQ(std::memcmp(read_only.Map().memory(), "xyz", 3), 0);

  UnsafeSharedMemoryRegion unsafe =
      WritableSharedMemoryRegion::ConvertToUnsafe(WritableSharedMemoryRegion::Create(8));
  EXPECT_TRUE(unsafe.Duplicate().IsValid());
}

TEST(SharedMemoryRegionTest, SerializationRoundTripKeepsModeSizeAndGuid) {
  MappedReadOnlyRegion mapped = ReadOnlySharedMemoryRegion::Create(32);
  const UnguessableToken guid = mapped.region.GetGUID();
  PlatformSharedMemoryRegion handle =
      ReadOnlySharedMemoryRegion::TakeHandleForSerialization(std::move(mapped.region));
  EXPECT_FALSE(mapped.region.IsValid());
  ScopedFD fd = handle.PassPlatformHandle();

  auto received = PlatformSharedMemoryRegion::Take(std::move(fd), Mode::kReadOnly, 32, guid);
  // Deserialize consumes its argument, so the mismatched type gets a duplicate and `received` is
  // left for the matching one.
  EXPECT_FALSE(UnsafeSharedMemoryRegion::Deserialize(received.Duplicate()).IsValid());
  ReadOnlySharedMemoryRegion region = ReadOnlySharedMemoryRegion::Deserialize(std::move(received));
  ASSERT_TRUE(region.IsValid());
  EXPECT_EQ(region.GetGUID(), guid);
  EXPECT_EQ(region.GetSize(), 32u);
}

// Descriptors from outside are checked before anything is mapped.
TEST(SharedMemoryRegionTest, TakeRefusesMismatchedDescriptors) {
  // Take consumes a descriptor, so each call spends a duplicate and `source` stays usable. A
  // kWritable source would not work here, as it cannot be duplicated.
  auto take = [](const PlatformSharedMemoryRegion& source, Mode mode, size_t size) {
    auto copy = source.Duplicate();
    return PlatformSharedMemoryRegion::Take(copy.PassPlatformHandle(), mode, size,
                                            UnguessableToken::Create())
        .IsValid();
  };
  UnsafeSharedMemoryRegion unsafe = UnsafeSharedMemoryRegion::Create(100);
  const PlatformSharedMemoryRegion& platform = unsafe.GetPlatformRegion();
  EXPECT_TRUE(take(platform, Mode::kUnsafe, 100));
  EXPECT_TRUE(take(platform, Mode::kUnsafe, 50));
  EXPECT_FALSE(take(platform, Mode::kUnsafe, 101));  // Claims more bytes than there are.
  EXPECT_FALSE(take(platform, Mode::kUnsafe, 0));
  EXPECT_FALSE(take(platform, Mode::kReadOnly, 100));  // Writable descriptor.

  // Memory whose size is not sealed could shrink under a mapping.
  ScopedFD unsealed(memfd_create("test", MFD_CLOEXEC));
  // With 100 real bytes behind the descriptor, the missing seal is the only reason left to refuse
  // it.
  ASSERT_EQ(ftruncate(unsealed.get(), 100), 0);
  EXPECT_FALSE(PlatformSharedMemoryRegion::Take(std::move(unsealed), Mode::kUnsafe, 100,
                                                UnguessableToken::Create())
                   .IsValid());
  EXPECT_FALSE(
      PlatformSharedMemoryRegion::Take(ScopedFD(), Mode::kUnsafe, 100, UnguessableToken::Create())
          .IsValid());
}

TEST(SharedMemoryRegionTest, InjectedCreationFailure) {
  {
    // Only one such object may live at a time, hence the separate blocks. The limit is inclusive:
    // 999 bytes pass and 1000 fail.
    ScopedSharedMemoryCreateFailureForTesting failure(1000);
    EXPECT_TRUE(UnsafeSharedMemoryRegion::Create(999).IsValid());
    EXPECT_FALSE(UnsafeSharedMemoryRegion::Create(1000).IsValid());
    EXPECT_FALSE(ReadOnlySharedMemoryRegion::Create(4096).IsValid());
  }
  {
    ScopedSharedMemoryCreateFailureForTesting failure;
    EXPECT_FALSE(WritableSharedMemoryRegion::Create(1).IsValid());
  }
  EXPECT_TRUE(ReadOnlySharedMemoryRegion::Create(4096).IsValid());
}

}  // namespace
}  // namespace base
