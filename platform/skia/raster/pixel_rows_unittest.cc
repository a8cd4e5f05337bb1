#include "platform/skia/raster/pixel_rows.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace skia_raster {
namespace {

// Each path is asked for whatever this CPU has: a path it lacks runs the best one it has.
constexpr SrcOverPath kPaths[] = {SrcOverPath::kSse2, SrcOverPath::kAvx2, SrcOverPath::kAvx512};

std::string Describe(SrcOverPath path, int count, int offset) {
  const char* names[] = {"plain", "AVX2", "AVX-512"};
  return std::string(names[static_cast<int>(path)]) +
         (BestSrcOverPath() >= path ? "" : " (absent, best path run)") + ", " +
         std::to_string(count) + " pixels from pixel " + std::to_string(offset);
}

// Random bytes, so that a kernel moving the wrong byte, pixel or row shows.
std::vector<uint8_t> RandomBytes(size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(bytes);
  for (uint8_t& byte : out) byte = static_cast<uint8_t>(random());
  return out;
}

// What a swap of red and blue gives, byte by byte, for the `count` pixels from pixel `offset`.
std::vector<uint8_t> Swapped(std::vector<uint8_t> bytes, int offset, int count) {
  for (int i = offset; i < offset + count; ++i) std::swap(bytes[i * 4], bytes[i * 4 + 2]);
  return bytes;
}

// Row lengths that end a vector step exactly, one pixel short of it or past it, and odd ones,
// from every pixel of a 64-byte line: each path's tail and unaligned loads are covered, and
// bytes past the row must stay as they were.
constexpr int kMaxCount = 70;
constexpr int kPad = 20;

// `into` with the `count` pixels from pixel `offset` taken from `from`.
std::vector<uint8_t> WithRow(std::vector<uint8_t> into, const std::vector<uint8_t>& from,
                             int offset, int count) {
  for (int i = offset * 4; i < (offset + count) * 4; ++i) into[i] = from[i];
  return into;
}

TEST(PixelRowsTest, SwapOfRedAndBlueOnEveryPathMatchesTheByteSwap) {
  for (const SrcOverPath path : kPaths) {
    for (int offset = 0; offset < 16; ++offset) {
      for (int count = 0; count <= kMaxCount; ++count) {
        const size_t bytes = static_cast<size_t>(offset + count + kPad) * 4;
        const std::vector<uint8_t> from = RandomBytes(bytes, static_cast<uint32_t>(count));
        const std::vector<uint8_t> want = Swapped(from, offset, count);
        std::vector<uint8_t> in_place = from;
        SwapRedBlueOn(path, in_place.data() + offset * 4, in_place.data() + offset * 4, count);
        EXPECT_EQ(in_place, want) << "in place, " << Describe(path, count, offset);
        const std::vector<uint8_t> other = RandomBytes(bytes, static_cast<uint32_t>(count + 100));
        std::vector<uint8_t> into_other = other;
        SwapRedBlueOn(path, from.data() + offset * 4, into_other.data() + offset * 4, count);
        EXPECT_EQ(into_other, WithRow(other, want, offset, count))
            << "into another row, " << Describe(path, count, offset);
      }
    }
  }
}

TEST(PixelRowsTest, ExchangeOfRowsOnEveryPathMovesEachRowIntoTheOther) {
  for (const bool swap : {false, true}) {
    for (const SrcOverPath path : kPaths) {
      for (int offset = 0; offset < 16; ++offset) {
        for (int count = 0; count <= kMaxCount; ++count) {
          const size_t bytes = static_cast<size_t>(offset + count + kPad) * 4;
          const std::vector<uint8_t> a = RandomBytes(bytes, static_cast<uint32_t>(count));
          const std::vector<uint8_t> b = RandomBytes(bytes, static_cast<uint32_t>(count + 100));
          // Each row takes the other's pixels, swapped if asked, and keeps its bytes outside.
          const std::vector<uint8_t> want_a =
              WithRow(a, swap ? Swapped(b, offset, count) : b, offset, count);
          const std::vector<uint8_t> want_b =
              WithRow(b, swap ? Swapped(a, offset, count) : a, offset, count);
          std::vector<uint8_t> got_a = a;
          std::vector<uint8_t> got_b = b;
          ExchangeRowsOn(path, swap, got_a.data() + offset * 4, got_b.data() + offset * 4, count);
          EXPECT_EQ(got_a, want_a)
              << "first row, swap " << swap << ", " << Describe(path, count, offset);
          EXPECT_EQ(got_b, want_b)
              << "second row, swap " << swap << ", " << Describe(path, count, offset);
        }
      }
    }
  }
}

}  // namespace
}  // namespace skia_raster
