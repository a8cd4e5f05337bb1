#include "platform/skia/raster/bt709_yuv.h"

#include <cstddef>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace skia_raster {

namespace {

// Fixed-point coefficients (scaled by 2^16) of limited-range BT.709 from 8-bit R, G and B.
constexpr int kBt709Shift = 16;
constexpr int kBt709YR = 11966, kBt709YG = 40254, kBt709YB = 4064;
constexpr int kBt709UR = -6596, kBt709UG = -22189, kBt709UB = 28784;
constexpr int kBt709VR = 28784, kBt709VG = -26145, kBt709VB = -2639;
constexpr int kBt709Half = 1 << (kBt709Shift - 1);

// The coefficients of one sample for the bytes of a pixel: `first` weighs byte 0, `green` byte 1
// and `third` byte 2. B, G, R, A pixels take (B, G, R); R, G, B, A ones the same with red and
// blue swapped, so that neither order needs a pass of its own.
struct Bt709Weights {
  int first;
  int green;
  int third;
};

struct Bt709Matrix {
  Bt709Weights y;
  Bt709Weights u;
  Bt709Weights v;
};

Bt709Matrix Bt709MatrixFor(PixelOrder order) {
  const bool rgba = order == PixelOrder::kRGBA;
  const auto weights = [rgba](int r, int g, int b) {
    return rgba ? Bt709Weights{r, g, b} : Bt709Weights{b, g, r};
  };
  return {weights(kBt709YR, kBt709YG, kBt709YB), weights(kBt709UR, kBt709UG, kBt709UB),
          weights(kBt709VR, kBt709VG, kBt709VB)};
}

uint8_t Bt709Luma(const Bt709Weights& w, const uint8_t* in) {
  return static_cast<uint8_t>(
      16 + ((w.first * in[0] + w.green * in[1] + w.third * in[2] + kBt709Half) >> kBt709Shift));
}

// From byte sums over `count` pixels (1, 2 or 4), so that the mean is rounded only once, half
// away from zero.
uint8_t Bt709Chroma(const Bt709Weights& w, int c0, int c1, int c2, int count) {
  const int shift = kBt709Shift + (count == 4 ? 2 : count == 2 ? 1 : 0);
  const int scaled = w.first * c0 + w.green * c1 + w.third * c2;
  const int half = 1 << (shift - 1);
  const int rounded = scaled >= 0 ? (scaled + half) >> shift : -((half - scaled) >> shift);
  return static_cast<uint8_t>(128 + rounded);
}

// One or two rows (`row1` null for one), from column `from` to the end.
struct Bt709RowPair {
  const uint8_t* row0;
  const uint8_t* row1;
  uint8_t* y0;
  uint8_t* y1;
  uint8_t* u;
  uint8_t* v;
  int step;
  int width;
};

void ConvertBt709Columns(const Bt709Matrix& m, const Bt709RowPair& rows, int from) {
  for (int x = from; x < rows.width; ++x) {
    rows.y0[x] = Bt709Luma(m.y, rows.row0 + x * 4);
    if (rows.row1) rows.y1[x] = Bt709Luma(m.y, rows.row1 + x * 4);
  }
  for (int x = from; x < rows.width; x += 2) {
    const int columns = x + 1 < rows.width ? 2 : 1;
    int c0 = 0, c1 = 0, c2 = 0;
    for (const uint8_t* row : {rows.row0, rows.row1}) {
      if (!row) continue;
      const uint8_t* in = row + x * 4;
      for (int j = 0; j < columns; ++j, in += 4) {
        c0 += in[0];
        c1 += in[1];
        c2 += in[2];
      }
    }
    const int count = (rows.row1 ? 2 : 1) * columns;
    rows.u[(x / 2) * rows.step] = Bt709Chroma(m.u, c0, c1, c2, count);
    rows.v[(x / 2) * rows.step] = Bt709Chroma(m.v, c0, c1, c2, count);
  }
}

#if defined(__x86_64__)

// The same sums as the scalar path, 32 columns of two rows at a time, with multiply-adds of bytes
// rather than of words split out of them first. One byte shuffle gives each pixel as (B, G, R, G),
// whose byte pairs' weighted sums, weighted again in pairs, are luma's 16-bit fixed point exactly:
// 4064 B + 40254 G + 11966 R = 4064 (B + 10 G) + 386 (31 R - G). Another shuffle sets each channel
// of two neighbouring pixels side by side, so that one multiply-add by ones sums them; the rows'
// sums then add as words. The shuffles take either byte order, so the weights do not depend on it.
constexpr int kLumaPairWeight = 4064, kLumaSecondPairWeight = 386;
static_assert(kLumaPairWeight == kBt709YB && kLumaSecondPairWeight * 31 == kBt709YR &&
              kLumaPairWeight * 10 - kLumaSecondPairWeight == kBt709YG);

// Chroma's weights of a block's sums: the pairs (blue, red) and (green, kChromaOne), where
// kChromaOne stands in each block for a sum that weighed kChromaBias adds one less than chroma's
// offset of 128, scaled.
constexpr int kChromaShift = kBt709Shift + 2;
constexpr int kChromaOne = 1801, kChromaBias = 18631;
static_assert(kChromaOne * kChromaBias == (128 << kChromaShift) - 1);

struct Bt709Avx2Matrix {
  __m256i luma_bytes;
  __m256i chroma_bytes;
  __m256i u_blue_red;
  __m256i u_green;
  __m256i v_blue_red;
  __m256i v_green;
};

[[gnu::target("avx2")]] inline __m256i Bt709Pair(int low, int high) {
  return _mm256_set1_epi32(
      static_cast<int>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xFFFF)));
}

