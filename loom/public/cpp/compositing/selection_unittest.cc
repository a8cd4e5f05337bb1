// The module's selection struct: its generated value class with the geometry library's
// selection bounds.

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/frame_metadata.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom::wire {
namespace {

using weft::internal::ValidationError;
using weft::test::WireWriter;

// A 48-byte selection bound of `type` whose four points are (base, base + 1), ... in order.
size_t PutBound(WireWriter& w, uint32_t type, bool visible, float base) {
  // The bound is allocated ahead of its points, and the points follow in order, matching the order
  // the writer uses.
  const size_t bound = w.Alloc(48);
  w.StructHeader(bound, 48);
  w.U32(bound + 8, type);
  w.U8(bound + 12, visible ? 1 : 0);
  for (int i = 0; i < 4; ++i) {
    const size_t point = w.Alloc(16);
    w.StructHeader(point, 16);
    // With base 10 the points are (10, 11), (12, 13), (14, 15) and (16, 17), so a swapped point or
    // coordinate shows up. Their pointers sit at 16, 24, 32 and 40, which fills the 48 bytes.
    w.F32(point + 8, base + 2 * i);
    w.F32(point + 12, base + 2 * i + 1);
    w.Pointer(bound + 16 + 8 * i, point);
  }
  return bound;
}

// Selection (24 bytes: start pointer at 8, end at 16); a null `which` (1 or 2) leaves it 0.
WireWriter SelectionBytes(uint32_t start_type, uint32_t end_type, int null_field = 0) {
  WireWriter w;
  w.Alloc(24);
  w.StructHeader(0, 24);
  // The start is always visible with base 10 and the end hidden with base 20, so exchanged ends
  // cannot compare equal.
  if (null_field != 1) w.Pointer(8, PutBound(w, start_type, true, 10));
  if (null_field != 2) w.Pointer(16, PutBound(w, end_type, false, 20));
  return w;
}

// The object counterpart of PutBound(): the edge points come first, then the visible edge points,
// each 2 further on.
gfx::SelectionBound Bound(gfx::SelectionBound::Type type, bool visible, float base) {
  gfx::SelectionBound bound;
  bound.type = type;
  bound.edge_start = gfx::PointF(base, base + 1);
  bound.edge_end = gfx::PointF(base + 2, base + 3);
  bound.visible_edge_start = gfx::PointF(base + 4, base + 5);
  bound.visible_edge_end = gfx::PointF(base + 6, base + 7);
  bound.visible = visible;
  return bound;
}

TEST(SelectionTest, LayoutBothWays) {
  const Selection selection(Bound(gfx::SelectionBound::LEFT, true, 10),
                            Bound(gfx::SelectionBound::CENTER, false, 20));
  // LEFT is 0 and CENTER is 2 on the wire.
  EXPECT_EQ(weft::test::PayloadBytes(weft::test::WriteStruct<SelectionDataView>(selection)),
            SelectionBytes(0, 2).payload());
  weft::Message message = SelectionBytes(0, 2).ToMessage(1, 0);
  Selection read;
  ASSERT_TRUE(weft::test::ValidateAndRead<SelectionDataView>(message, &read));
  EXPECT_EQ(read, selection);
}

TEST(SelectionTest, BoundTypesOutsideTheEnumReadAsEmpty) {
  // Both values pass validation and are read as EMPTY instead of being refused; the second has its
  // top bit set, covering numbers that would be negative if signed. Visibility and points must
  // survive unchanged.
  weft::Message message = SelectionBytes(4, 0x80000000u).ToMessage(1, 0);
  Selection read;
  ASSERT_TRUE(weft::test::ValidateAndRead<SelectionDataView>(message, &read));
  EXPECT_EQ(read, Selection(Bound(gfx::SelectionBound::EMPTY, true, 10),
                            Bound(gfx::SelectionBound::EMPTY, false, 20)));
}

TEST(SelectionTest, BothEndsAreRequired) {
  for (int field : {1, 2}) {
    SCOPED_TRACE(field);
    // Created before validation so that it is in place when the error is reported.
    weft::test::ValidationErrorRecorder recorder;
    weft::Message message = SelectionBytes(0, 1, field).ToMessage(1, 0);
    EXPECT_EQ(weft::test::ValidateStruct<SelectionDataView>(message),
              ValidationError::kMissingValue);
    ASSERT_EQ(recorder.reports().size(), 1u);
    // The reported position is the number of the field left null, 1 for the start and 2 for the
    // end.
    EXPECT_EQ(recorder.reports()[0].field_position, field);
  }
}

}  // namespace
}  // namespace loom::wire
