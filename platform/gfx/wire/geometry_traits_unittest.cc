/*
 * Checks the wire form of the geometry types against bytes placed by hand. The Put helpers fill
 * one struct at a given offset of a WireWriter, and RRectFBytes joins several of them with
 * pointers. The layout tests compare the payload from WriteStruct with those bytes, then validate
 * and read the same bytes back, so that both directions are held to one layout. The remaining
 * tests feed in altered values to show which are refused and which are adjusted on reading.
 */
#include "platform/gfx/wire/geometry_traits.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "gtest/gtest.h"
#include "platform/gfx/wire/geometry.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace gfx {
namespace {

using weft::internal::ValidationError;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

weft::Message ToMessage(const WireWriter& w) { return w.ToMessage(1, 0); }

// The caller must have allocated 24 bytes at `at`: an 8-byte header and four 32-bit fields. Signed
// values are cast bit for bit, so -5 is stored as 0xFFFFFFFB.
void PutRect(WireWriter& w, size_t at, int32_t x, int32_t y, int32_t width, int32_t height) {
  w.StructHeader(at, 24);
  w.U32(at + 8, static_cast<uint32_t>(x));
  w.U32(at + 12, static_cast<uint32_t>(y));
  w.U32(at + 16, static_cast<uint32_t>(width));
  w.U32(at + 20, static_cast<uint32_t>(height));
}

// Same 24-byte layout as PutRect, with floats in place of the integers.
void PutRectF(WireWriter& w, size_t at, float x, float y, float width, float height) {
  w.StructHeader(at, 24);
  w.F32(at + 8, x);
  w.F32(at + 12, y);
  w.F32(at + 16, width);
  w.F32(at + 20, height);
}

void PutVector2dF(WireWriter& w, size_t at, float x, float y) {
  w.StructHeader(at, 16);
  w.F32(at + 8, x);
  w.F32(at + 12, y);
}

// An RRectF of `type` over `bounds` with corner radii (2, 3), (4, 5), (6, 7), (9, 9).
WireWriter RRectFBytes(uint32_t type, const RectF& bounds = RectF(1, 2, 30, 40)) {
  WireWriter w;
  // Allocation order is part of the expected result, because the payload is compared byte for
  // byte: first the RRectF, then its rect, then the corners from upper left clockwise.
  const size_t rrect = w.Alloc(56);
  w.StructHeader(rrect, 56);
  w.U32(rrect + 8, type);
  const size_t rect = w.Alloc(24);
  PutRectF(w, rect, bounds.x(), bounds.y(), bounds.width(), bounds.height());
  // The type takes bytes 8 to 12, and the 8-byte pointer starts at 16, leaving bytes 12 to 16
  // untouched.
  w.Pointer(rrect + 16, rect);
  const float radii[4][2] = {{2, 3}, {4, 5}, {6, 7}, {9, 9}};
  for (int i = 0; i < 4; ++i) {
    const size_t corner = w.Alloc(16);
    PutVector2dF(w, corner, radii[i][0], radii[i][1]);
    // The four corner pointers sit at 24, 32, 40 and 48, which fills the struct up to its 56
    // bytes.
    w.Pointer(rrect + 24 + 8 * i, corner);
  }
  return w;
}

TEST(GeometryTraitsTest, RectLayoutBothWays) {
  WireWriter w;
  PutRect(w, w.Alloc(24), -5, 7, 30, 40);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::RectDataView>(Rect(-5, 7, 30, 40))), w.payload());
  weft::Message message = ToMessage(w);
  Rect read;
  ASSERT_TRUE(ValidateAndRead<wire::RectDataView>(message, &read));
  EXPECT_EQ(read, Rect(-5, 7, 30, 40));
}