// The byte shuffles of each 128-bit half for pixels whose blue is byte `b` and red byte `r`:
// luma's gives each pixel as (B, G, R, G); chroma's gives pixels 0 and 1, then 2 and 3, as
// (B, B, R, R) of both pairs followed by (G, G, none, none) of both.
struct Bt709Shuffles {
  alignas(16) int8_t luma[16];
  alignas(16) int8_t chroma[16];
};

constexpr Bt709Shuffles Bt709ShufflesFor(int b, int r) {
  Bt709Shuffles out{};
  for (int pixel = 0; pixel < 4; ++pixel) {
    const int at = pixel * 4;
    out.luma[at] = int8_t(at + b);
    out.luma[at + 1] = out.luma[at + 3] = int8_t(at + 1);
    out.luma[at + 2] = int8_t(at + r);
  }
  for (int pair = 0; pair < 2; ++pair) {
    const int at = pair * 8;
    int8_t* const blue_red = out.chroma + pair * 4;
    int8_t* const green = out.chroma + 8 + pair * 4;
    blue_red[0] = int8_t(at + b);
    blue_red[1] = int8_t(at + 4 + b);
    blue_red[2] = int8_t(at + r);
    blue_red[3] = int8_t(at + 4 + r);
    green[0] = int8_t(at + 1);
    green[1] = int8_t(at + 5);
    green[2] = green[3] = -1;
  }
  return out;
}

constexpr Bt709Shuffles kBgraShuffles = Bt709ShufflesFor(0, 2);
constexpr Bt709Shuffles kRgbaShuffles = Bt709ShufflesFor(2, 0);

[[gnu::target("avx2")]] inline __m256i Bt709Shuffle(const int8_t (&bytes)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

[[gnu::target("avx2")]] inline Bt709Avx2Matrix Bt709Avx2MatrixFor(PixelOrder order) {
  const Bt709Shuffles& shuffles = order == PixelOrder::kRGBA ? kRgbaShuffles : kBgraShuffles;
  return {Bt709Shuffle(shuffles.luma),   Bt709Shuffle(shuffles.chroma),
          Bt709Pair(kBt709UB, kBt709UR), Bt709Pair(kBt709UG, kChromaBias),
          Bt709Pair(kBt709VB, kBt709VR), Bt709Pair(kBt709VG, kChromaBias)};
}

// Eight pixels from `column` on; an unaligned load that the compiler keeps whole.
[[gnu::target("avx2")]] inline __m256i LoadBt709Pixels(const uint8_t* row, int column) {
  return _mm256_lddqu_si256(reinterpret_cast<const __m256i*>(row + column * 4));
}

// Luma of eight pixels as 32-bit lanes whose high halves hold twice the luma before its offset of
// 16, rounded down: a rounding average with 32 then gives luma, so that no vector adds its
// rounding half.
[[gnu::target("avx2")]] inline __m256i Bt709Luma8(const Bt709Avx2Matrix& m, __m256i pixels) {
  // The byte weights (1, 10, 31, -1), low byte first.
  const __m256i pairs = _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, m.luma_bytes),
                                             _mm256_set1_epi32(static_cast<int>(0xFF1F0A01u)));
  return _mm256_madd_epi16(pairs, Bt709Pair(2 * kLumaPairWeight, 2 * kLumaSecondPairWeight));
}

// Sixteen luma samples as 16-bit lanes from two vectors of eight, alternating between them:
// (x + 1) / 2 + 16 is (x + 33) / 2, rounded down.
[[gnu::target("avx2")]] inline __m256i Bt709Luma16(__m256i first, __m256i second) {
  return _mm256_avg_epu16(_mm256_blend_epi16(_mm256_srli_epi32(first, 16), second, 0xAA),
                          _mm256_set1_epi16(32));
}

