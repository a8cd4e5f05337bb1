/*
 * Checks the BT.709 converter by comparing its planes, byte for byte, with those of a plain
 * integer model held here. Three tests feed packed RGB pictures to one helper, which lays them out
 * in the asked byte order and row direction, converts them on the asked path and compares samples
 * and padding with the model. The last test calls the converter directly, to tie its default entry
 * point to the best path. Since the yardstick is the model and not another path, an error shared
 * by the paths still shows.
 */
#include "platform/skia/raster/bt709_yuv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace skia_raster {
namespace {

// Each path is asked for whatever this CPU has: a path it lacks runs the best one it has.
constexpr Bt709Path kBt709Paths[] = {Bt709Path::kScalar, Bt709Path::kAvx2};

// Names the path that really runs, for failure traces: on a CPU without AVX2 the kAvx2 request
// falls back, and the trace has to say so or a scalar failure would be blamed on the vectors.
std::string Bt709PathName(Bt709Path path) {
  if (path == Bt709Path::kScalar) return "scalar";
  return BestBt709Path() == Bt709Path::kAvx2 ? "AVX2" : "AVX2 (absent, scalar run)";
}

// Limited-range BT.709 in 16-bit fixed point, written out plainly: luma per pixel, chroma from
// the sums of each 2x2 block cut to the image, rounded once, half away from zero.
struct Reference {
  // Packed planes without row padding: y is width by height, u and v are each half that size in
  // both directions, rounded up.
  std::vector<uint8_t> y, u, v;
};

// A right shift alone rounds towards minus infinity, so negative values are negated, rounded and
// negated back. With shift 16, 98304 (1.5) gives 2 and -98304 gives -((32768 + 98304) >> 16) = -2;
// adding half and shifting directly would give -1. The shift must be at least 1.
int RoundShift(int64_t value, int shift) {
  const int64_t half = int64_t{1} << (shift - 1);
  return static_cast<int>(value >= 0 ? (value + half) >> shift : -((half - value) >> shift));
}

Reference ReferencePlanes(const std::vector<uint8_t>& rgb, int width, int height) {
  const int cw = (width + 1) / 2;
  const int ch = (height + 1) / 2;
  Reference out{std::vector<uint8_t>(size_t(width) * height), std::vector<uint8_t>(size_t(cw) * ch),
                std::vector<uint8_t>(size_t(cw) * ch)};
  const auto at = [&](int x, int y, int c) { return int{rgb[(size_t(y) * width + x) * 3 + c]}; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The weights add up to 56284, so white gives 56284 * 255 = 14352420, which rounds to 219
      // and is stored as 235; black gives 16. The sum cannot be negative, so adding half before
      // the shift is enough here.
      const int64_t sum = 11966 * at(x, y, 0) + 40254 * at(x, y, 1) + 4064 * at(x, y, 2);
      out.y[size_t(y) * width + x] = static_cast<uint8_t>(16 + ((sum + 32768) >> 16));
    }
  }
  for (int by = 0; by < ch; ++by) {
    for (int bx = 0; bx < cw; ++bx) {
      int64_t r = 0, g = 0, b = 0;
      int count = 0;
      // The limits cut the block at the right and bottom edges, so an odd width or height leaves
      // blocks of two pixels, and both odd leave a corner block of one.
      for (int y = 2 * by; y < std::min(2 * by + 2, height); ++y) {
        for (int x = 2 * bx; x < std::min(2 * bx + 2, width); ++x, ++count) {
          r += at(x, y, 0);
          g += at(x, y, 1);
          b += at(x, y, 2);
        }
      }
      // Dividing by the pixel count is folded into the shift, so the value is rounded once: 4
      // pixels add 2 bits, 2 add 1 and a single pixel adds none. Averaging first and rounding
      // again could move a sample by one.
      const int shift = 16 + (count == 4 ? 2 : count == 2 ? 1 : 0);
      // The U weights add up to -1 and the V weights to 0, so any grey block lands on 128 in both
      // planes: even four white pixels give U only -1020 before the shift by 18, which rounds to
      // 0.
      out.u[size_t(by) * cw + bx] =
          static_cast<uint8_t>(128 + RoundShift(-6596 * r - 22189 * g + 28784 * b, shift));
      out.v[size_t(by) * cw + bx] =
          static_cast<uint8_t>(128 + RoundShift(28784 * r - 26145 * g - 2639 * b, shift));
    }
  }
  return out;
}