TEST(GeometryTraitsTest, RRectFLayoutBothWays) {
  // Wire type 5 stands for kComplex, the type the builder reaches below because the corner radii
  // differ.
  WireWriter w = RRectFBytes(5);
  const RRectF rrect = RRectFBuilder()
                           .set_rect(RectF(1, 2, 30, 40))
                           .set_upper_left(2, 3)
                           .set_upper_right(4, 5)
                           .set_lower_right(6, 7)
                           .set_lower_left(9, 9)
                           .Build();
  ASSERT_EQ(rrect.GetType(), RRectF::Type::kComplex);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::RRectFDataView>(rrect)), w.payload());
  weft::Message message = ToMessage(w);
  RRectF read;
  ASSERT_TRUE(ValidateAndRead<wire::RRectFDataView>(message, &read));
  EXPECT_EQ(read, rrect);
}

TEST(GeometryTraitsTest, SimpleRRectFTakesTheUpperLeftRadiiForEveryCorner) {
  // The bytes still carry four different corners, so a reader that used more than the first pair
  // would fail the loop below.
  weft::Message message = ToMessage(RRectFBytes(3));
  RRectF read;
  ASSERT_TRUE(ValidateAndRead<wire::RRectFDataView>(message, &read));
  for (auto corner : {RRectF::Corner::kUpperLeft, RRectF::Corner::kUpperRight,
                      RRectF::Corner::kLowerRight, RRectF::Corner::kLowerLeft}) {
    EXPECT_EQ(read.GetCornerRadii(corner), Vector2dF(2, 3));
  }
}

// The radii on the wire are ignored, and the shape is the one the builder makes of the bounds.
TEST(GeometryTraitsTest, RRectFWithoutRadiiIsThePlainShape) {
  // The type read back depends on the bounds as well as on the wire type: type 1 gives kRect for a
  // 30 by 40 rect but kEmpty once the width is 0.
  struct Case {
    uint32_t type;
    RectF bounds;
    RRectF::Type expected_type;
  } cases[] = {
      {0, RectF(1, 2, 30, 40), RRectF::Type::kRect},
      {1, RectF(1, 2, 30, 40), RRectF::Type::kRect},
      {1, RectF(1, 2, 0, 40), RRectF::Type::kEmpty},
      {0, RectF(-3, 2, 30, 0), RRectF::Type::kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.bounds.ToString());
    weft::Message message = ToMessage(RRectFBytes(c.type, c.bounds));
    // Starts with other bounds and a radius of 2, so anything left over from before the read would
    // show in the checks.
    RRectF read(RectF(5, 5, 5, 5), 2);
    ASSERT_TRUE(ValidateAndRead<wire::RRectFDataView>(message, &read));
    EXPECT_EQ(read, RRectFBuilder().set_rect(c.bounds).Build());
    EXPECT_EQ(read.GetType(), c.expected_type);
    EXPECT_EQ(read.GetCornerRadii(RRectF::Corner::kLowerLeft), Vector2dF());
  }
}

TEST(GeometryTraitsTest, RRectFValidation) {
  // One past the 5 used for kComplex. The refusal comes from validation, before any traits code
  // reads the struct.
  weft::Message unknown_type = ToMessage(RRectFBytes(6));
  EXPECT_EQ(ValidateStruct<wire::RRectFDataView>(unknown_type), ValidationError::kUnknownEnumValue);

  WireWriter w = RRectFBytes(1);
  // The RRectF is at the start of the payload, so offset 16 is its rect pointer. Zero makes it
  // null, while the corner pointers stay in place.
  w.U64(16, 0);
  // Made after the first refusal and before the next one, so that exactly one report is expected.
  weft::test::ValidationErrorRecorder recorder;
  weft::Message null_rect = ToMessage(w);
  EXPECT_EQ(ValidateStruct<wire::RRectFDataView>(null_rect), ValidationError::kMissingValue);
  ASSERT_EQ(recorder.reports().size(), 1u);
  EXPECT_EQ(recorder.reports()[0].field_position, 2);
}

