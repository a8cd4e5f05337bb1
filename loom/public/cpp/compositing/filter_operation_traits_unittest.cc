/*
 * Holds the filter operation traits to exact wire bytes in both directions. OpBytes describes an
 * operation as it lies on the wire, PutOp lays it out by hand, and the tests compare that payload
 * with what the traits write, then read it back. Refusals come in two stages: validation checks
 * the form of the message (enum values, array sizes, required pointers), and reading then applies
 * the rules on values. Payloads are compared byte for byte, so PutOp has to allocate in the
 * traits' writing order.
 */
#include "loom/public/cpp/compositing/filter_operation_traits.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/filter_operations.weft.h"
#include "platform/cc/paint/paint_filters.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using cc::FilterOperation;
using weft::internal::ValidationError;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// The defaults give a type 0 operation with a zero offset, an image filter without data, no matrix
// and an empty shape, so a test case names just what differs. Cases use designated initialisers,
// which C++20 requires in declaration order; moving a field here means reordering them too.
struct OpBytes {
  uint32_t type = 0;
  float amount = 0;
  float outer_threshold = 0;
  int32_t offset_x = 0, offset_y = 0;
  uint32_t color = 0;
  int paint_filter_bytes = -1;  // -1: no data
  // When set, the paint filter's data (paint_filter_bytes is then ignored).
  const std::vector<uint8_t>* paint_filter_data = nullptr;
  int matrix_count = -1;  // -1: no matrix
  int32_t zoom_inset = 0;
  // 3 is what the writer is expected to send for kinds other than blur; the blur case uses 1, for
  // kRepeat.
  uint32_t tile_mode = 3;
  // Each inner list must hold four numbers, x, y, width and height, since PutOp indexes all four.
  std::vector<std::vector<int32_t>> shape;
  bool null_offset = false;
  // Leaves out the whole filter struct, whereas a paint_filter_bytes of -1 keeps the struct and
  // leaves its data pointer null.
  bool null_image_filter = false;
};

// One FilterOperation and the objects it points to, in writing order.
size_t PutOp(WireWriter& w, const OpBytes& op) {
  // The 64 bytes are an 8-byte header and the fields, the last being the shape pointer at 56. The
  // offset, the image filter with its data, the matrix and the shape follow; changing that
  // sequence moves them and breaks the byte comparisons.
  const size_t at = w.Alloc(64);
  w.StructHeader(at, 64);
  w.U32(at + 8, op.type);
  w.F32(at + 12, op.amount);
  w.F32(at + 16, op.outer_threshold);
  w.U32(at + 20, op.color);
  // The cast keeps the bits of a negative inset: -1 goes out as 0xFFFFFFFF.
  w.U32(at + 48, static_cast<uint32_t>(op.zoom_inset));
  w.U32(at + 52, op.tile_mode);
  if (!op.null_offset) {
    const size_t point = w.Alloc(16);
    w.StructHeader(point, 16);
    w.U32(point + 8, static_cast<uint32_t>(op.offset_x));
    w.U32(point + 12, static_cast<uint32_t>(op.offset_y));
    w.Pointer(at + 24, point);
  }
  if (!op.null_image_filter) {
    const size_t filter = w.Alloc(16);
    w.StructHeader(filter, 16);
    w.Pointer(at + 32, filter);
    if (op.paint_filter_data) {
      const uint32_t count = static_cast<uint32_t>(op.paint_filter_data->size());
      const size_t data = w.Alloc(8 + count);
      w.ArrayHeader(data, 8 + count, count);
      for (uint32_t i = 0; i < count; ++i) w.U8(data + 8 + i, (*op.paint_filter_data)[i]);
      w.Pointer(filter + 8, data);
    } else if (op.paint_filter_bytes >= 0) {
      const size_t data = w.Alloc(8 + op.paint_filter_bytes);
      w.ArrayHeader(data, 8 + op.paint_filter_bytes, op.paint_filter_bytes);
      w.Pointer(filter + 8, data);
    }
  }
  // A count of 20 gives 8 + 4 * 20 = 88 bytes. Counts of 19 and 21 give an array that agrees with
  // its own header but not with the 20 entries a matrix has, which is what the validation cases
  // need.
  if (op.matrix_count >= 0) {
    const size_t matrix = w.Alloc(8 + 4 * op.matrix_count);
    w.ArrayHeader(matrix, 8 + 4 * op.matrix_count, op.matrix_count);
    for (int i = 0; i < op.matrix_count; ++i) w.F32(matrix + 8 + 4 * i, static_cast<float>(i));
    w.Pointer(at + 40, matrix);
  }
  // The shape is written even when empty, as an 8-byte array with count 0. For two rects the array
  // takes 8 + 8 * 2 = 24 bytes of header and pointers, and two 24-byte rect structs follow it.
  const uint32_t count = static_cast<uint32_t>(op.shape.size());
  const size_t shape = w.Alloc(8 + 8 * count);
  w.ArrayHeader(shape, 8 + 8 * count, count);
  w.Pointer(at + 56, shape);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t rect = w.Alloc(24);
    w.StructHeader(rect, 24);
    for (int j = 0; j < 4; ++j) w.U32(rect + 8 + 4 * j, static_cast<uint32_t>(op.shape[i][j]));
    w.Pointer(shape + 8 + 8 * i, rect);
  }
  return at;
}