// Every byte value in each channel, in no pattern the vectors line up with.
std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The casts wrap modulo 256, which keeps the values varied across wide pictures: at x = 40,
      // y = 0 red is 280 and is stored as 24. Blue counts down and wraps from below in the same
      // way.
      rgb.push_back(static_cast<uint8_t>(x * 7 + y * 13 + (x * y) % 5));
      rgb.push_back(static_cast<uint8_t>(x * 29 + y * 3 + 85));
      rgb.push_back(static_cast<uint8_t>(255 - x * 11 - y * 17));
    }
  }
  return rgb;
}

// Fills the output planes before a conversion. It is 238, above the highest luma of 235, so a luma
// sample written past the end of a row cannot pass for untouched padding.
constexpr uint8_t kPadding = 0xEE;

// One way to place the same picture in memory and its chroma in planes; the expected samples are
// the same for each combination.
struct Layout {
  PixelOrder order;
  bool bottom_up;
  bool interleaved;
};

std::string LayoutName(const Layout& layout) {
  return std::string(layout.order == PixelOrder::kRGBA ? "RGBA" : "BGRA") +
         (layout.bottom_up ? ", bottom-up" : ", top-down") +
         (layout.interleaved ? ", NV12" : ", I420");
}

// `rgb` (`width` x `height`) in `layout`'s memory, with a row stride longer than its rows,
// converted on `path` into padded planes, which must hold the reference's samples and leave the
// padding alone.
void ExpectConversion(Bt709Path path, const Layout& layout, const std::vector<uint8_t>& rgb,
                      int width, int height) {
  const int stride = width * 4 + 12;
  std::vector<uint8_t> memory(size_t(stride) * height, 0x55);
  for (int y = 0; y < height; ++y) {
    // Bottom-up storage puts image row 0 in the last memory row. With height 3, rows 0, 1, 2 go to
    // 2, 1, 0, so the converter is given the address of memory row 2 and a negative step.
    const int row = layout.bottom_up ? height - 1 - y : y;
    for (int x = 0; x < width; ++x) {
      const uint8_t* c = &rgb[(size_t(y) * width + x) * 3];
      uint8_t* p = &memory[size_t(row) * stride + x * 4];
      const bool rgba = layout.order == PixelOrder::kRGBA;
      p[0] = rgba ? c[0] : c[2];
      p[1] = c[1];
      p[2] = rgba ? c[2] : c[0];
      // Alpha differs from pixel to pixel so that a path that lets it leak into a sum gives wrong
      // samples.
      p[3] = static_cast<uint8_t>(x * 31 + y);  // Ignored.
    }
  }
  const uint8_t* first = layout.bottom_up ? &memory[size_t(height - 1) * stride] : memory.data();
  const int step = layout.bottom_up ? -stride : stride;

  const int cw = (width + 1) / 2;
  const int ch = (height + 1) / 2;
  const int y_stride = width + 3;
  // The five spare bytes follow the used part of each row: at width 5 there are 3 chroma samples,
  // so an interleaved row uses 6 of 11 bytes and a separate one 3 of 8.
  const int c_stride = (layout.interleaved ? 2 * cw : cw) + 5;
  std::vector<uint8_t> y(size_t(y_stride) * height, kPadding);
  std::vector<uint8_t> u(size_t(c_stride) * ch, kPadding);
  std::vector<uint8_t> v(size_t(c_stride) * ch, kPadding);
  const ChromaPlanes chroma = layout.interleaved
                                  ? ChromaPlanes{u.data(), c_stride, u.data() + 1, c_stride, 2}
                                  : ChromaPlanes{u.data(), c_stride, v.data(), c_stride, 1};
  ConvertToBt709Yuv420On(path, first, step, width, height, y.data(), y_stride, chroma,
                         layout.order);

  const Reference want = ReferencePlanes(rgb, width, height);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < y_stride; ++x) {
      const uint8_t expected = x < width ? want.y[size_t(row) * width + x] : kPadding;
      // A failed ASSERT leaves only this helper, so the calling test goes on with its next case;
      // the caller's SCOPED_TRACE tells which case failed.
      ASSERT_EQ(y[size_t(row) * y_stride + x], expected) << "Y at " << x << "," << row;
    }
  }
  for (int row = 0; row < ch; ++row) {
    for (int x = 0; x < cw; ++x) {
      const uint8_t want_u = want.u[size_t(row) * cw + x];
      const uint8_t want_v = want.v[size_t(row) * cw + x];
      if (layout.interleaved) {
        ASSERT_EQ(u[size_t(row) * c_stride + 2 * x], want_u) << "U at " << x << "," << row;
        ASSERT_EQ(u[size_t(row) * c_stride + 2 * x + 1], want_v) << "V at " << x << "," << row;
      } else {
        ASSERT_EQ(u[size_t(row) * c_stride + x], want_u) << "U at " << x << "," << row;
        ASSERT_EQ(v[size_t(row) * c_stride + x], want_v) << "V at " << x << "," << row;
      }
    }
    const int used = layout.interleaved ? 2 * cw : cw;
    for (int x = used; x < c_stride; ++x) {
      ASSERT_EQ(u[size_t(row) * c_stride + x], kPadding) << "chroma padding at " << x;
      if (!layout.interleaved) {
        ASSERT_EQ(v[size_t(row) * c_stride + x], kPadding);
      }
    }
  }
  // With interleaved chroma the converter is never given this buffer, so it must still hold
  // nothing but padding.
  if (layout.interleaved) {
    EXPECT_EQ(v, std::vector<uint8_t>(v.size(), kPadding));
  }
}

