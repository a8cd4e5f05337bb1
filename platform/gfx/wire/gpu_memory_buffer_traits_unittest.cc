/*
 * Checks GPU memory buffer handles and the buffer enums against the wire. HandleBytes builds the
 * expected payload by hand, and WithHandle attaches a real descriptor to such bytes. The tests
 * cover a full round trip over live shared memory, the empty handle, messages that must be
 * refused, and the enum values at the edges of their ranges.
 */
#include "platform/gfx/wire/gpu_memory_buffer_traits.h"

#include <sys/eventfd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gfx/wire/gpu_memory_buffer.weft.h"
#include "platform/weft/scoped_handle.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace gfx {
namespace {

using weft::internal::ValidationError;
using weft::test::WireWriter;

// A 40-byte handle (id pointer at 8, offset 16, stride 20, inline union at 24) with its id
// struct after it and, when `tag` is given, a region struct naming handle 0 after that.
WireWriter HandleBytes(int32_t id, uint32_t offset, uint32_t stride, std::optional<uint32_t> tag,
                       bool with_id = true) {
  WireWriter w;
  // The first allocation starts at offset 0, which is why the handle's fields below use plain
  // offsets.
  w.Alloc(40);
  w.StructHeader(0, 40);
  // Without an id struct the pointer at 8 stays 0, which gives the null id case.
  if (with_id) {
    const size_t id_struct = w.Alloc(16);
    w.StructHeader(id_struct, 16);
    w.U32(id_struct + 8, static_cast<uint32_t>(id));
    w.Pointer(8, id_struct);
  }
  w.U32(16, offset);
  w.U32(20, stride);
  if (tag) {
    // The union fills bytes 24 to 40: its size of 16, the tag at 28 and a pointer at 32. With no
    // tag given, all of it stays zero and reads as a null platform handle.
    w.U32(24, 16);
    w.U32(28, *tag);
    const size_t region = w.Alloc(16);
    // Only the header is written; the zero left in the body is what names handle 0.
    w.StructHeader(region, 16);
    w.Pointer(32, region);
  }
  return w;
}

// The descriptor becomes the only entry of the handle list, so it is handle 0 for the region
// struct.
weft::Message WithHandle(const WireWriter& w, weft::PlatformHandle handle) {
  std::vector<weft::ScopedHandle> handles;
  handles.emplace_back(std::move(handle));
  return w.ToMessage(1, 0, std::move(handles));
}

TEST(GpuMemoryBufferTraitsTest, SharedMemoryHandleLayoutBothWays) {
  GpuMemoryBufferHandle handle(base::UnsafeSharedMemoryRegion::Create(4096));
  // Mapped before the region is given away by the write, so that the test can still look at the
  // same memory afterwards.
  base::WritableSharedMemoryMapping mapping = handle.region.Map();
  handle.id = GenericSharedMemoryId(7);
  handle.offset = 64;
  handle.stride = 256;
  weft::Message written =
      weft::test::WriteStruct<wire::GpuMemoryBufferHandleDataView>(std::move(handle));
  // The last argument is tag 0, not a missing tag, so the expected bytes include the region
  // struct.
  EXPECT_EQ(weft::test::PayloadBytes(written), HandleBytes(7, 64, 256, 0).payload());
  ASSERT_EQ(written.handles().size(), 1u);

  GpuMemoryBufferHandle read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::GpuMemoryBufferHandleDataView>(written, &read));
  EXPECT_EQ(read.type, SHARED_MEMORY_BUFFER);
  EXPECT_EQ(read.id, GenericSharedMemoryId(7));
  EXPECT_EQ(read.offset, 64u);
  EXPECT_EQ(read.stride, 256u);
  // Copies five bytes to include the terminating zero that the string comparison needs. Writing
  // through the received region and reading through the first mapping proves that both reach the
  // same memory.
  std::memcpy(read.region.Map().memory(), "rows", 5);
  EXPECT_STREQ(static_cast<const char*>(mapping.memory()), "rows");
}

TEST(GpuMemoryBufferTraitsTest, EmptyHandleHasANullPlatformHandle) {
  // A shared-memory handle whose region is gone reaches nothing either: it is written, and
  // read, as the empty handle.
  for (const GpuMemoryBufferType type : {EMPTY_BUFFER, SHARED_MEMORY_BUFFER}) {
    SCOPED_TRACE(type);
    GpuMemoryBufferHandle handle;
    handle.type = type;
    // A negative id shows that the number keeps its sign across the wire.
    handle.id = GenericSharedMemoryId(-1);
    weft::Message written =
        weft::test::WriteStruct<wire::GpuMemoryBufferHandleDataView>(std::move(handle));
    EXPECT_EQ(weft::test::PayloadBytes(written), HandleBytes(-1, 0, 0, std::nullopt).payload());
    EXPECT_TRUE(written.handles().empty());
    // Starts with a live region, so the checks below also prove that reading an empty handle drops
    // it.
    GpuMemoryBufferHandle read(base::UnsafeSharedMemoryRegion::Create(16));
    ASSERT_TRUE(weft::test::ValidateAndRead<wire::GpuMemoryBufferHandleDataView>(written, &read));
    EXPECT_TRUE(read.is_null());
    EXPECT_FALSE(read.region.IsValid());
    EXPECT_EQ(read.id, GenericSharedMemoryId(-1));
  }
}

