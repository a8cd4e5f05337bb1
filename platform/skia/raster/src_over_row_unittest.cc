#include "platform/skia/raster/src_over_row.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace skia_raster {
namespace {

// Each path is asked for whatever this CPU has: a path it lacks runs the best one it has.
constexpr SrcOverPath kSrcOverPaths[] = {SrcOverPath::kSse2, SrcOverPath::kAvx2,
                                         SrcOverPath::kAvx512};

std::string SrcOverPathName(SrcOverPath path) {
  switch (path) {
    case SrcOverPath::kSse2:
      return "SSE2";
    case SrcOverPath::kAvx2:
      return BestSrcOverPath() >= path ? "AVX2" : "AVX2 (absent, best path run)";
    case SrcOverPath::kAvx512:
      return BestSrcOverPath() >= path ? "AVX-512" : "AVX-512 (absent, best path run)";
  }
  return "";
}

// s + d * (255 - a) / 255 rounded to nearest, channel by channel; 255 is odd, so no quotient
// lies half way.
uint32_t SrcOverFormula(uint32_t src, uint32_t dst) {
  const uint32_t inv = 255 - (src >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF;
    const uint32_t d = (dst >> shift) & 0xFF;
    out |= (s + (d * inv + 127) / 255) << shift;
  }
  return out;
}

// The index of the first pixel where `got` differs from `want`, or -1.
int FirstMismatch(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] != got[i]) return static_cast<int>(i);
  }
  return -1;
}

// Every source alpha with every channel value it allows, over every destination byte: each
// pixel's red, green and blue take the next three (source byte, destination byte) pairs, so that
// a kernel mixing up channels or pixels shows too.
TEST(SrcOverRowTest, EveryAlphaChannelAndDestinationByteMatchesTheFormula) {
  for (uint32_t a = 0; a < 256; ++a) {
    const uint32_t pairs = (a + 1) * 256;
    std::vector<uint32_t> src;
    std::vector<uint32_t> dst;
    for (uint32_t k = 0; k < pairs; k += 3) {
      uint32_t s = a << 24;
      uint32_t d = (k * 5 & 0xFF) << 24;
      for (uint32_t channel = 0; channel < 3; ++channel) {
        const uint32_t pair = std::min(k + channel, pairs - 1);
        s |= (pair / 256) << (8 * channel);
        d |= (pair % 256) << (8 * channel);
      }
      src.push_back(s);
      dst.push_back(d);
    }
    std::vector<uint32_t> want(dst.size());
    std::vector<uint32_t> scalar(dst.size());
    for (size_t i = 0; i < dst.size(); ++i) {
      want[i] = SrcOverFormula(src[i], dst[i]);
      scalar[i] = SrcOverPixel(src[i], dst[i]);
    }
    int at = FirstMismatch(want, scalar);
    ASSERT_EQ(at, -1) << "scalar, alpha " << a << ", pixel " << at;
    for (SrcOverPath path : kSrcOverPaths) {
      std::vector<uint32_t> got = dst;
      SrcOverRowOn(path, got.data(), src.data(), static_cast<int>(got.size()));
      at = FirstMismatch(want, got);
      ASSERT_EQ(at, -1) << SrcOverPathName(path) << ", alpha " << a << ", pixel " << at << ": src "
                        << std::hex << src[at] << " dst " << dst[at] << " got " << got[at];
    }
  }
}

enum class RowContent { kTranslucent, kOpaque, kTransparent, kRuns };

struct SrcOverRowCase {
  const char* name;
  int count;
  RowContent content;
};

uint32_t RandomAlpha(std::mt19937& random, RowContent kind) {
  switch (kind) {
    case RowContent::kOpaque:
      return 255;
    case RowContent::kTransparent:
      return 0;
    default:
      return 1 + random() % 254;
  }
}

// Premultiplied pixels with random channels; kRuns makes runs of opaque, transparent and
// translucent pixels, some longer than any vector step.
std::vector<uint32_t> RandomRow(std::mt19937& random, int count, RowContent content) {
  std::vector<uint32_t> row;
  while (static_cast<int>(row.size()) < count) {
    const bool runs = content == RowContent::kRuns;
    const RowContent kind = runs ? static_cast<RowContent>(random() % 3) : content;
    const int run = runs ? 1 + static_cast<int>(random() % 40) : count;
    for (int i = 0; i < run && static_cast<int>(row.size()) < count; ++i) {
      const uint32_t alpha = RandomAlpha(random, kind);
      uint32_t pixel = alpha << 24;
      for (int shift = 0; shift < 24; shift += 8) pixel |= (random() % (alpha + 1)) << shift;
      row.push_back(pixel);
    }
  }
  return row;
}