TEST(Bt709YuvTest, EveryPathGivesTheReferenceInEitherByteOrderAndRowDirection) {
  // Below, at and past the 32 columns the vectors take, with odd tails and odd heights.
  const int sizes[][2] = {{1, 1},  {2, 2},  {3, 3},  {5, 2},  {31, 3}, {32, 2},
                          {33, 5}, {63, 4}, {64, 1}, {65, 7}, {97, 9}, {130, 6}};
  for (Bt709Path path : kBt709Paths) {
    for (PixelOrder order : {PixelOrder::kBGRA, PixelOrder::kRGBA}) {
      for (bool bottom_up : {false, true}) {
        for (bool interleaved : {false, true}) {
          const Layout layout{order, bottom_up, interleaved};
          for (const auto& size : sizes) {
            SCOPED_TRACE(Bt709PathName(path) + ", " + LayoutName(layout) + ", " +
                         std::to_string(size[0]) + "x" + std::to_string(size[1]));
            ExpectConversion(path, layout, Picture(size[0], size[1]), size[0], size[1]);
          }
        }
      }
    }
  }
}

// Random pixels, whose blocks meet the rounding's ties and extremes the picture above may miss,
// over rows as wide as a full-HD frame's.
TEST(Bt709YuvTest, EveryPathGivesTheReferenceForRandomPixels) {
  // The fixed seed makes the pixels the same on every run, so a failure can be repeated. Each
  // picture is made once and shared by the paths and layouts.
  std::mt19937 random(709);
  const int sizes[][2] = {{64, 4}, {97, 5}, {1920, 2}};
  for (const auto& size : sizes) {
    std::vector<uint8_t> rgb(size_t(size[0]) * size[1] * 3);
    for (uint8_t& byte : rgb) byte = static_cast<uint8_t>(random());
    for (Bt709Path path : kBt709Paths) {
      for (PixelOrder order : {PixelOrder::kBGRA, PixelOrder::kRGBA}) {
        for (bool interleaved : {false, true}) {
          const Layout layout{order, false, interleaved};
          SCOPED_TRACE(Bt709PathName(path) + ", " + LayoutName(layout) + ", " +
                       std::to_string(size[0]) + "x" + std::to_string(size[1]));
          ExpectConversion(path, layout, rgb, size[0], size[1]);
        }
      }
    }
  }
}