// Sixteen luma samples of each of two rows in column order, from two vectors of eight of each:
// one shuffle undoes the alternation within each 128-bit half, one permutation orders their
// 32-bit units.
[[gnu::target("avx2")]] inline void StoreBt709Luma16(const __m256i (&top)[2],
                                                     const __m256i (&bottom)[2], uint8_t* top_out,
                                                     uint8_t* bottom_out) {
  const __m256i bytes =
      _mm256_packus_epi16(Bt709Luma16(top[0], top[1]), Bt709Luma16(bottom[0], bottom[1]));
  const __m256i units =
      _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(_mm_setr_epi8(
                                     0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15)));
  const __m256i rows =
      _mm256_permutevar8x32_epi32(units, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(top_out), _mm256_castsi256_si128(rows));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom_out), _mm256_extracti128_si256(rows, 1));
}

// Per 16-bit lane, the sums of each horizontal pair of eight pixels: (B, R) of pairs 0 and 1 in
// the low 64 bits of each half, (G, 0) of the same in the high.
[[gnu::target("avx2")]] inline __m256i SumBt709Pairs(const Bt709Avx2Matrix& m, __m256i pixels) {
  return _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, m.chroma_bytes), _mm256_set1_epi8(1));
}

// The (B, R) and (G, kChromaOne) sums of eight 2x2 blocks, in the order 0, 1, 4, 5 | 2, 3, 6, 7,
// from the pair sums of both rows' first and second eight columns.
struct Bt709Blocks {
  __m256i blue_red;
  __m256i green_one;
};

[[gnu::target("avx2")]] inline Bt709Blocks SumBt709Blocks(__m256i first, __m256i second) {
  return {
      _mm256_unpacklo_epi64(first, second),
      _mm256_or_si256(_mm256_unpackhi_epi64(first, second), _mm256_set1_epi32(kChromaOne << 16))};
}

// Twice each block's chroma, rounded down, as 32-bit lanes: the bias makes every sum positive,
// and a negative sum takes one less, so that the rounding average in Bt709Chroma16 takes its
// ties away from zero as the scalar path does.
[[gnu::target("avx2")]] inline __m256i Bt709Chroma8(const Bt709Blocks& blocks, __m256i blue_red,
                                                    __m256i green) {
  constexpr int kBias = (128 << kChromaShift) - 1;
  const __m256i biased = _mm256_add_epi32(_mm256_madd_epi16(blocks.blue_red, blue_red),
                                          _mm256_madd_epi16(blocks.green_one, green));
  const __m256i not_negative = _mm256_cmpgt_epi32(biased, _mm256_set1_epi32(kBias - 1));
  return _mm256_srli_epi32(_mm256_sub_epi32(biased, not_negative), kChromaShift - 1);
}

// Sixteen chroma samples of one kind for 32 columns as 16-bit lanes, the blocks in the order
// 0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7, 10, 11, 14, 15.
[[gnu::target("avx2")]] inline __m256i Bt709Chroma16(const Bt709Blocks& left,
                                                     const Bt709Blocks& right, __m256i blue_red,
                                                     __m256i green) {
  const __m256i doubled =
      _mm256_packs_epi32(Bt709Chroma8(left, blue_red, green), Bt709Chroma8(right, blue_red, green));
  return _mm256_avg_epu16(doubled, _mm256_setzero_si256());
}

// Sixteen columns of two rows: stores their luma and returns the sums of their eight blocks.
[[gnu::target("avx2")]] inline Bt709Blocks ConvertBt709Half(const Bt709Avx2Matrix& m,
                                                            const Bt709RowPair& rows, int column) {
  const __m256i t0 = LoadBt709Pixels(rows.row0, column);
  const __m256i t1 = LoadBt709Pixels(rows.row0, column + 8);
  const __m256i b0 = LoadBt709Pixels(rows.row1, column);
  const __m256i b1 = LoadBt709Pixels(rows.row1, column + 8);
  StoreBt709Luma16({Bt709Luma8(m, t0), Bt709Luma8(m, t1)}, {Bt709Luma8(m, b0), Bt709Luma8(m, b1)},
                   rows.y0 + column, rows.y1 + column);
  return SumBt709Blocks(_mm256_add_epi16(SumBt709Pairs(m, t0), SumBt709Pairs(m, b0)),
                        _mm256_add_epi16(SumBt709Pairs(m, t1), SumBt709Pairs(m, b1)));
}

