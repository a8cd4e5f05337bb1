/*
 * Checks the wire form of SkImageInfo against bytes laid out by hand. A test describes a message
 * in InfoBytes, ImageInfoBytes() lays it out, and the result is either compared with what the
 * traits wrote or put through validation and Read(). Since the expected bytes do not come from the
 * traits, a mistake shared by writer and reader cannot cancel itself out.
 */
#include "platform/skia/wire/image_info_traits.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/wire/image_info.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace {

using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// The defaults describe the 3 by 2 premultiplied image of the first test, so a case names just the
// fields it changes. An array left unset becomes a null pointer.
struct InfoBytes {
  uint32_t color_type = 6;
  uint32_t alpha_type = 2;
  uint32_t width = 3;
  uint32_t height = 2;
  std::optional<std::vector<float>> transfer;
  std::optional<std::vector<float>> matrix;
};

// Appends a float array and returns its offset for the caller to point at. The 8-byte header holds
// the total size in bytes and then the element count: seven floats give 8 + 4 * 7 = 36 and 7.
size_t PutFloats(WireWriter& w, const std::vector<float>& values) {
  const size_t at = w.Alloc(8 + 4 * values.size());
  w.ArrayHeader(at, static_cast<uint32_t>(8 + 4 * values.size()),
                static_cast<uint32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) w.F32(at + 8 + 4 * i, values[i]);
  return at;
}

// ImageInfo: {40, 0}; colour type at 8, alpha type at 12, width at 16, height at 20, pointers
// to float[7] at 24 and float[9] at 32.
WireWriter ImageInfoBytes(const InfoBytes& b) {
  WireWriter w;
  w.Alloc(40);
  w.StructHeader(0, 40);
  w.U32(8, b.color_type);
  w.U32(12, b.alpha_type);
  w.U32(16, b.width);
  w.U32(20, b.height);
  // The transfer function has to be placed before the matrix, because the tests compare whole
  // payloads and the order of allocation decides where each array lands.
  if (b.transfer) w.Pointer(24, PutFloats(w, *b.transfer));
  if (b.matrix) w.Pointer(32, PutFloats(w, *b.matrix));
  return w;
}

std::vector<float> SRGBMatrix() {
  const skcms_Matrix3x3& m = SkColorSpace::MakeSRGB()->toXYZD50();
  return {&m.vals[0][0], &m.vals[0][0] + 9};
}

std::vector<float> SRGBTransfer() {
  const skcms_TransferFunction& fn = SkColorSpace::MakeSRGB()->transferFn();
  return {fn.g, fn.a, fn.b, fn.c, fn.d, fn.e, fn.f};
}

TEST(ImageInfoTraitsTest, SRGBInfoLayoutBothWays) {
  const SkImageInfo info = SkImageInfo::MakeN32Premul(3, 2, SkColorSpace::MakeSRGB());
  weft::Message written = WriteStruct<skia::wire::ImageInfoDataView>(info);
  const WireWriter expected =
      ImageInfoBytes({.transfer = SRGBTransfer(), .matrix = SRGBMatrix()});
  EXPECT_EQ(PayloadBytes(written), expected.payload());

  // Reads the handmade bytes, not the message written above, so the two directions are tested
  // independently.
  weft::Message received = expected.ToMessage(1, 0);
  SkImageInfo read;
  ASSERT_TRUE(ValidateAndRead<skia::wire::ImageInfoDataView>(received, &read));
  EXPECT_EQ(read, info);
  ASSERT_TRUE(read.colorSpace());
  EXPECT_TRUE(read.colorSpace()->isSRGB());
}

TEST(ImageInfoTraitsTest, InfoWithoutColorSpaceHasNullArrays) {
  const SkImageInfo info = SkImageInfo::Make(5, 1, kRGBA_8888_SkColorType, kOpaque_SkAlphaType);
  weft::Message written = WriteStruct<skia::wire::ImageInfoDataView>(info);
  const WireWriter expected = ImageInfoBytes({.color_type = 4, .alpha_type = 1, .width = 5,
                                              .height = 1});
  EXPECT_EQ(PayloadBytes(written), expected.payload());
  weft::Message received = expected.ToMessage(1, 0);
  SkImageInfo read;
  ASSERT_TRUE(ValidateAndRead<skia::wire::ImageInfoDataView>(received, &read));
  EXPECT_EQ(read, info);
}

TEST(ImageInfoTraitsTest, RefusedInfos) {
  std::vector<float> linear = SRGBTransfer();
  // Element 0 is the exponent g. The other six parameters stay those of sRGB, so this one float is
  // what makes the curve unacceptable.
  linear[0] = 1;
  // Each case starts from the valid defaults and spoils them in the way its name says. 0x80000000
  // is the smallest size that no longer fits, one more than INT32_MAX.
  const struct Case {
    const char* what;
    InfoBytes bytes;
  } cases[] = {
      {"colour type past the last", {.color_type = 21}},
      {"alpha type past the last", {.alpha_type = 4}},
      {"width beyond 31 bits", {.width = 0x80000000u}},
      {"height beyond 31 bits", {.height = 0x80000000u}},
      {"transfer function without matrix", {.transfer = SRGBTransfer()}},
      {"matrix without transfer function", {.matrix = SRGBMatrix()}},
      {"linear transfer function", {.transfer = linear, .matrix = SRGBMatrix()}},
      {"six transfer parameters",
       {.transfer = std::vector<float>(6, 1), .matrix = SRGBMatrix()}},
  };
  for (const Case& c : cases) {
    weft::Message received = ImageInfoBytes(c.bytes).ToMessage(1, 0);
    SkImageInfo read;
    // It does not matter here whether validation or Read() turns the message down, as long as one
    // of them does.
    EXPECT_FALSE(ValidateAndRead<skia::wire::ImageInfoDataView>(received, &read)) << c.what;
  }
}

}  // namespace