// Colours whose samples lie exactly halfway between two values, which the random pixels above
// are unlikely to meet: uniform blocks of them must round as the reference does, chroma away from
// zero on either side of it.
TEST(Bt709YuvTest, EveryPathRoundsTiesAsTheReference) {
  struct Tie {
    const char* sample;
    uint8_t r, g, b;
  };
  // Each colour puts the named sample on an exact half. U above zero: -6596 * 1 - 22189 * 108 +
  // 28784 * 244 = 4620288 = 70.5 * 65536, so U is 128 + 71 = 199. U below zero comes to -20.5,
  // giving 128 - 21 = 107. Changing a colour or a weight loses the tie.
  constexpr Tie kTies[] = {{"U above zero", 1, 108, 244},
                           {"U below zero", 0, 176, 89},
                           {"V above zero", 121, 0, 16},
                           {"V below zero", 0, 121, 105},
                           {"Y", 0, 32, 62}};
  constexpr int kWidth = 64, kHeight = 2;
  for (const Tie& tie : kTies) {
    std::vector<uint8_t> rgb;
    // Four equal pixels make the block sum four times as large and the shift two bits longer, so
    // the tie survives the averaging.
    for (int i = 0; i < kWidth * kHeight; ++i) rgb.insert(rgb.end(), {tie.r, tie.g, tie.b});
    for (Bt709Path path : kBt709Paths) {
      for (PixelOrder order : {PixelOrder::kBGRA, PixelOrder::kRGBA}) {
        for (bool interleaved : {false, true}) {
          const Layout layout{order, false, interleaved};
          SCOPED_TRACE(std::string(tie.sample) + " tie, " + Bt709PathName(path) + ", " +
                       LayoutName(layout));
          ExpectConversion(path, layout, rgb, kWidth, kHeight);
        }
      }
    }
  }
}

// Passes no byte order to the default entry point and expects the bytes of an explicit BGRA call
// on the best path. The 40 columns give the vectors one group of 32 and a tail of 8.
TEST(Bt709YuvTest, TheDefaultPathIsTheBestAndReadsBGRA) {
  const std::vector<uint8_t> rgb = Picture(40, 2);
  std::vector<uint8_t> bgra;
  for (size_t i = 0; i < rgb.size(); i += 3)
    bgra.insert(bgra.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 255});
  std::vector<uint8_t> y_default(80), u_default(20), v_default(20);
  std::vector<uint8_t> y_best(80), u_best(20), v_best(20);
  ConvertToBt709Yuv420(bgra.data(), 160, 40, 2, y_default.data(), 40,
                       {u_default.data(), 20, v_default.data(), 20, 1});
  ConvertToBt709Yuv420On(BestBt709Path(), bgra.data(), 160, 40, 2, y_best.data(), 40,
                         {u_best.data(), 20, v_best.data(), 20, 1}, PixelOrder::kBGRA);
  EXPECT_EQ(y_default, y_best);
  EXPECT_EQ(u_default, u_best);
  EXPECT_EQ(v_default, v_best);
  // Equal outputs alone would not show that the order is right, as both calls could swap red and
  // blue. Luma weighs them differently (11966 and 4064), so a swap shows against the reference.
  EXPECT_EQ(y_default, ReferencePlanes(rgb, 40, 2).y);
}

}  // namespace
}  // namespace skia_raster
