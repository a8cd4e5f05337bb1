/*
 * Checks the filter byte format from both ends: what the writer produces must read back equal, and
 * damaged strings must be refused without leaving a filter behind. Write and Read wrap the two
 * classes with the checks that hold for each call, EveryKind supplies one tree that uses each kind
 * of filter, and Put and Blur assemble strings by hand for values that should be refused. The
 * handmade strings start with four zero bytes because the reader skips that count.
 */
#include "platform/cc/paint/paint_op_reader.h"

#include <cstring>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cc/paint/paint_filters.h"
#include "platform/cc/paint/paint_op_writer.h"

namespace cc {
namespace {

std::vector<uint8_t> Write(const PaintFilter* filter) {
  // The buffer is sized exactly, so the size check below also proves that GetFilterSize gives the
  // precise length and not just an upper bound.
  std::vector<uint8_t> bytes(PaintFilter::GetFilterSize(filter) + 4);
  PaintOpWriter writer(bytes.data(), bytes.size(), PaintOp::SerializeOptions(), true);
  writer.Write(filter, SkM44());
  EXPECT_TRUE(writer.valid());
  EXPECT_EQ(writer.size(), bytes.size());
  return bytes;
}

// Reads one filter as the wire reader does: false, and no filter, when the reader refuses the
// bytes or leaves some unread.
bool Read(const std::vector<uint8_t>& bytes, sk_sp<PaintFilter>* filter) {
  std::vector<uint8_t> scratch;
  PaintOp::DeserializeOptions options(nullptr, nullptr, nullptr, &scratch, false, nullptr);
  PaintOpReader reader(bytes.data(), bytes.size(), options, true);
  reader.Read(filter);
  // A refusing reader must itself have nulled the output. This is checked before the reset below
  // could hide a leftover filter.
  if (!reader.valid()) {
    EXPECT_FALSE(*filter);
  }
  // The reader stays valid when bytes remain after the filter, so unread bytes are turned into a
  // failure here.
  bool ok = reader.valid() && reader.remaining_bytes() == 0;
  if (!ok) filter->reset();
  return ok;
}

// Builds one chain from the inside out, the blur being innermost. Blur and alpha threshold carry a
// crop and the others do not, so both values of the crop flag are written.
sk_sp<PaintFilter> EveryKind() {
  const SkRect crop = SkRect::MakeLTRB(1, 2, 30, 40);
  ColorFilterPaintFilter::Matrix matrix{};
  // Most sevenths have no exact float form, so equality after the round trip shows that the bits
  // were kept and not a rounded text form.
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = float(i) / 7;
  sk_sp<PaintFilter> f = sk_make_sp<BlurPaintFilter>(2.5f, 1.f, SkTileMode::kMirror, nullptr, &crop);
  f = sk_make_sp<ColorFilterPaintFilter>(matrix, std::move(f));
  f = sk_make_sp<DropShadowPaintFilter>(3.f, -4.f, 1.f, 2.f, SkColorSetARGB(10, 20, 30, 40), std::move(f));
  f = sk_make_sp<MagnifierPaintFilter>(SkRect::MakeWH(50, 60), 2.f, 5.f, std::move(f));
  f = sk_make_sp<AlphaThresholdPaintFilter>(std::vector<SkRect>{SkRect::MakeWH(3, 4), SkRect::MakeXYWH(5, 6, 7, 8)},
                                            0.25f, 0.75f, std::move(f), &crop);
  // The offset is the outer filter and the whole chain the inner one, so swapping the two on
  // either side would make the comparison fail.
  return sk_make_sp<ComposePaintFilter>(sk_make_sp<OffsetPaintFilter>(1.f, 2.f, nullptr), std::move(f));
}

TEST(PaintOpReaderTest, EveryKindReadsBackEqual) {
  sk_sp<PaintFilter> filter = EveryKind();
  std::vector<uint8_t> bytes = Write(filter.get());
  uint32_t leading = 0;
  std::memcpy(&leading, bytes.data(), 4);
  // The count excludes its own four bytes.
  EXPECT_EQ(leading, bytes.size() - 4);
  sk_sp<PaintFilter> read;
  ASSERT_TRUE(Read(bytes, &read));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->Equals(*filter));
  // Equal parameters are not enough; the filter read back must also yield a Skia filter to draw
  // with.
  EXPECT_TRUE(read->cached_sk_filter());