// The two cache lines a step reads of a row, some way ahead: the rows of a frame come from memory
// faster than the hardware prefetcher alone brings them. Past a row's end they reach the next
// rows, which are read next; a prefetch never faults.
inline void PrefetchBt709Lines(const uint8_t* step) {
  constexpr int kAhead = 2048;
  _mm_prefetch(reinterpret_cast<const char*>(step + kAhead), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(step + kAhead + 64), _MM_HINT_T0);
}

// Columns [0, width rounded down to 32) of two rows; returns where the rest starts.
[[gnu::target("avx2")]] int ConvertBt709ColumnsAvx2(PixelOrder order, const Bt709RowPair& rows) {
  const Bt709Avx2Matrix m = Bt709Avx2MatrixFor(order);
  // A copy in locals: the stores below go through byte pointers, which could alias `rows` itself.
  const Bt709RowPair r = rows;
  uint8_t* const u = r.u;
  uint8_t* const v = r.v;
  const bool interleaved = r.step == 2;
  int x = 0;
  for (; x + 32 <= r.width; x += 32) {
    PrefetchBt709Lines(r.row0 + x * 4);
    PrefetchBt709Lines(r.row1 + x * 4);
    const Bt709Blocks left = ConvertBt709Half(m, r, x);
    const Bt709Blocks right = ConvertBt709Half(m, r, x + 16);
    const __m256i u16 = Bt709Chroma16(left, right, m.u_blue_red, m.u_green);
    const __m256i v16 = Bt709Chroma16(left, right, m.v_blue_red, m.v_green);
    if (interleaved) {
      // Pairs of blocks as 32-bit units, put in column order.
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(u + x),
          _mm256_permutevar8x32_epi32(_mm256_or_si256(u16, _mm256_slli_epi16(v16, 8)),
                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
      continue;
    }
    // Each half's pairs of U bytes, then V's, meet the other half's in column order.
    const __m256i bytes = _mm256_packus_epi16(u16, v16);
    const __m256i swapped = _mm256_permute4x64_epi64(bytes, 0x4E);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2),
                     _mm256_castsi256_si128(_mm256_unpacklo_epi16(bytes, swapped)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2),
                     _mm256_castsi256_si128(_mm256_unpackhi_epi16(bytes, swapped)));
  }
  return x;
}

bool HasBt709Avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif  // defined(__x86_64__)

// The rows two at a time, with AVX2 when `avx2`; the columns past its vectors go the scalar way.
void ConvertBt709Rows(bool avx2, const uint8_t* pixels, int stride, int width, int height,
                      uint8_t* y, int y_stride, const ChromaPlanes& chroma, PixelOrder order) {
  const Bt709Matrix matrix = Bt709MatrixFor(order);
  // Interleaved chroma is one plane, U first, written as one.
  const bool vectorised = avx2 && (chroma.step == 1 || chroma.v == chroma.u + 1);
  for (int row = 0; row < height; row += 2) {
    const bool two = row + 1 < height;
    const Bt709RowPair rows{pixels + static_cast<ptrdiff_t>(row) * stride,
                            two ? pixels + static_cast<ptrdiff_t>(row + 1) * stride : nullptr,
                            y + static_cast<ptrdiff_t>(row) * y_stride,
                            two ? y + static_cast<ptrdiff_t>(row + 1) * y_stride : nullptr,
                            chroma.u + static_cast<ptrdiff_t>(row / 2) * chroma.u_stride,
                            chroma.v + static_cast<ptrdiff_t>(row / 2) * chroma.v_stride,
                            chroma.step,
                            width};
    int from = 0;
#if defined(__x86_64__)
    if (two && vectorised) from = ConvertBt709ColumnsAvx2(order, rows);
#else
    static_cast<void>(vectorised);
#endif
    ConvertBt709Columns(matrix, rows, from);
  }
}

}  // namespace

Bt709Path BestBt709Path() {
#if defined(__x86_64__)
  if (HasBt709Avx2()) return Bt709Path::kAvx2;
#endif
  return Bt709Path::kScalar;
}

void ConvertToBt709Yuv420On(Bt709Path path, const uint8_t* pixels, int stride, int width,
                            int height, uint8_t* y, int y_stride, const ChromaPlanes& chroma,
                            PixelOrder order) {
  ConvertBt709Rows(path == Bt709Path::kAvx2 && BestBt709Path() == Bt709Path::kAvx2, pixels, stride,
                   width, height, y, y_stride, chroma, order);
}

void ConvertToBt709Yuv420(const uint8_t* pixels, int stride, int width, int height, uint8_t* y,
                          int y_stride, const ChromaPlanes& chroma, PixelOrder order) {
  ConvertToBt709Yuv420On(BestBt709Path(), pixels, stride, width, height, y, y_stride, chroma,
                         order);
}

}  // namespace skia_raster
