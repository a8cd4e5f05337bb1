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

// The same sums as the scalar path, 32 columns of two rows at a time: each pixel's bytes 0 and 2
// (B, R or R, B) and 1 and 3 (G, A) as pairs of 16-bit lanes meet a multiply-add with their
// coefficients. Luma's coefficients are all even, so halved they fit 16 bits and give the same
// result one shift less. The packs work within 128-bit halves; one permutation puts each result
// in column order.
struct Bt709Lanes {
  __m256i blue_red;  // Bytes 0 and 2.
  __m256i green_alpha;
};

// A matrix's coefficients as the multiply-adds take them.
struct Bt709Avx2Matrix {
  __m256i luma_blue_red;
  __m256i luma_green;
  __m256i u_blue_red;
  __m256i u_green;
  __m256i v_blue_red;
  __m256i v_green;
};

[[gnu::target("avx2")]] inline __m256i Bt709Pair(int low, int high) {
  return _mm256_set1_epi32(
      static_cast<int>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xFFFF)));
}

[[gnu::target("avx2")]] inline Bt709Avx2Matrix Bt709Avx2MatrixFor(const Bt709Matrix& m) {
  return {Bt709Pair(m.y.first / 2, m.y.third / 2), _mm256_set1_epi32(m.y.green / 2),
          Bt709Pair(m.u.first, m.u.third),         Bt709Pair(m.u.green, 0),
          Bt709Pair(m.v.first, m.v.third),         Bt709Pair(m.v.green, 0)};
}

[[gnu::target("avx2")]] inline Bt709Lanes SplitBt709(__m256i pixels) {
  return {_mm256_and_si256(pixels, _mm256_set1_epi16(0xFF)), _mm256_srli_epi16(pixels, 8)};
}

// The 32-bit units of a pack of four vectors, back in column order.
[[gnu::target("avx2")]] inline __m256i Bt709ColumnOrder(__m256i packed) {
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Luma of the eight pixels of `lanes`, as 32-bit lanes. The offset of 16 is added with the
// rounding half: a multiple of the divisor, it leaves the rounding as it was.
[[gnu::target("avx2")]] inline __m256i Bt709Luma8(const Bt709Lanes& lanes, __m256i blue_red,
                                                  __m256i green) {
  constexpr int kShift = kBt709Shift - 1;
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(lanes.blue_red, blue_red),
                                       _mm256_madd_epi16(lanes.green_alpha, green));
  return _mm256_srli_epi32(
      _mm256_add_epi32(sum, _mm256_set1_epi32((16 << kShift) + (kBt709Half >> 1))), kShift);
}

// (B, R) and (G, A) sums of horizontal pixel pairs, per 16-bit lane: of pixels 0-7 in `first`
// and 8-15 in `second`, in the order pairs 0, 1, 4, 5 | 2, 3, 6, 7.
[[gnu::target("avx2")]] inline __m256i SumBt709Pairs(__m256i first, __m256i second) {
  const __m256 a = _mm256_castsi256_ps(first);
  const __m256 b = _mm256_castsi256_ps(second);
  return _mm256_add_epi16(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88)),
                          _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD)));
}

// Eight pixels from `column` on; an unaligned load that the compiler keeps whole.
[[gnu::target("avx2")]] inline __m256i LoadBt709Pixels(const uint8_t* row, int column) {
  return _mm256_lddqu_si256(reinterpret_cast<const __m256i*>(row + column * 4));
}

// Sixteen columns of two rows: each row's luma as 16-bit lanes, in the order of a pack of two
// vectors, and the (B, R) and (G, A) sums of the eight 2x2 blocks (see SumBt709Pairs). A half
// is done before the next is loaded, so that few vectors are live at once.
struct Bt709Half {
  __m256i top;
  __m256i bottom;
  Bt709Lanes blocks;
};

