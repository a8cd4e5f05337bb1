/*
 * Exercises the bitmap registry through its public calls: registering, looking up, deleting and
 * dumping. Client memory comes from ClientMapping and the service's own from small SkBitmaps, with
 * byte counts picked so that one check at a time decides the result. Each test has its own
 * manager, so entry counts start at zero.
 */
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"

#include <cstring>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/strings/string_number_conversions.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/frame/resources/shared_bitmap.h"

namespace loom {
namespace {

// A client's read-only mapping of `size` bytes, all 0x5A.
base::ReadOnlySharedMemoryMapping ClientMapping(size_t size) {
  // The writable mapping in `region` ends with this function; the read-only one returned is a
  // separate view of the same memory and keeps the bytes written here.
  base::MappedReadOnlyRegion region = base::ReadOnlySharedMemoryRegion::Create(size);
  std::memset(region.mapping.memory(), 0x5A, size);
  return region.region.Map();
}

TEST(ServerSharedBitmapManagerTest, LookupChecksTheRequestedSizeAgainstTheRegisteredMemory) {
  ServerSharedBitmapManager manager;
  const gpu::Mailbox small_id = SharedBitmap::GenerateId();
  const gpu::Mailbox exact_id = SharedBitmap::GenerateId();
  // At 4 bytes a pixel, 100 by 100 needs 40000 bytes: this mapping is one byte short and the next
  // fits exactly.
  ASSERT_TRUE(manager.ChildAllocatedSharedBitmap(ClientMapping(39999), small_id));
  ASSERT_TRUE(manager.ChildAllocatedSharedBitmap(ClientMapping(40000), exact_id));

  const struct {
    gfx::Size size;
    gpu::Mailbox id;
    bool found;
  } kCases[] = {
      {gfx::Size(100, 100), small_id, false},
      {gfx::Size(100, 100), exact_id, true},
      {gfx::Size(0, 100), exact_id, false},
      {gfx::Size(100, 0), exact_id, false},
      {gfx::Size(1 << 30, 1 << 30), exact_id, false},
      {gfx::Size(1, 1), SharedBitmap::GenerateId(), false},
  };
  // The zero sizes must be turned away before any division by the height. For 2^30 by 2^30, a row
  // is 2^32 bytes and the whole 2^62, which fits a 64-bit size_t, so there the comparison with the
  // registered 40000 bytes refuses it. The last row has a valid size but an id nobody registered.
  for (const auto& c : kCases) {
    std::unique_ptr<SharedBitmap> bitmap = manager.GetSharedBitmapFromId(c.size, RGBA_8888, c.id);
    EXPECT_EQ(bitmap != nullptr, c.found) << c.size.ToString();
  }
}

TEST(ServerSharedBitmapManagerTest, DuplicatesAndInvalidMappingsAreRefused) {
  ServerSharedBitmapManager manager;
  const gpu::Mailbox id = SharedBitmap::GenerateId();
  ASSERT_TRUE(manager.ChildAllocatedSharedBitmap(ClientMapping(16), id));
  // Kept to show below that neither refused registration replaced the first.
  const base::UnguessableToken first_guid = manager.GetSharedBitmapTracingGUIDFromId(id);
  EXPECT_FALSE(manager.ChildAllocatedSharedBitmap(ClientMapping(64), id));
  SkBitmap local;
  ASSERT_TRUE(local.tryAllocN32Pixels(2, 2));
  EXPECT_FALSE(manager.LocalAllocatedSharedBitmap(local, id));
  EXPECT_EQ(manager.GetSharedBitmapTracingGUIDFromId(id), first_guid);
  // 4 by 4 needs 64 bytes. The first mapping has 16 and the refused one had 64, so a lookup that
  // succeeded would mean the duplicate had taken over.
  EXPECT_FALSE(manager.GetSharedBitmapFromId(gfx::Size(4, 4), RGBA_8888, id));

  // A fresh id, so only the invalid mapping can be the reason for refusal.
  EXPECT_FALSE(manager.ChildAllocatedSharedBitmap(base::ReadOnlySharedMemoryMapping(),
                                                  SharedBitmap::GenerateId()));
  EXPECT_EQ(manager.AllocatedBitmapCount(), 1u);
  EXPECT_TRUE(manager.GetSharedBitmapTracingGUIDFromId(SharedBitmap::GenerateId()).is_empty());
}

TEST(ServerSharedBitmapManagerTest, HandedOutBitmapKeepsItsPixelsAfterTheIdIsDeleted) {
  ServerSharedBitmapManager manager;
  const gpu::Mailbox child_id = SharedBitmap::GenerateId();
  const gpu::Mailbox local_id = SharedBitmap::GenerateId();
  ASSERT_TRUE(manager.ChildAllocatedSharedBitmap(ClientMapping(16), child_id));
  SkBitmap local;
  // Four pixels of 4 bytes, the same 16 bytes as the client's mapping, so both lookups below ask
  // for exactly what is there.
  ASSERT_TRUE(local.tryAllocN32Pixels(2, 2));
  local.eraseColor(SK_ColorBLUE);
  ASSERT_TRUE(manager.LocalAllocatedSharedBitmap(local, local_id));

  std::unique_ptr<SharedBitmap> child =
      manager.GetSharedBitmapFromId(gfx::Size(2, 2), RGBA_8888, child_id);
  std::unique_ptr<SharedBitmap> own =
      manager.GetSharedBitmapFromId(gfx::Size(2, 2), RGBA_8888, local_id);
  ASSERT_TRUE(child && own);
  manager.ChildDeletedSharedBitmap(child_id);
  manager.ChildDeletedSharedBitmap(local_id);
  // Copies of an SkBitmap share their pixels. With the id deleted and this copy reset, the
  // handed-out bitmap is what still holds them.
  local.reset();
  EXPECT_EQ(manager.AllocatedBitmapCount(), 0u);
  // The last of the 16 bytes, so the whole mapping must still be readable.
  EXPECT_EQ(child->pixels()[15], 0x5A);
  uint32_t pixel;
  // Offset 12 is the fourth and last pixel; memcpy reads it without assuming that the byte pointer
  // is aligned for a uint32_t.
  std::memcpy(&pixel, own->pixels() + 12, sizeof(pixel));
  EXPECT_EQ(pixel, SK_ColorBLUE);
}

TEST(ServerSharedBitmapManagerTest, DumpsEveryBitmapWithItsSizeAndSharedMemoryOwnership) {
  ServerSharedBitmapManager manager;
  const gpu::Mailbox child_id = SharedBitmap::GenerateId();
  const gpu::Mailbox local_id = SharedBitmap::GenerateId();
  ASSERT_TRUE(manager.ChildAllocatedSharedBitmap(ClientMapping(400), child_id));
  SkBitmap local;
  // 10 by 10 at 4 bytes is 400 bytes, equal to the client's mapping, so one expected size serves
  // both dumps.
  ASSERT_TRUE(local.tryAllocN32Pixels(10, 10));
  ASSERT_TRUE(manager.LocalAllocatedSharedBitmap(local, local_id));

  base::trace_event::MemoryDumpArgs args;
  base::trace_event::ProcessMemoryDump pmd(args);
  ASSERT_TRUE(manager.OnMemoryDump(args, &pmd));
  int bitmap_dumps = 0;
  for (const auto& [name, dump] : pmd.allocator_dumps()) {
    // The ownership edges can bring shared memory dumps of their own into the list; those are
    // passed over.
    if (name.rfind("sharedbitmap/", 0) != 0) continue;
    ++bitmap_dumps;
    // A 16-byte id in hex is 32 digits.
    ASSERT_EQ(name.size(), std::strlen("sharedbitmap/") + 32) << name;
    const auto* entry = dump->FindEntry(base::trace_event::MemoryAllocatorDump::kNameSize);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value, 400u);
    EXPECT_EQ(entry->units, base::trace_event::MemoryAllocatorDump::kUnitsBytes);
    // The order of the dumps is not fixed, so the id is recovered from the name; the edge must
    // lead to that bitmap's own tracing id.
    const gpu::Mailbox& id =
        name.find(base::HexEncode(child_id.name.data(), 16)) != std::string::npos ? child_id
                                                                                  : local_id;
    const auto edge = pmd.allocator_dumps_edges().find(dump->guid());
    ASSERT_NE(edge, pmd.allocator_dumps_edges().end());
    EXPECT_EQ(edge->second.target, base::trace_event::ProcessMemoryDump::GetSharedMemoryDumpGuid(
                                       manager.GetSharedBitmapTracingGUIDFromId(id)));
  }
  // Without this count the loop would pass even if it had matched no dump.
  EXPECT_EQ(bitmap_dumps, 2);
}

}  // namespace
}  // namespace loom