// The library's bytes for no filter: the count of the bytes after the first four, then the
// "no filter" kind. Every operation but a reference with a filter carries them.
const std::vector<uint8_t>& NoFilterBytes() {
  // Static because OpBytes keeps a bare pointer to these bytes, so they must outlive the cases
  // that use them.
  static const std::vector<uint8_t> bytes = {1, 0, 0, 0, 0};
  return bytes;
}

WireWriter OpOnly(const OpBytes& op) {
  WireWriter w;
  PutOp(w, op);
  return w;
}

// Holds 0 to 19, the same values PutOp writes for a matrix_count of 20, so the native and the
// hand-made matrix give equal bytes.
FilterOperation::Matrix CountingMatrix() {
  FilterOperation::Matrix matrix;
  for (int i = 0; i < 20; ++i) matrix[i] = static_cast<float>(i);
  return matrix;
}

TEST(FilterOperationTraitsTest, ListLayoutBothWays) {
  WireWriter w;
  // The list struct is a header and a pointer to the array; the array holds a pointer per
  // operation, here 8 + 8 = 16 bytes.
  w.Alloc(16);
  w.StructHeader(0, 16);
  const size_t array = w.Alloc(8 + 8);
  w.ArrayHeader(array, 16, 1);
  w.Pointer(8, array);
  w.Pointer(array + 8,
            PutOp(w, {.type = 0, .amount = 0.5f, .paint_filter_data = &NoFilterBytes()}));
  const cc::FilterOperations list({FilterOperation(FilterOperation::GRAYSCALE, 0.5f)});
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::FilterOperationsDataView>(list)), w.payload());
  weft::Message message = w.ToMessage(1, 0);
  cc::FilterOperations read;
  ASSERT_TRUE(ValidateAndRead<wire::FilterOperationsDataView>(message, &read));
  EXPECT_EQ(read, list);

  WireWriter empty;
  empty.Alloc(16);
  empty.StructHeader(0, 16);
  const size_t none = empty.Alloc(8);
  empty.ArrayHeader(none, 8, 0);
  empty.Pointer(8, none);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::FilterOperationsDataView>(cc::FilterOperations())),
            empty.payload());
  weft::Message empty_message = empty.ToMessage(1, 0);
  // Starts from a filled list, so that an empty result shows the read replaced the old operations
  // and did not add to them.
  read = list;
  ASSERT_TRUE(ValidateAndRead<wire::FilterOperationsDataView>(empty_message, &read));
  EXPECT_TRUE(read.IsEmpty());
}

