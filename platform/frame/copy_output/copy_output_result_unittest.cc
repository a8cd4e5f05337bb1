/*
 * Tests the result kinds through the shared interface: who releases a texture, how bitmap pixels
 * are copied or converted into caller memory, and how long a bitmap lock lasts. The conversion
 * tests run a table of small pictures through ReadI420Planes and ReadNV12Planes and compare each
 * sample with a value computed here in floating point. Buffers start out filled with a marker
 * byte, so writes into row padding or after a refusal show up. LockingResult counts locks for the
 * last test.
 */
#include "platform/frame/copy_output/copy_output_result.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"

namespace loom {
namespace {

// Holds a raw pointer to the counter, which must therefore outlive the result or list that owns
// the callback.
CopyOutputResult::ReleaseCallback CountRelease(int* releases) {
  return base::BindOnce([](int* releases, const gpu::SyncToken&, bool) { ++*releases; }, releases);
}

// A 32-bit premultiplied bitmap of `width` x `height` from R, G, B, A bytes.
SkBitmap BitmapFromRGBA(int width, int height, const std::vector<uint8_t>& rgba) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(width, height)) return bitmap;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Four bytes per pixel: in a picture 2 wide, pixel (0, 1) starts at (1 * 2 + 0) * 4 = 8. The
      // bytes are packed with alpha on top, so {1, 2, 3, 4} becomes 0x04010203. Nothing is
      // multiplied here; callers pass colours already premultiplied.
      const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      *bitmap.getAddr32(x, y) = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  }
  return bitmap;
}

CopyOutputResult::TextureResult SomeTexture() {
  return {gpu::Mailbox::GenerateForSharedImage(), gpu::SyncToken(), gfx::ColorSpace::CreateSRGB()};
}

TEST(CopyOutputResultTest, TextureIsReleasedOnceByItsOwner) {
  int releases = 0;
  {
    CopyOutputResult::ReleaseCallbacks callbacks;
    callbacks.push_back(CountRelease(&releases));
    CopyOutputTextureResult result(CopyOutputResult::Format::RGBA, gfx::Rect(0, 0, 4, 4),
                                   SomeTexture(), std::move(callbacks));
    ASSERT_NE(result.GetTextureResult(), nullptr);
    EXPECT_EQ(result.destination(), CopyOutputResult::Destination::kNativeTextures);
  }
  // Nobody took ownership, so the result's destructor ran the callback.
  EXPECT_EQ(releases, 1);

  CopyOutputResult::ReleaseCallbacks taken;
  {
    CopyOutputResult::ReleaseCallbacks callbacks;
    callbacks.push_back(CountRelease(&releases));
    CopyOutputTextureResult result(CopyOutputResult::Format::RGBA, gfx::Rect(0, 0, 4, 4),
                                   SomeTexture(), std::move(callbacks));
    taken = result.TakeTextureOwnership();
    // The first call emptied the list, so a second caller gets nothing to run and the texture
    // cannot be released twice.
    EXPECT_TRUE(result.TakeTextureOwnership().empty());
  }
  // Still 1: after the handover, destroying the result releases nothing, and the count moves only
  // when the taken callback is run.
  EXPECT_EQ(releases, 1);
  ASSERT_EQ(taken.size(), 1u);
  std::move(taken[0]).Run(gpu::SyncToken(), false);
  EXPECT_EQ(releases, 2);
}

TEST(CopyOutputResultTest, ReadsRGBAIntoCallerRowsAtAStride) {
  // No colour byte exceeds its pixel's alpha, as premultiplied pixels require.
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  CopyOutputSkBitmapResult result(gfx::Rect(5, 5, 2, 2), BitmapFromRGBA(2, 2, pixels),
                                  gfx::ColorSpace::CreateSRGB());
  // A row holds 2 * 4 = 8 bytes, so a stride of 10 leaves two bytes after each row that must
  // remain 0.
  std::vector<uint8_t> out(2 * 10, 0);
  ASSERT_TRUE(result.ReadRGBAPlane(out.data(), 10));
  const std::vector<uint8_t> expected = {1, 2,  3,  4,  5,  6,  7,  8,  0, 0,
                                         9, 10, 11, 12, 13, 14, 15, 16, 0, 0};
  EXPECT_EQ(out, expected);
  // A stride of 7 is shorter than the 8-byte row, and its sign makes no difference.
  EXPECT_FALSE(result.ReadRGBAPlane(out.data(), 7));
  EXPECT_FALSE(result.ReadRGBAPlane(out.data() + 10, -7));

  std::vector<uint8_t> flipped(2 * 10, 0);
  // With a negative stride the pointer names the first row and later rows go to lower addresses:
  // row 0 lands at byte 10 and row 1 at byte 0, which turns the picture upside down.
  ASSERT_TRUE(result.ReadRGBAPlane(flipped.data() + 10, -10));
  const std::vector<uint8_t> expected_flipped = {9, 10, 11, 12, 13, 14, 15, 16, 0, 0,
                                                 1, 2,  3,  4,  5,  6,  7,  8,  0, 0};
  EXPECT_EQ(flipped, expected_flipped);
}