[[gnu::target("avx2")]] inline Bt709Half ConvertBt709Half(const Bt709Avx2Matrix& m,
                                                          const uint8_t* row0, const uint8_t* row1,
                                                          int column) {
  const Bt709Lanes t0 = SplitBt709(LoadBt709Pixels(row0, column));
  const Bt709Lanes t1 = SplitBt709(LoadBt709Pixels(row0, column + 8));
  const Bt709Lanes b0 = SplitBt709(LoadBt709Pixels(row1, column));
  const Bt709Lanes b1 = SplitBt709(LoadBt709Pixels(row1, column + 8));
  const __m256i br = m.luma_blue_red;
  const __m256i g = m.luma_green;
  return {_mm256_packs_epi32(Bt709Luma8(t0, br, g), Bt709Luma8(t1, br, g)),
          _mm256_packs_epi32(Bt709Luma8(b0, br, g), Bt709Luma8(b1, br, g)),
          {SumBt709Pairs(_mm256_add_epi16(t0.blue_red, b0.blue_red),
                         _mm256_add_epi16(t1.blue_red, b1.blue_red)),
           SumBt709Pairs(_mm256_add_epi16(t0.green_alpha, b0.green_alpha),
                         _mm256_add_epi16(t1.green_alpha, b1.green_alpha))}};
}

// Thirty-two luma samples of one row from its two halves' 16-bit lanes.
[[gnu::target("avx2")]] inline void StoreBt709Luma32(__m256i left, __m256i right, uint8_t* out) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      Bt709ColumnOrder(_mm256_packus_epi16(left, right)));
}

// One chroma sample per block, as 32-bit lanes, rounded as the scalar path rounds.
[[gnu::target("avx2")]] inline __m256i Bt709Chroma8(const Bt709Lanes& blocks, __m256i blue_red,
                                                    __m256i green) {
  constexpr int kShift = kBt709Shift + 2;
  const __m256i scaled = _mm256_add_epi32(_mm256_madd_epi16(blocks.blue_red, blue_red),
                                          _mm256_madd_epi16(blocks.green_alpha, green));
  // Offsetting to positive rounds ties up; one less for a negative value rounds them away from
  // zero instead.
  const __m256i biased = _mm256_add_epi32(
      _mm256_add_epi32(scaled, _mm256_set1_epi32((128 << kShift) + (1 << (kShift - 1)))),
      _mm256_srai_epi32(scaled, 31));
  return _mm256_srli_epi32(biased, kShift);
}

// Sixteen chroma samples of one kind for 32 columns, as 16-bit lanes in column order.
[[gnu::target("avx2")]] inline __m256i Bt709Chroma16(const Bt709Lanes& left,
                                                     const Bt709Lanes& right, __m256i blue_red,
                                                     __m256i green) {
  return Bt709ColumnOrder(_mm256_packs_epi32(Bt709Chroma8(left, blue_red, green),
                                             Bt709Chroma8(right, blue_red, green)));
}

// Columns [0, width rounded down to 32) of two rows; returns where the rest starts.
[[gnu::target("avx2")]] int ConvertBt709ColumnsAvx2(const Bt709Matrix& matrix,
                                                    const Bt709RowPair& rows) {
  const Bt709Avx2Matrix m = Bt709Avx2MatrixFor(matrix);
  // Locals: the stores below go through byte pointers, which could alias `rows` itself.
  const uint8_t* const row0 = rows.row0;
  const uint8_t* const row1 = rows.row1;
  uint8_t* const y0 = rows.y0;
  uint8_t* const y1 = rows.y1;
  uint8_t* const u = rows.u;
  uint8_t* const v = rows.v;
  const bool interleaved = rows.step == 2;
  const int width = rows.width;
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const Bt709Half left = ConvertBt709Half(m, row0, row1, x);
    const Bt709Half right = ConvertBt709Half(m, row0, row1, x + 16);
    StoreBt709Luma32(left.top, right.top, y0 + x);
    StoreBt709Luma32(left.bottom, right.bottom, y1 + x);
    const __m256i u16 = Bt709Chroma16(left.blocks, right.blocks, m.u_blue_red, m.u_green);
    const __m256i v16 = Bt709Chroma16(left.blocks, right.blocks, m.v_blue_red, m.v_green);
    if (interleaved) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(u + x),
                          _mm256_or_si256(u16, _mm256_slli_epi16(v16, 8)));
      continue;
    }
    // U's bytes then V's, in column order.
    const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi16(u16, v16), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(both));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(both, 1));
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
    if (two && vectorised) from = ConvertBt709ColumnsAvx2(matrix, rows);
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
