/*
 * Checks the hit-test traits against payloads laid out by hand, field by field. Lists are compared
 * byte for byte when written and then read back from the same bytes; damaged lists must be refused
 * with the reason of the field at fault. The aggregated region is written, read back, and then
 * refused without a reason.
 */
#include "loom/public/cpp/compositing/hit_test_traits.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/hit_test.weft.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::test::DeserializationFailureReason;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// Appends a struct of 32-bit values and returns its position. Values start after the 8-byte
// header: {0, 0, 100, 50} with size 24 fills bytes 8 to 23. The size must be at least 8 plus 4 per
// value; anything not given stays zero, which is how an empty list makes the null matrix.
size_t PutIntList(WireWriter& w, size_t size, std::vector<int32_t> values) {
  const size_t at = w.Alloc(size);
  w.StructHeader(at, static_cast<uint32_t>(size));
  for (size_t i = 0; i < values.size(); ++i)
    w.U32(at + 8 + 4 * i, static_cast<uint32_t>(values[i]));
  return at;
}

// The parts of a list that the tests vary; the defaults give valid bounds and no regions.
struct ListBytes {
  int32_t bounds_width = 100;
  std::vector<std::vector<int32_t>> regions;  // {client id, sink id, rect height} each.
};

// HitTestRegionList {40}: flags 8, reasons 12, bounds 16, transform 24, regions 32.
// HitTestRegion {40}: flags 8, reasons 12, frame sink 16, rect 24, transform 32. Identity
// transforms are a 16-byte struct with a null matrix.
WireWriter HitTestRegionListBytes(const ListBytes& b) {
  // Structs are allocated in the order the serializer writes them, since the layout test compares
  // whole payloads. Moving an allocation would change the offsets and fail that test.
  WireWriter w;
  w.Alloc(40);
  w.StructHeader(0, 40);
  w.U32(8, 1);
  w.U32(12, 2);
  w.Pointer(16, PutIntList(w, 24, {0, 0, b.bounds_width, 50}));
  w.Pointer(24, PutIntList(w, 16, {}));
  // The array takes 8 bytes of header and 8 per pointer, so two regions need 24. It comes before
  // the regions, and its slots are filled in as they are placed.
  const size_t array = w.Alloc(8 + 8 * b.regions.size());
  w.ArrayHeader(array, static_cast<uint32_t>(8 + 8 * b.regions.size()),
                static_cast<uint32_t>(b.regions.size()));
  w.Pointer(32, array);
  for (size_t i = 0; i < b.regions.size(); ++i) {
    const size_t region = w.Alloc(40);
    w.StructHeader(region, 40);
    w.Pointer(array + 8 + 8 * i, region);
    // Only the flags are set; the reasons at 12 stay zero, like those of the region in the layout
    // test.
    w.U32(region + 8, 4);
    w.Pointer(region + 16, PutIntList(w, 16, {b.regions[i][0], b.regions[i][1]}));
    w.Pointer(region + 24, PutIntList(w, 24, {1, 2, 3, b.regions[i][2]}));
    w.Pointer(region + 32, PutIntList(w, 16, {}));
  }
  return w;
}

TEST(HitTestTraitsTest, ListLayoutBothWays) {
  HitTestRegionList list;
  list.flags = 1;
  list.async_hit_test_reasons = 2;
  list.bounds = gfx::Rect(0, 0, 100, 50);
  HitTestRegion region;
  region.flags = 4;
  region.frame_sink_id = FrameSinkId(5, 6);
  region.rect = gfx::Rect(1, 2, 3, 4);
  list.regions = {region, region};
  const WireWriter expected = HitTestRegionListBytes({.regions = {{5, 6, 4}, {5, 6, 4}}});
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::HitTestRegionListDataView>(list)), expected.payload());

  weft::Message received = expected.ToMessage(1, 0);
  HitTestRegionList read;
  ASSERT_TRUE(ValidateAndRead<wire::HitTestRegionListDataView>(received, &read));
  EXPECT_EQ(read.bounds, list.bounds);
  EXPECT_TRUE(read.transform.IsIdentity());
  EXPECT_EQ(read.regions, list.regions);
}

// The bad region never comes first, so a valid one is read before it.
TEST(HitTestTraitsTest, RefusedListsNameTheirField) {
  const struct Case {
    const char* what;
    ListBytes bytes;
    const char* reason;
  } cases[] = {
      {"region frame sink (0, 0)", {.regions = {{1, 1, 4}, {0, 0, 4}}},
       "Failed read HitTestRegion::frame_sink_id"},
      {"region height -1", {.regions = {{1, 1, 4}, {1, 1, -1}, {1, 1, 4}}},
       "Failed read HitTestRegion::rect"},
      {"bounds width -1", {.bounds_width = -1, .regions = {{1, 1, 4}}},
       "Failed read HitTestRegionList::bounds"},
  };
  for (const Case& c : cases) {
    // Plants a known reason, so that a reader which sets none cannot pass on the text left by the
    // previous case.
    SetDeserializationFailureReason("earlier");
    weft::Message message = HitTestRegionListBytes(c.bytes).ToMessage(1, 0);
    HitTestRegionList read;
    EXPECT_FALSE(ValidateAndRead<wire::HitTestRegionListDataView>(message, &read)) << c.what;
    EXPECT_EQ(DeserializationFailureReason(), c.reason) << c.what;
  }
}

TEST(HitTestTraitsTest, AggregatedRegionWithoutFrameSinkIsRefusedSilently) {
  AggregatedHitTestRegion region(FrameSinkId(1, 2), 3, 4, gfx::Rect(0, 0, 5, 5), 6,
                                 gfx::Transform());
  weft::Message message = WriteStruct<wire::AggregatedHitTestRegionDataView>(region);
  AggregatedHitTestRegion read;
  ASSERT_TRUE(ValidateAndRead<wire::AggregatedHitTestRegionDataView>(message, &read));
  // The round trip shows that a region with a real frame sink is accepted, before the refusal
  // below.
  EXPECT_EQ(read, region);

  // AggregatedHitTestRegion {48}: the frame sink id's struct at 8, its ids at 8 and 12.
  WireWriter w;
  w.Alloc(48);
  w.StructHeader(0, 48);
  // The rect and transform that follow are valid, so the (0, 0) id is what makes the read fail.
  w.Pointer(8, PutIntList(w, 16, {0, 0}));
  w.Pointer(24, PutIntList(w, 24, {0, 0, 5, 5}));
  w.Pointer(40, PutIntList(w, 16, {}));
  SetDeserializationFailureReason("earlier");
  weft::Message zero = w.ToMessage(1, 0);
  EXPECT_FALSE(ValidateAndRead<wire::AggregatedHitTestRegionDataView>(zero, &read));
  // The planted text is still there, which shows that the refusal set no reason.
  EXPECT_EQ(DeserializationFailureReason(), "earlier");
}

}  // namespace
}  // namespace loom