TEST(GeometryTraitsTest, RectReadRules) {
  // The reader shortens a rect whose far edge would pass the int32 maximum instead of refusing it:
  // x = kMax - 10 with width 100 comes back with width 10, and y = kMax leaves a height of 0.
  // Negative sizes are refused.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t x, y, width, height;
    bool accepted;
    Rect expected;
  } cases[] = {
      {kMax - 10, 0, 100, 5, true, Rect(kMax - 10, 0, 10, 5)},
      {0, kMax, 3, 100, true, Rect(0, kMax, 3, 0)},
      {0, 0, -1, 5, false, Rect()},
      {0, 0, 5, -1, false, Rect()},
  };
  for (const Case& c : cases) {
    WireWriter w;
    PutRect(w, w.Alloc(24), c.x, c.y, c.width, c.height);
    weft::Message message = ToMessage(w);
    Rect read;
    EXPECT_EQ(ValidateAndRead<wire::RectDataView>(message, &read), c.accepted) << c.width;
    // Refused rows carry only a placeholder in `expected`, so the rect is not compared for them.
    if (c.accepted) {
      EXPECT_EQ(read, c.expected);
    }
  }
}

TEST(GeometryTraitsTest, RectFReadRules) {
  // A width of 5e-7 reads as 0 while 1e-6 is kept as it is, and NaN is accepted but reads as 0. A
  // negative width or height refuses the whole rect.
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float width, height;
    bool accepted;
    float expected_width;
  } cases[] = {
      {5e-7f, 1, true, 0},
      {1e-6f, 1, true, 1e-6f},
      {kNaN, 1, true, 0},
      {-0.5f, 1, false, 0},
      {1, -0.5f, false, 0},
  };
  for (const Case& c : cases) {
    WireWriter w;
    PutRectF(w, w.Alloc(24), 3, 4, c.width, c.height);
    weft::Message message = ToMessage(w);
    RectF read;
    EXPECT_EQ(ValidateAndRead<wire::RectFDataView>(message, &read), c.accepted) << c.width;
    if (c.accepted) {
      EXPECT_EQ(read.width(), c.expected_width);
      EXPECT_EQ(read.origin(), PointF(3, 4));
    }
  }
}

TEST(GeometryTraitsTest, SizeRefusesNegativeDimensions) {
  // The first row names std::tuple so that the element type can be deduced; the braced rows
  // convert to it. A zero width is accepted, only negative ones are not.
  for (auto [width, height, accepted] : {std::tuple{0, 10, true}, {-1, 4, false}, {4, -1, false}}) {
    WireWriter w;
    const size_t at = w.Alloc(16);
    w.StructHeader(at, 16);
    w.U32(at + 8, static_cast<uint32_t>(width));
    w.U32(at + 12, static_cast<uint32_t>(height));
    weft::Message message = ToMessage(w);
    Size read;
    EXPECT_EQ(ValidateAndRead<wire::SizeDataView>(message, &read), accepted) << width;
  }
}

TEST(GeometryTraitsTest, TransformTravelsColumnMajorAndIdentityAsNull) {
  // The identity is just the 16-byte struct: its size in the first four bytes and a null matrix
  // pointer in the last eight.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::TransformDataView>(Transform())),
            (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  const Transform translation = Transform::MakeTranslation(3, 4);
  WireWriter w;
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  // An 8-byte array header and 16 floats of 4 bytes, 72 bytes in all.
  const size_t matrix = w.Alloc(8 + 64);
  w.ArrayHeader(matrix, 8 + 64, 16);
  // With columns stored one after another, the translation (3, 4) lands in elements 12 and 13, the
  // top of the fourth column.
  const float column_major[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
  for (int i = 0; i < 16; ++i) w.F32(matrix + 8 + 4 * i, column_major[i]);
  w.Pointer(at + 8, matrix);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::TransformDataView>(translation)), w.payload());
  weft::Message message = ToMessage(w);
  Transform read;
  ASSERT_TRUE(ValidateAndRead<wire::TransformDataView>(message, &read));
  EXPECT_EQ(read, translation);

  // Size and count agree with each other (8 + 15 * 4 = 68), so the refusal is due to the matrix
  // not having 16 elements. This overwrites the writer's bytes and so has to follow the layout
  // checks above.
  w.ArrayHeader(matrix, 8 + 60, 15);
  weft::Message short_matrix = ToMessage(w);
  EXPECT_EQ(ValidateStruct<wire::TransformDataView>(short_matrix),
            ValidationError::kBadArrayHeader);
}

}  // namespace
}  // namespace gfx