TEST(FilterOperationTraitsTest, EachKindWritesItsOwnFieldsAndReadsBack) {
  FilterOperation color_matrix;
  color_matrix.set_type(FilterOperation::COLOR_MATRIX);
  // A colour matrix does not send its amount: the expected bytes hold 0, and the 7 set here is
  // gone after reading.
  color_matrix.set_amount(7);
  color_matrix.set_matrix(CountingMatrix());
  FilterOperation alpha_threshold(FilterOperation::ALPHA_THRESHOLD, 0.25f);
  alpha_threshold.set_outer_threshold(0.75f);
  alpha_threshold.set_shape({gfx::Rect(1, 2, 3, 4), gfx::Rect(5, 6, 7, 8)});
  FilterOperation stretch(FilterOperation::STRETCH, 2);
  stretch.set_outer_threshold(3);
  // A kind's unused fields are written as fixed values.
  FilterOperation sepia(FilterOperation::SEPIA, 0.5f);
  sepia.set_zoom_inset(9);
  sepia.set_outer_threshold(4);
  const std::vector<uint8_t>& no_filter = NoFilterBytes();
  struct Case {
    const char* what;
    FilterOperation op;
    OpBytes bytes;
  } cases[] = {
      {"sepia", sepia, {.type = 1, .amount = 0.5f}},
      {"blur",
       FilterOperation::CreateBlurFilter(4, FilterOperation::TileMode::kRepeat),
       {.type = 8, .amount = 4, .tile_mode = 1}},
      {"drop shadow",
       FilterOperation::CreateDropShadowFilter(gfx::Point(-2, 3), 5, 0xFF112233),
       {.type = 9, .amount = 5, .offset_x = -2, .offset_y = 3, .color = 0xFF112233}},
      {"color matrix", color_matrix, {.type = 10, .matrix_count = 20}},
      {"zoom", FilterOperation::CreateZoomFilter(2, 6), {.type = 11, .amount = 2, .zoom_inset = 6}},
      {"reference without filter",
       FilterOperation::CreateReferenceFilter(nullptr),
       {.type = 12, .paint_filter_data = &no_filter}},
      {"alpha threshold",
       alpha_threshold,
       {.type = 14,
        .amount = 0.25f,
        .outer_threshold = 0.75f,
        .shape = {{1, 2, 3, 4}, {5, 6, 7, 8}}}},
      {"stretch", stretch, {.type = 15, .amount = 2, .outer_threshold = 3}},
  };
  for (Case& c : cases) {
    // Every kind but a reference with a filter writes the library's bytes for no filter.
    if (!c.bytes.paint_filter_data) c.bytes.paint_filter_data = &no_filter;
    const WireWriter w = OpOnly(c.bytes);
    EXPECT_EQ(PayloadBytes(WriteStruct<wire::FilterOperationDataView>(c.op)), w.payload())
        << c.what;
    weft::Message message = w.ToMessage(1, 0);
    FilterOperation read;
    ASSERT_TRUE(ValidateAndRead<wire::FilterOperationDataView>(message, &read)) << c.what;
    // The sepia operation was given an inset of 9 and a threshold of 4 that do not cross, so it is
    // compared with a fresh sepia of 0.5; the colour matrix is compared with its amount put back
    // to 0.
    FilterOperation expected = c.op;
    if (c.op.type() == FilterOperation::SEPIA) {
      expected = FilterOperation(FilterOperation::SEPIA, 0.5f);
    } else if (c.op.type() == FilterOperation::COLOR_MATRIX) {
      expected.set_amount(0);
    }
    EXPECT_EQ(read, expected) << c.what;
  }
}

