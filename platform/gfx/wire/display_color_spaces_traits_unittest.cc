/*
 * Checks the wire form of display colour spaces against messages laid out by hand. Bytes builds a
 * message from a Layout, and Value builds the object that the default Layout describes, so the two
 * have to change together. The tests compare written bytes, read a message back, try one broken
 * field at a time, and send the buffer formats through the enum conversion in both directions.
 */
#include "platform/gfx/wire/display_color_spaces_traits.h"

#include <cstdint>
#include <optional>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/gfx/wire/display_color_spaces.weft.h"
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
using DCS = wire::DisplayColorSpacesDataView;

// The layout of one test value: `count` colour spaces, all with the given primaries and transfer,
// matrix 1 and range 2, a custom matrix 1..9 and transfer parameters 10..16; `format_count`
// buffer formats RGBA_8888 (7) except the last, `last_format`; luminance levels 250 and 4.
struct Layout {
  // The defaults describe the valid message; a refusal case overrides a single field and leaves
  // the rest valid, so the failure can only come from that field.
  uint32_t count = 6;
  uint32_t format_count = 6;
  uint32_t primaries = 1;
  uint32_t transfer = 14;
  int32_t last_format = 12;
  bool null_color_space = false;
};

// DisplayColorSpaces {32}: pointer at 8 to an array of ColorSpace pointers, pointer at 16 to an
// array of int32 formats, floats at 24 and 28. ColorSpace {40}: ids at 8, 12, 16, 20; pointers
// at 24 (9 floats) and 32 (7 floats).
weft::Message Bytes(const Layout& layout) {
  // Blocks are allocated in the order the writer is expected to use: the outer struct, the pointer
  // array, each space followed by its matrix and parameters, then the formats. Changing the order
  // moves the blocks and breaks the byte comparison in the first test.
  WireWriter w;
  const size_t spaces = w.Alloc(32);
  w.StructHeader(spaces, 32);
  // An array is an 8-byte header and its elements: six pointers take 8 + 8 * 6 = 56 bytes, and the
  // pointer for space 2 sits at offset 8 + 8 * 2 = 24.
  const size_t array = w.Alloc(8 + 8 * layout.count);
  w.ArrayHeader(array, 8 + 8 * layout.count, layout.count);
  w.Pointer(spaces + 8, array);
  for (uint32_t i = 0; i < layout.count; ++i) {
    // Slot 1 gets neither a pointer nor a block, which the null colour space case expects
    // validation to report.
    if (layout.null_color_space && i == 1) continue;
    const size_t space = w.Alloc(40);
    w.StructHeader(space, 40);
    w.Pointer(array + 8 + 8 * i, space);
    w.U32(space + 8, layout.primaries);
    w.U32(space + 12, layout.transfer);
    w.U32(space + 16, 1);
    w.U32(space + 20, 2);
    // Nine floats make 36 bytes after the header; the seven transfer parameters below make 28.
    const size_t matrix = w.Alloc(8 + 36);
    w.ArrayHeader(matrix, 8 + 36, 9);
    for (int k = 0; k < 9; ++k) w.F32(matrix + 8 + 4 * k, static_cast<float>(k + 1));
    w.Pointer(space + 24, matrix);
    const size_t params = w.Alloc(8 + 28);
    w.ArrayHeader(params, 8 + 28, 7);
    for (int k = 0; k < 7; ++k) w.F32(params + 8 + 4 * k, static_cast<float>(k + 10));
    w.Pointer(space + 32, params);
  }
  const size_t formats = w.Alloc(8 + 4 * layout.format_count);
  w.ArrayHeader(formats, 8 + 4 * layout.format_count, layout.format_count);
  for (uint32_t i = 0; i < layout.format_count; ++i) {
    // Only the last element takes last_format, so with seven formats the odd one moves from index
    // 5 to index 6.
    const bool last = i + 1 == layout.format_count;
    w.U32(formats + 8 + 4 * i, static_cast<uint32_t>(last ? layout.last_format : 7));
  }
  w.Pointer(spaces + 16, formats);
  w.F32(spaces + 24, 250);
  w.F32(spaces + 28, 4);
  return w.ToMessage(1, 0);
}