  // No filter is one byte after the leading four, and reads back as none.
  std::vector<uint8_t> none = Write(nullptr);
  EXPECT_EQ(none.size(), 5u);
  // Starts with a filter so that the null afterwards must come from Read.
  sk_sp<PaintFilter> previous = filter;
  EXPECT_TRUE(Read(none, &previous));
  EXPECT_FALSE(previous);
}

TEST(PaintOpReaderTest, WriterRefusesTooSmallBuffers) {
  sk_sp<PaintFilter> filter = EveryKind();
  // One byte less than needed: everything fits but the last byte, the "no input" mark of the
  // innermost blur. The writer must then report size 0 and not the part that fitted.
  std::vector<uint8_t> bytes(PaintFilter::GetFilterSize(filter.get()) + 3);
  PaintOpWriter writer(bytes.data(), bytes.size(), PaintOp::SerializeOptions());
  writer.Write(filter.get(), SkM44());
  EXPECT_FALSE(writer.valid());
  EXPECT_EQ(writer.size(), 0u);
  // Two bytes cannot hold the leading count, so the writer is invalid straight from its
  // constructor.
  PaintOpWriter tiny(bytes.data(), 2, PaintOp::SerializeOptions());
  EXPECT_FALSE(tiny.valid());
}

// Appends the raw bytes of the value in host order, as the writer's WriteValue does.
template <class T>
void Put(std::vector<uint8_t>* bytes, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  bytes->insert(bytes->end(), p, p + sizeof(T));
}

// A blur with the given fields, after the 4 leading bytes.
std::vector<uint8_t> Blur(float sx, float sy, uint8_t tile, uint8_t input_type = 0) {
  // The string is 16 bytes: 4 leading, kind at 4, crop flag at 5, the sigmas at 6 and 10, tile
  // mode at 14 and input kind at 15.
  std::vector<uint8_t> b(4, 0);
  b.push_back(uint8_t(PaintFilter::Type::kBlur));
  b.push_back(0);
  Put(&b, sx);
  Put(&b, sy);
  b.push_back(tile);
  b.push_back(input_type);
  return b;
}

TEST(PaintOpReaderTest, RefusesShortLongAndMalformedBytes) {
  const float kNan = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  std::vector<uint8_t> huge_region(4, 0);
  huge_region.push_back(uint8_t(PaintFilter::Type::kAlphaThreshold));
  huge_region.push_back(0);
  // No rectangle follows, so the reader has to refuse the count itself before allocating for it.
  Put(&huge_region, uint32_t{0xFFFFFFFF});
  std::vector<uint8_t> deep(4, 0);
  // Each level is well formed and the string ends properly, so only the depth limit can refuse it.
  for (int i = 0; i < 1000; ++i) {
    deep.push_back(uint8_t(PaintFilter::Type::kOffset));
    deep.push_back(0);
    Put(&deep, 1.f);
    Put(&deep, 1.f);
  }
  deep.push_back(0);
  std::vector<uint8_t> short_blur = Blur(1, 1, 0);
  // Drops the input kind, leaving the blur's own fields complete.
  short_blur.pop_back();
  std::vector<uint8_t> long_blur = Blur(1, 1, 0);
  long_blur.push_back(0);
  std::vector<uint8_t> crop_flag = Blur(1, 1, 0);
  // Index 5 is the crop flag, for which only 0 and 1 are accepted.
  crop_flag[5] = 2;
  std::vector<uint8_t> bad_compose_crop = {0, 0, 0, 0, uint8_t(PaintFilter::Type::kCompose), 1};
  std::vector<uint8_t> magnifier(4, 0);
  magnifier.push_back(uint8_t(PaintFilter::Type::kMagnifier));
  magnifier.push_back(0);
  for (float v : {0.f, 0.f, 10.f, 10.f, 0.f, 1.f}) Put(&magnifier, v);  // zoom 0
  magnifier.push_back(0);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {0, 0, 0}},
      {"leading bytes only", {0, 0, 0, 0}},
      {"unknown kind", {0, 0, 0, 0, 200, 0}},
      {"byte left over", long_blur},
      {"truncated input", short_blur},
      {"nan sigma", Blur(kNan, 1, 0)},
      {"infinite sigma", Blur(1, kInf, 0)},
      {"negative sigma", Blur(-1, 1, 0)},
      {"tile mode 4", Blur(1, 1, 4)},
      {"crop flag 2", crop_flag},
      {"crop on compose", bad_compose_crop},
      {"region larger than the bytes", huge_region},
      {"nesting too deep", deep},
      {"zoom 0", magnifier},
  };
  for (const Case& test : cases) {
    // Starts non-null, so each case also proves that a refusal clears the caller's pointer.
    sk_sp<PaintFilter> filter = sk_make_sp<OffsetPaintFilter>(1.f, 1.f, nullptr);
    EXPECT_FALSE(Read(test.bytes, &filter)) << test.name;
    EXPECT_FALSE(filter) << test.name;
  }

  // Every strict prefix of a valid string is refused.
  std::vector<uint8_t> valid = Write(EveryKind().get());
  // Lengths 0 to 3 fail in the reader's constructor, and longer ones when some field runs out of
  // bytes.
  for (size_t n = 0; n < valid.size(); ++n) {
    sk_sp<PaintFilter> filter;
    EXPECT_FALSE(Read({valid.begin(), valid.begin() + long(n)}, &filter)) << n;
  }
}

}  // namespace
}  // namespace cc