struct Rgb {
  uint8_t r, g, b;
};

// BT.709 limited range, from the standard's coefficients: the colour space of the frames copies
// are read into.
uint8_t ExpectedY(Rgb c) {
  // 16 is the black level and the extra 0.5 makes the truncating cast round. The weights add up to
  // 219, so white gives 235.5 and is stored as 235.
  return static_cast<uint8_t>(16.5 + (46.559 * c.r + 156.629 * c.g + 15.812 * c.b) / 255.0);
}
uint8_t ExpectedU(Rgb c) {
  // The weights cancel out for greys, which give the neutral 128. Pure blue reaches 128.5 + 112 =
  // 240.5, stored as 240, so the cast stays in range.
  return static_cast<uint8_t>(128.5 + (-25.664 * c.r - 86.336 * c.g + 112.0 * c.b) / 255.0);
}
uint8_t ExpectedV(Rgb c) {
  return static_cast<uint8_t>(128.5 + (112.0 * c.r - 101.730 * c.g - 10.270 * c.b) / 255.0);
}

constexpr uint8_t kPadding = 0xEE;
constexpr int kPad = 3;

// A picture whose 2x2 blocks are each of one colour: `color_at(x, y)` for pixel (x, y).
struct YuvCase {
  const char* name;
  int width;
  int height;
  Rgb (*color_at)(int x, int y);
};

Rgb Orange(int, int) { return {255, 128, 0}; }
Rgb RedAndBlueQuadrants(int x, int y) {
  const Rgb red = {200, 30, 40};
  const Rgb blue = {20, 60, 220};
  // The comparison is true in the top left and bottom right quadrants, which are red; the other
  // two are blue.
  return (x < 2) == (y < 2) ? red : blue;
}
// Odd sizes: the last column and row form blocks of their own.
Rgb GreenWithGreyEdges(int x, int y) {
  // At 3x3 the chroma planes are 2x2. The green block is whole, while the grey ones are cut to one
  // column, one row or a single pixel.
  return x < 2 && y < 2 ? Rgb{10, 180, 40} : Rgb{128, 128, 128};
}

// Wide enough for the converter's sixteen-column blocks, with a tail and a last odd row: every
// block a colour of its own.
Rgb BlockByBlock(int x, int y) {
  const int bx = x / 2;
  const int by = y / 2;
  // The casts wrap modulo 256, which is intended to spread the colours: at bx = 18, by = 0, red is
  // 666 and is stored as 154, and blue is 255 - 414 = -159, stored as 97.
  return {static_cast<uint8_t>(bx * 37 + by * 11), static_cast<uint8_t>(bx * 91 + by * 53 + 7),
          static_cast<uint8_t>(255 - bx * 23 - by * 5)};
}

const YuvCase kYuvCases[] = {
    {"solid", 4, 2, &Orange},
    {"two colours", 4, 4, &RedAndBlueQuadrants},
    {"odd size", 3, 3, &GreenWithGreyEdges},
    {"wide, block by block", 37, 5, &BlockByBlock},
};

std::unique_ptr<CopyOutputSkBitmapResult> MakeBitmap(const YuvCase& c) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const Rgb color = c.color_at(x, y);
      // Opaque alpha makes the premultiplied and plain colours the same, so the expected values
      // can be computed straight from `color_at`.
      pixels.insert(pixels.end(), {color.r, color.g, color.b, 255});
    }
  }
  // The rect starts at (1, 1) to show that its position does not shift where samples are written;
  // output begins at the start of each plane.
  return std::make_unique<CopyOutputSkBitmapResult>(gfx::Rect(1, 1, c.width, c.height),
                                                    BitmapFromRGBA(c.width, c.height, pixels),
                                                    gfx::ColorSpace::CreateSRGB());
}