// Builds in memory what Bytes writes for a default Layout: the same matrix, parameters, ids,
// formats and luminance levels.
DisplayColorSpaces Value() {
  ColorSpace::PrimaryMatrix matrix;
  for (int k = 0; k < 9; ++k) matrix[k] = static_cast<float>(k + 1);
  ColorSpace::TransferParams params;
  for (int k = 0; k < 7; ++k) params[k] = static_cast<float>(k + 10);
  // These enumerators have to match the numbers 1, 14, 1 and 2 that Bytes writes for the ids.
  const ColorSpace space(ColorSpace::PrimaryID::kBT709, ColorSpace::TransferID::kSRGB,
                         ColorSpace::MatrixID::kRGB, ColorSpace::RangeID::kFull, matrix, params);
  DisplayColorSpaces::ColorSpaces spaces;
  spaces.fill(space);
  DisplayColorSpaces::BufferFormats formats;
  formats.fill(BufferFormat::RGBA_8888);
  // Index 5 is the last of the six formats, where Bytes puts last_format, 12 by default.
  formats[5] = BufferFormat::RGBA_F16;
  return DisplayColorSpaces(spaces, formats, 250, 4);
}

// Writing and reading are checked separately against the handmade bytes, so a mistake made the
// same way in both directions would still show.
TEST(DisplayColorSpacesTraitsTest, WritesAndReadsSixSpacesSixFormatsAndTwoLevels) {
  EXPECT_EQ(PayloadBytes(WriteStruct<DCS>(Value())), PayloadBytes(Bytes({})));
  weft::Message message = Bytes({});
  DisplayColorSpaces read;
  ASSERT_TRUE(ValidateAndRead<DCS>(message, &read));
  EXPECT_EQ(read, Value());
}

// Covers both stages at which a message can be turned down. Wrong counts, unknown formats and a
// null element stop at validation; ids past their enum's range are valid numbers on the wire and
// fail only in the colour space reader.
TEST(DisplayColorSpacesTraitsTest, Refusals) {
  struct Case {
    const char* what;
    Layout layout;
    ValidationError error;  // kNone: validation passes and the read fails.
    std::string text;
  };
  const Case cases[] = {
      {"five colour spaces",
       {.count = 5},
       ValidationError::kBadArrayHeader,
       "fixed-size array has wrong number of elements"},
      {"seven formats",
       {.format_count = 7},
       ValidationError::kBadArrayHeader,
       "fixed-size array has wrong number of elements"},
      {"format 16", {.last_format = 16}, ValidationError::kUnknownEnumValue, ""},
      {"format -1", {.last_format = -1}, ValidationError::kUnknownEnumValue, ""},
      {"null colour space",
       {.null_color_space = true},
       ValidationError::kMissingValue,
       "null in array expecting valid pointers"},
      {"primaries 16", {.primaries = 16}, ValidationError::kNone, ""},
      {"transfer 25", {.transfer = 25}, ValidationError::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    weft::test::ValidationErrorRecorder recorder;
    weft::Message message = Bytes(c.layout);
    EXPECT_EQ(ValidateStruct<DCS>(message), c.error);
    // Cases with an empty text check the error code alone.
    if (!c.text.empty()) {
      ASSERT_FALSE(recorder.reports().empty());
      EXPECT_THAT(recorder.reports()[0].text, testing::HasSubstr(c.text));
    }
    DisplayColorSpaces read;
    EXPECT_FALSE(ValidateAndRead<DCS>(message, &read));
    // A refused read must leave the default-constructed value as it was, which holds because the
    // reader assigns its output last.
    EXPECT_EQ(read, DisplayColorSpaces());
  }
}

// Walks from 0 to LAST and expects the number to be unchanged both ways, so a format added to one
// enum but numbered differently in the other is noticed.
TEST(DisplayColorSpacesTraitsTest, EveryBufferFormatTravelsAsItself) {
  using Traits = weft::EnumTraits<wire::BufferFormat, BufferFormat>;
  for (int32_t value = 0; value <= static_cast<int32_t>(BufferFormat::LAST); ++value) {
    const auto format = static_cast<BufferFormat>(value);
    EXPECT_EQ(static_cast<int32_t>(Traits::ToWire(format)), value);
    BufferFormat read = BufferFormat::R_8;
    EXPECT_TRUE(Traits::FromWire(static_cast<wire::BufferFormat>(value), &read));
    EXPECT_EQ(read, format);
  }
}

}  // namespace
}  // namespace gfx
