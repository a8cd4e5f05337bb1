/*
 * Checks selection bounds against bytes placed by hand. BoundBytes builds the wire form and Bound
 * the matching value in memory, both with the same four points, so the tests can compare either
 * direction. Beyond the layout, they cover type values that are not known and points that are
 * absent.
 */
#include "platform/gfx/wire/selection_bound_traits.h"

#include <cstdint>
#include <limits>

#include "gtest/gtest.h"
#include "platform/gfx/wire/selection_bound.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace gfx {
namespace {

using weft::internal::ValidationError;
using weft::test::WireWriter;

// A selection bound (48 bytes: type at 8, visible bit 0 of 12, four point pointers from 16)
// followed by its points (1, 2), (3, 4), (5, 6), (7, 8). `null_point` leaves one pointer 0.
WireWriter BoundBytes(uint32_t type, bool visible, int null_point = -1) {
  WireWriter w;
  // Allocated first because the payload comparison expects the bound ahead of its points.
  const size_t bound = w.Alloc(48);
  w.StructHeader(bound, 48);
  w.U32(bound + 8, type);
  w.U8(bound + 12, visible ? 1 : 0);
  for (int i = 0; i < 4; ++i) {
    // Skips the point as well as its pointer, so no unreferenced struct is left in the payload.
    if (i == null_point) continue;
    const size_t point = w.Alloc(16);
    w.StructHeader(point, 16);
    // The points count upwards: i = 2 gives (5, 6), whose pointer is at 16 + 8 * 2 = 32.
    w.F32(point + 8, static_cast<float>(2 * i + 1));
    w.F32(point + 12, static_cast<float>(2 * i + 2));
    w.Pointer(bound + 16 + 8 * i, point);
  }
  return w;
}

// The points must match those in BoundBytes; change both together.
SelectionBound Bound(SelectionBound::Type type, bool visible) {
  SelectionBound bound;
  bound.type = type;
  bound.edge_start = PointF(1, 2);
  bound.edge_end = PointF(3, 4);
  bound.visible_edge_start = PointF(5, 6);
  bound.visible_edge_end = PointF(7, 8);
  bound.visible = visible;
  return bound;
}

TEST(SelectionBoundTraitsTest, LayoutBothWays) {
  // CENTER is 2 on the wire, the type passed to BoundBytes below.
  const SelectionBound bound = Bound(SelectionBound::CENTER, true);
  EXPECT_EQ(weft::test::PayloadBytes(weft::test::WriteStruct<wire::SelectionBoundDataView>(bound)),
            BoundBytes(2, true).payload());
  weft::Message message = BoundBytes(2, true).ToMessage(1, 0);
  SelectionBound read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::SelectionBoundDataView>(message, &read));
  EXPECT_EQ(read, bound);
}

TEST(SelectionBoundTraitsTest, TypesBeyondTheKnownOnesReadAsEmpty) {
  // 3 is EMPTY itself, while 4 and the largest uint32 are unknown and must read as EMPTY instead
  // of being refused.
  const struct {
    uint32_t wire;
    SelectionBound::Type read;
  } cases[] = {
      {0, SelectionBound::LEFT},   {1, SelectionBound::RIGHT},
      {2, SelectionBound::CENTER}, {3, SelectionBound::EMPTY},
      {4, SelectionBound::EMPTY},  {std::numeric_limits<uint32_t>::max(), SelectionBound::EMPTY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wire);
    weft::Message message = BoundBytes(c.wire, false).ToMessage(1, 0);
    // Starts as LEFT and visible, so a flag that the read failed to clear would show up.
    SelectionBound read = Bound(SelectionBound::LEFT, true);
    ASSERT_TRUE(weft::test::ValidateAndRead<wire::SelectionBoundDataView>(message, &read));
    EXPECT_EQ(read, Bound(c.read, false));
  }
}

TEST(SelectionBoundTraitsTest, EveryPointIsRequired) {
  // Leaves out one point per round, in the order of their pointers from offset 16.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    weft::Message message = BoundBytes(0, false, i).ToMessage(1, 0);
    EXPECT_EQ(weft::test::ValidateStruct<wire::SelectionBoundDataView>(message),
              ValidationError::kMissingValue);
  }
}

}  // namespace
}  // namespace gfx