TEST(GpuMemoryBufferTraitsTest, Refusals) {
  {
    SCOPED_TRACE("descriptor that is not shared memory");
    // The bytes are those of a well-formed handle with tag 0. Only the descriptor is wrong: an
    // eventfd is valid but is not shared memory.
    weft::Message message =
        WithHandle(HandleBytes(1, 0, 4, 0), weft::PlatformHandle(eventfd(0, EFD_CLOEXEC)));
    GpuMemoryBufferHandle read;
    EXPECT_FALSE(weft::test::ValidateAndRead<wire::GpuMemoryBufferHandleDataView>(message, &read));
  }
  // Tag 1 is one past the single known kind. The second row leaves out both the id struct and the
  // region.
  const struct {
    const char* name;
    WireWriter bytes;
    ValidationError error;
  } cases[] = {
      {"unknown platform-handle kind", HandleBytes(1, 0, 4, 1), ValidationError::kUnknownUnionTag},
      {"null id", HandleBytes(1, 0, 4, std::nullopt, false), ValidationError::kMissingValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rows get a genuine shared memory descriptor, so the refusal can only come from the
    // bytes.
    weft::Message message = WithHandle(
        c.bytes, weft::PlatformHandle(base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(
                                          base::UnsafeSharedMemoryRegion::Create(16))
                                          .PassPlatformHandle()
                                          .release()));
    EXPECT_EQ(weft::test::ValidateStruct<wire::GpuMemoryBufferHandleDataView>(message), c.error);
  }
}

TEST(GpuMemoryBufferTraitsTest, FormatsAndUsagesOnTheWire) {
  using FormatTraits = weft::EnumTraits<wire::BufferFormat, BufferFormat>;
  using UsageTraits = weft::EnumTraits<wire::BufferUsage, BufferUsage>;
  // Values on both sides of each limit: format 15 is kept and 16 becomes 0, usage 10 becomes 9 and
  // 11 becomes 0.
  const struct {
    int32_t memory;
    int32_t wire;
  } formats[] = {{0, 0}, {1, 1}, {15, 15}, {16, 0}, {-1, 0}},
    usages[] = {{0, 0}, {1, 1}, {8, 8}, {9, 10}, {10, 9}, {11, 0}, {-1, 0}};
  for (const auto& c : formats) {
    SCOPED_TRACE(c.memory);
    EXPECT_EQ(static_cast<int32_t>(FormatTraits::ToWire(static_cast<BufferFormat>(c.memory))),
              c.wire);
  }
  for (const auto& c : usages) {
    SCOPED_TRACE(c.memory);
    EXPECT_EQ(static_cast<int32_t>(UsageTraits::ToWire(static_cast<BufferUsage>(c.memory))),
              c.wire);
  }
  // Here nullopt means the read must be refused. 16 and 11, written as 0 by ToWire, are errors in
  // this direction.
  const struct {
    int32_t wire;
    std::optional<int32_t> memory;
  } format_reads[] = {{0, 0}, {15, 15}, {16, std::nullopt}, {-1, std::nullopt}},
    usage_reads[] = {{0, 0}, {8, 8}, {9, 10}, {10, 9}, {11, std::nullopt}, {-1, std::nullopt}};
  for (const auto& c : format_reads) {
    SCOPED_TRACE(c.wire);
    BufferFormat read = BufferFormat::R_16;
    EXPECT_EQ(FormatTraits::FromWire(static_cast<wire::BufferFormat>(c.wire), &read),
              c.memory.has_value());
    // After a refusal the value left in `read` is not checked.
    if (c.memory) {
      EXPECT_EQ(static_cast<int32_t>(read), *c.memory);
    }
  }
  for (const auto& c : usage_reads) {
    SCOPED_TRACE(c.wire);
    BufferUsage read = BufferUsage::SCANOUT;
    EXPECT_EQ(UsageTraits::FromWire(static_cast<wire::BufferUsage>(c.wire), &read),
              c.memory.has_value());
    if (c.memory) {
      EXPECT_EQ(static_cast<int32_t>(read), *c.memory);
    }
  }
}

}  // namespace
}  // namespace gfx