// Checks a plane of `width` x `height` samples, `step` bytes apart from byte `first` of each
// row, against `expected`, and that the padding after each row is untouched.
void ExpectPlane(const std::vector<uint8_t>& plane, int stride, int width, int height, int step,
                 const std::function<uint8_t(int x, int y)>& expected, int first = 0) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A difference of up to 2 is allowed, since the converter need not round as the
      // floating-point formulas do.
      EXPECT_NEAR(plane[y * stride + first + x * step], expected(x, y), 2)
          << "at " << x << "," << y;
    }
    // Padding starts after the last sample group. For NV12 chroma of width 2 and step 2 that is
    // byte 4, whichever of U or V is being checked.
    for (int x = width * step; x < stride; ++x)
      EXPECT_EQ(plane[y * stride + x], kPadding) << "padding at " << x << "," << y;
  }
}

TEST(CopyOutputResultTest, BitmapConvertsToI420AtPaddedStrides) {
  for (const YuvCase& c : kYuvCases) {
    SCOPED_TRACE(c.name);
    const auto result = MakeBitmap(c);
    // Chroma sizes round up so that an odd last column or row keeps its sample: 37 columns give 19
    // and 5 rows give 3.
    const int chroma_width = (c.width + 1) / 2;
    const int chroma_height = (c.height + 1) / 2;
    const int y_stride = c.width + kPad;
    const int u_stride = chroma_width + kPad;
    // One more than the U stride, so using one plane's stride for the other would misplace rows.
    const int v_stride = chroma_width + kPad + 1;
    std::vector<uint8_t> y(y_stride * c.height, kPadding);
    std::vector<uint8_t> u(u_stride * chroma_height, kPadding);
    std::vector<uint8_t> v(v_stride * chroma_height, kPadding);

    ASSERT_TRUE(result->ReadI420Planes(y.data(), y_stride, u.data(), u_stride, v.data(), v_stride));
    ExpectPlane(y, y_stride, c.width, c.height, 1,
                [&](int x, int row) { return ExpectedY(c.color_at(x, row)); });
    // Each block has a single colour, so its top left pixel (2x, 2row) stands for the block's
    // average. That pixel is inside the picture at odd sizes too: in a width of 3, sample 1 reads
    // column 2.
    ExpectPlane(u, u_stride, chroma_width, chroma_height, 1,
                [&](int x, int row) { return ExpectedU(c.color_at(x * 2, row * 2)); });
    ExpectPlane(v, v_stride, chroma_width, chroma_height, 1,
                [&](int x, int row) { return ExpectedV(c.color_at(x * 2, row * 2)); });
  }
}

TEST(CopyOutputResultTest, BitmapConvertsToNV12AtPaddedStrides) {
  for (const YuvCase& c : kYuvCases) {
    SCOPED_TRACE(c.name);
    const auto result = MakeBitmap(c);
    const int chroma_width = (c.width + 1) / 2;
    const int chroma_height = (c.height + 1) / 2;
    const int y_stride = c.width + kPad;
    // U and V share a row as byte pairs, so a width of 3 needs 2 * 2 = 4 bytes plus the padding.
    const int uv_stride = chroma_width * 2 + kPad;
    std::vector<uint8_t> y(y_stride * c.height, kPadding);
    std::vector<uint8_t> uv(uv_stride * chroma_height, kPadding);

    ASSERT_TRUE(result->ReadNV12Planes(y.data(), y_stride, uv.data(), uv_stride));
    ExpectPlane(y, y_stride, c.width, c.height, 1,
                [&](int x, int row) { return ExpectedY(c.color_at(x, row)); });
    ExpectPlane(uv, uv_stride, chroma_width, chroma_height, 2,
                [&](int x, int row) { return ExpectedU(c.color_at(x * 2, row * 2)); });
    // Second pass over the same plane: U sits at even bytes and V at odd ones, hence the start at
    // byte 1.
    ExpectPlane(
        uv, uv_stride, chroma_width, chroma_height, 2,
        [&](int x, int row) { return ExpectedV(c.color_at(x * 2, row * 2)); }, /*first=*/1);
  }
}