// Rows of every length around the vector widths, at every offset of the destination within a
// cache line and two of the source, inside margins that must stay untouched.
TEST(SrcOverRowTest, RowsOfAnyLengthAndAlignmentMatchThePixelReference) {
  const SrcOverRowCase cases[] = {
      {"empty", 0, RowContent::kTranslucent},
      {"one pixel", 1, RowContent::kTranslucent},
      {"under a SSE2 step", 3, RowContent::kTranslucent},
      {"under an AVX2 step", 7, RowContent::kTranslucent},
      {"one AVX-512 step less one", 15, RowContent::kTranslucent},
      {"one AVX-512 step", 16, RowContent::kTranslucent},
      {"one AVX-512 step and one", 17, RowContent::kTranslucent},
      {"short, odd", 45, RowContent::kRuns},
      {"long row threshold less one", 255, RowContent::kTranslucent},
      {"long row threshold", 256, RowContent::kRuns},
      {"long, odd", 1001, RowContent::kRuns},
      {"long, opaque", 333, RowContent::kOpaque},
      {"long, transparent", 333, RowContent::kTransparent},
      {"frame width and three", 1923, RowContent::kTranslucent},
  };
  constexpr int kMargin = 32;
  std::mt19937 random(45);
  for (const SrcOverRowCase& row_case : cases) {
    for (int dst_offset = 0; dst_offset < 16; ++dst_offset) {
      for (int src_offset : {0, 5}) {
        const int size = row_case.count + 2 * kMargin;
        const std::vector<uint32_t> src = RandomRow(random, size, row_case.content);
        const std::vector<uint32_t> dst = RandomRow(random, size, RowContent::kRuns);
        std::vector<uint32_t> want = dst;
        const int at = kMargin / 2 + dst_offset;
        const int from = kMargin / 2 + src_offset;
        for (int i = 0; i < row_case.count; ++i)
          want[at + i] = SrcOverPixel(src[from + i], dst[at + i]);
        for (SrcOverPath path : kSrcOverPaths) {
          // 64-byte aligned storage, so that the offset says where the row starts in a line.
          std::vector<uint32_t> storage(size + 16);
          uint32_t* base =
              storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64 / 4;
          std::copy(dst.begin(), dst.end(), base);
          SrcOverRowOn(path, base + at, src.data() + from, row_case.count);
          const std::vector<uint32_t> got(base, base + size);
          const int mismatch = FirstMismatch(want, got);
          EXPECT_EQ(mismatch, -1) << row_case.name << " on " << SrcOverPathName(path)
                                  << ", destination offset " << dst_offset << ", source offset "
                                  << src_offset << ": pixel " << mismatch - at << " of the row";
        }
      }
    }
  }
}

// A 64-byte aligned copy of `pixels` with room to spare, so that an offset into it says where a
// row starts in a cache line.
struct AlignedPixels {
  explicit AlignedPixels(const std::vector<uint32_t>& pixels) : storage(pixels.size() + 16) {
    base = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64 / 4;
    std::copy(pixels.begin(), pixels.end(), base);
  }
  std::vector<uint32_t> Get(size_t size) const { return {base, base + size}; }

  std::vector<uint32_t> storage;
  uint32_t* base;
};

// One colour filled or drawn over rows of every length around the vector widths and at every
// offset within a cache line, inside margins that must stay untouched. A colour with a channel
// above its alpha gets what the SSE2 kernel gives it on every path.
TEST(SrcOverRowTest, SolidRowsOfAnyLengthAndAlignmentMatchThePixelReference) {
  const struct {
    const char* name;
    uint32_t color;
  } colors[] = {
      {"opaque", 0xFF336699u},      {"transparent", 0u},
      {"translucent", 0x80402010u}, {"alpha one", 0x01010001u},
      {"alpha 254", 0xFEFE00FDu},   {"a channel above alpha", 0x40FF2010u},
  };
  constexpr int kCounts[] = {0, 1, 3, 7, 15, 16, 17, 31, 33, 45, 255, 256, 1001, 1923};
  constexpr int kMargin = 32;
  std::mt19937 random(46);
  for (const int count : kCounts) {
    for (int dst_offset = 0; dst_offset < 16; ++dst_offset) {
      const int size = count + 2 * kMargin;
      const int at = kMargin / 2 + dst_offset;
      const std::vector<uint32_t> dst = RandomRow(random, size, RowContent::kRuns);
      for (const auto& color : colors) {
        std::vector<uint32_t> filled = dst;
        std::fill(filled.begin() + at, filled.begin() + at + count, color.color);
        std::vector<uint32_t> over = dst;
        bool premultiplied = true;
        for (int shift = 0; shift < 24; shift += 8) {
          premultiplied &= ((color.color >> shift) & 0xFF) <= color.color >> 24;
        }
        if (premultiplied) {
          for (int i = at; i < at + count; ++i) over[i] = SrcOverPixel(color.color, dst[i]);
        } else {
          SrcOverSolidRowOn(SrcOverPath::kSse2, over.data() + at, color.color, count);
        }
        for (SrcOverPath path : kSrcOverPaths) {
          AlignedPixels fill(dst);
          FillRowOn(path, fill.base + at, color.color, count);
          AlignedPixels blend(dst);
          SrcOverSolidRowOn(path, blend.base + at, color.color, count);
          const int fill_mismatch = FirstMismatch(filled, fill.Get(size));
          const int over_mismatch = FirstMismatch(over, blend.Get(size));
          const std::string where = " on " + SrcOverPathName(path) + ", " + std::to_string(count) +
                                    " pixels at offset " + std::to_string(dst_offset) + ": pixel ";
          EXPECT_EQ(fill_mismatch, -1)
              << "fill of " << color.name << where << fill_mismatch - at << " of the row";
          EXPECT_EQ(over_mismatch, -1)
              << color.name << " over" << where << over_mismatch - at << " of the row";
        }
      }
    }
  }
}

}  // namespace
}  // namespace skia_raster