// These messages are well formed, so validation accepts them and a refusal can come from reading
// alone. For zoom, -1 is refused as amount or inset, while 0 and a NaN amount pass.
TEST(FilterOperationTraitsTest, ReadRefusals) {
  struct Case {
    const char* what;
    OpBytes bytes;
    bool accepted;
  } cases[] = {
      {"zoom amount -1", {.type = 11, .amount = -1}, false},
      {"zoom inset -1", {.type = 11, .zoom_inset = -1}, false},
      {"zoom 0, 0", {.type = 11}, true},
      {"zoom NaN amount", {.type = 11, .amount = __builtin_nanf("")}, true},
      {"shape width -1", {.type = 14, .shape = {{0, 0, -1, 4}}}, false},
      {"reference with 3 bytes", {.type = 12, .paint_filter_bytes = 3}, false},
      {"reference with bytes this build cannot read", {.type = 12, .paint_filter_bytes = 8}, false},
      {"reference with empty data", {.type = 12, .paint_filter_bytes = 0}, true},
  };
  for (const Case& c : cases) {
    weft::Message message = OpOnly(c.bytes).ToMessage(1, 0);
    EXPECT_EQ(ValidateStruct<wire::FilterOperationDataView>(message), ValidationError::kNone)
        << c.what;
    FilterOperation read;
    EXPECT_EQ(ValidateAndRead<wire::FilterOperationDataView>(message, &read), c.accepted) << c.what;
  }

  // A reference filter's own bytes round-trip to an equal filter; one byte over is refused.
  const FilterOperation reference =
      FilterOperation::CreateReferenceFilter(sk_make_sp<cc::OffsetPaintFilter>(3.f, -4.f, nullptr));
  weft::Message written = WriteStruct<wire::FilterOperationDataView>(reference);
  FilterOperation round_trip;
  ASSERT_TRUE(ValidateAndRead<wire::FilterOperationDataView>(written, &round_trip));
  ASSERT_TRUE(round_trip.image_filter());
  EXPECT_TRUE(round_trip.image_filter()->Equals(*reference.image_filter()));
  std::vector<uint8_t> with_extra =
      *weft::StructTraits<wire::PaintFilterDataView, PaintFilterRef>::data(
          reference.image_filter());
  with_extra.push_back(0);
  weft::Message extra = OpOnly({.type = 12, .paint_filter_data = &with_extra}).ToMessage(1, 0);
  EXPECT_FALSE(ValidateAndRead<wire::FilterOperationDataView>(extra, &round_trip));

  // A colour matrix without its matrix is accepted and reads as the matrix of a default operation.
  weft::Message null_matrix = OpOnly({.type = 10}).ToMessage(1, 0);
  FilterOperation read;
  ASSERT_TRUE(ValidateAndRead<wire::FilterOperationDataView>(null_matrix, &read));
  EXPECT_EQ(read.matrix(), FilterOperation().matrix());
}

// Malformed layouts that validation must catch. Expected positions count an operation's fields
// from 1 in the order the traits list them: drop_shadow_offset is 4 and image_filter 6. A position
// of 0 means the case does not check it.
TEST(FilterOperationTraitsTest, Validation) {
  struct Case {
    const char* what;
    OpBytes bytes;
    ValidationError error;
    int field_position;
  } cases[] = {
      {"type 16", {.type = 16}, ValidationError::kUnknownEnumValue, 0},
      {"blur tile mode 4", {.type = 8, .tile_mode = 4}, ValidationError::kUnknownEnumValue, 0},
      {"matrix of 19", {.type = 10, .matrix_count = 19}, ValidationError::kBadArrayHeader, 0},
      {"matrix of 21", {.type = 10, .matrix_count = 21}, ValidationError::kBadArrayHeader, 0},
      {"null offset", {.null_offset = true}, ValidationError::kMissingValue, 4},
      {"null image filter", {.null_image_filter = true}, ValidationError::kMissingValue, 6},
  };
  weft::test::ValidationErrorRecorder recorder;
  for (const Case& c : cases) {
    // One recorder serves the whole loop; without clearing, reports()[0] could belong to an
    // earlier case.
    recorder.Clear();
    weft::Message message = OpOnly(c.bytes).ToMessage(1, 0);
    EXPECT_EQ(ValidateStruct<wire::FilterOperationDataView>(message), c.error) << c.what;
    if (c.field_position > 0) {
      ASSERT_FALSE(recorder.reports().empty()) << c.what;
      EXPECT_EQ(recorder.reports()[0].field_position, c.field_position) << c.what;
    }
  }
}

}  // namespace
}  // namespace loom