TEST(CopyOutputResultTest, YuvReadsRefuseShortStridesAndEmptyResults) {
  // The 3x3 picture needs at least 3 bytes per Y row, 2 per U or V row and 4 per interleaved UV
  // row. Each call below breaks one or more of these minimums or passes a negative stride.
  const auto result = MakeBitmap(kYuvCases[2]);
  std::vector<uint8_t> out(64, kPadding);
  EXPECT_FALSE(result->ReadI420Planes(out.data(), 2, out.data(), 2, out.data(), 2));
  EXPECT_FALSE(result->ReadI420Planes(out.data(), 3, out.data(), 1, out.data(), 2));
  // Long enough in magnitude, yet refused: the YUV reads do not take the negative strides that
  // ReadRGBAPlane accepts.
  EXPECT_FALSE(result->ReadI420Planes(out.data(), 3, out.data(), 2, out.data(), -2));
  EXPECT_FALSE(result->ReadNV12Planes(out.data(), 3, out.data(), 3));
  EXPECT_FALSE(result->ReadNV12Planes(out.data(), -3, out.data(), 4));
  // Refusal has to come before the first write, even when only the last stride is bad. That is
  // also why one buffer can stand in for all the planes.
  EXPECT_EQ(out, std::vector<uint8_t>(64, kPadding));

  CopyOutputSkBitmapResult empty(gfx::Rect(), SkBitmap(), gfx::ColorSpace::CreateSRGB());
  EXPECT_FALSE(empty.ReadI420Planes(out.data(), 4, out.data(), 4, out.data(), 4));
  EXPECT_FALSE(empty.ReadNV12Planes(out.data(), 4, out.data(), 4));

  // The strides would suit a 4x4 picture, so the refusal comes from the result kind: its pixels
  // are in a texture, not in memory.
  CopyOutputTextureResult texture(CopyOutputResult::Format::RGBA, gfx::Rect(0, 0, 4, 4),
                                  SomeTexture(), {});
  EXPECT_FALSE(texture.ReadI420Planes(out.data(), 4, out.data(), 4, out.data(), 4));
  EXPECT_FALSE(texture.ReadNV12Planes(out.data(), 4, out.data(), 4));
}

TEST(CopyOutputResultTest, EmptyResultHasNothingToRead) {
  CopyOutputResult result(CopyOutputResult::Format::RGBA,
                          CopyOutputResult::Destination::kSystemMemory, gfx::Rect(), false);
  uint8_t byte = 0;
  EXPECT_TRUE(result.IsEmpty());
  // The buffer is a single byte, so the base must return false without writing.
  EXPECT_FALSE(result.ReadRGBAPlane(&byte, 4));
  EXPECT_TRUE(result.TakeTextureOwnership().empty());
}


TEST(CopyOutputResultTest, MismatchedBitmapsAreNotRead) {
  std::vector<uint8_t> out(64);
  // The rect claims 4x4 but the bitmap holds 2x2. The strides fit the rect, so the reads have to
  // notice the mismatch themselves; trusting the rect would run past the 16 bytes of pixels.
  CopyOutputSkBitmapResult small(gfx::Rect(0, 0, 4, 4), BitmapFromRGBA(2, 2, std::vector<uint8_t>(16)),
                                 gfx::ColorSpace::CreateSRGB());
  EXPECT_FALSE(small.ReadRGBAPlane(out.data(), 16));
  EXPECT_FALSE(small.ReadI420Planes(out.data(), 4, out.data(), 2, out.data(), 2));
}

// A result whose pixels can be taken away, as read-back results' can.
class LockingResult : public CopyOutputResult {
 public:
  LockingResult() : CopyOutputResult(Format::RGBA, Destination::kSystemMemory, gfx::Rect(2, 2), true) {
    // The pixels are left unset, as the test compares only their address.
    EXPECT_TRUE(cached_bitmap()->tryAllocN32Pixels(2, 2));
  }
  bool LockSkBitmap() const override {
    // A refused lock leaves the count alone, so an unlock without a lock would take it to -1 and
    // fail the final check.
    if (gone) return false;
    ++locks;
    return true;
  }
  void UnlockSkBitmap() const override { --locks; }

  bool gone = false;
  // Mutable because locking is a const operation on a result.
  mutable int locks = 0;
};

TEST(CopyOutputResultTest, ScopedBitmapsHoldTheLock) {
  LockingResult result;
  {
    CopyOutputResult::ScopedSkBitmap scoped = result.ScopedAccessSkBitmap();
    EXPECT_EQ(result.locks, 1);
    EXPECT_EQ(scoped.bitmap().getPixels(), result.AsSkBitmap().getPixels());
  }
  EXPECT_EQ(result.locks, 0);
  // The temporary passes its lock to the returned bitmap, so its destruction at the end of this
  // statement does not unlock.
  SkBitmap out = result.ScopedAccessSkBitmap().GetOutScopedBitmap();
  EXPECT_EQ(result.locks, 1);
  SkBitmap copy = out;
  // `copy` shares the pixels, so the lock stays until the last bitmap using them lets go.
  out.reset();
  EXPECT_EQ(result.locks, 1);
  copy.reset();
  EXPECT_EQ(result.locks, 0);
  result.gone = true;
  // With the lock refused, the accessor hands out a null bitmap even though the result still has
  // its cached one.
  EXPECT_TRUE(result.ScopedAccessSkBitmap().bitmap().isNull());
  EXPECT_EQ(result.locks, 0);
}

}  // namespace
}  // namespace loom
