/*
 * Scales pixmaps and turns them into the three planes of 4:2:0 video. Rescale allocates the final
 * bitmap first, then runs scalePixels in one or more passes, each reading what the one before it
 * wrote, until the asked size is reached. ConvertToYUV420 builds a float matrix for the colour
 * space, derives fixed-point rows from it, and walks the source two rows at a time, sending each
 * pair either to the shared BT.709 converter or through its own loop over 2×2 blocks. Plane
 * buffers may be borrowed from a recycler, and PlaneReadResult hands them back when it is
 * destroyed.
 */
#include "platform/skia/raster/rescale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/skia/raster/bt709_yuv.h"
#include "platform/skia/raster/pixel_convert.h"

namespace skia_raster {
namespace {

// Moves one side a single step towards `to`, halving with odd sizes rounded up, or doubling, and
// stopping at `to` itself: 10 to 3 goes 10, 5, 3, and 3 to 10 goes 3, 6, 10. `from` must be at
// least 1, since doubling 0 would never arrive; Rescale rejects empty sources before it gets here.
int NextSide(int from, int to) {
  if (to < from) return std::max(to, (from + 1) / 2);
  return std::min(to, from * 2);
}

// Luma weights of red and blue; MatrixOf gives green the rest of 1. With `identity` set the other
// fields are not read.
struct YUVCoefficients {
  float kr, kb;
  bool full_range;
  bool identity;
};

// The 8, 10 and 12-bit BT.2020 spaces share one answer, as the planes hold bytes whatever the
// depth. A value outside the list gets limited BT.709.
YUVCoefficients CoefficientsOf(SkYUVColorSpace space) {
  constexpr float k601r = 0.299f, k601b = 0.114f;
  constexpr float k709r = 0.2126f, k709b = 0.0722f;
  constexpr float k2020r = 0.2627f, k2020b = 0.0593f;
  switch (space) {
    case kJPEG_Full_SkYUVColorSpace:
      return {k601r, k601b, true, false};
    case kRec601_Limited_SkYUVColorSpace:
      return {k601r, k601b, false, false};
    case kRec709_Full_SkYUVColorSpace:
      return {k709r, k709b, true, false};
    case kBT2020_8bit_Full_SkYUVColorSpace:
    case kBT2020_10bit_Full_SkYUVColorSpace:
    case kBT2020_12bit_Full_SkYUVColorSpace:
      return {k2020r, k2020b, true, false};
    case kBT2020_8bit_Limited_SkYUVColorSpace:
    case kBT2020_10bit_Limited_SkYUVColorSpace:
    case kBT2020_12bit_Limited_SkYUVColorSpace:
      return {k2020r, k2020b, false, false};
    case kIdentity_SkYUVColorSpace:
      return {0, 0, true, true};
    case kRec709_Limited_SkYUVColorSpace:
      break;
  }
  return {k709r, k709b, false, false};
}

// Half rounds up; the clamp comes first, so the sum never leaves the byte's range.
uint8_t RoundToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f) + 0.5f); }

// yuv = rows * (r, g, b) + offsets, with r, g, b from 0 to 255: the colour space's matrix with
// its range folded in.
struct YUVMatrix {
  float rows[3][3];
  float offsets[3];
};

// b - y reaches at most 1 - kb, so dividing by twice that keeps u within half the range either
// way; v does the same with red. In limited BT.709, white gives 219 + 16 = 235 for luma and pure
// blue gives 112 + 128 = 240 for u. Outside the identity case each chroma row sums to zero, which
// puts greys at 128. Identity only reorders: y takes green, u blue and v red.
YUVMatrix MatrixOf(const YUVCoefficients& k) {
  if (k.identity) return {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 0, 0}};
  const float kg = 1 - k.kr - k.kb;
  const float u_scale = 1 / (2 * (1 - k.kb));
  const float v_scale = 1 / (2 * (1 - k.kr));
  const float luma_range = k.full_range ? 1.f : 219.f / 255.f;
  const float chroma_range = k.full_range ? 1.f : 224.f / 255.f;
  const float y_row[3] = {k.kr, kg, k.kb};
  YUVMatrix m{};
  for (int c = 0; c < 3; ++c) {
    m.rows[0][c] = y_row[c] * luma_range;
    // u = (b - y) * u_scale, v = (r - y) * v_scale.
    m.rows[1][c] = ((c == 2 ? 1.f : 0.f) - y_row[c]) * u_scale * chroma_range;
    m.rows[2][c] = ((c == 0 ? 1.f : 0.f) - y_row[c]) * v_scale * chroma_range;
  }
  m.offsets[0] = k.full_range ? 0.f : 16.f;
  m.offsets[1] = m.offsets[2] = 128.f;
  return m;
}

float Apply(const float row[3], float offset, const float rgb[3]) {
  return row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2] + offset;
}

// A row of the matrix in 16.16 fixed point for sums of `count` pixels, the offset's half for
// rounding folded in.
struct FixedRow {
  int32_t r, g, b, offset;
};

// Dividing by `count` here lets ApplyFixed take a plain sum and return the value of its average,
// so the sum passed must cover exactly `count` pixels.
FixedRow FixedRowOf(const YUVMatrix& m, int row, int count) {
  auto fixed = [count](float v) { return static_cast<int32_t>(std::lround(v * 65536.f / count)); };
  return {fixed(m.rows[row][0]), fixed(m.rows[row][1]), fixed(m.rows[row][2]),
          static_cast<int32_t>(std::lround(m.offsets[row] * 65536.f)) + (1 << 15)};
}

// Whether every pixel of the first `rows` rows is opaque (so that no pixel needs unpremultiplying).
bool RowsOpaque(const uint32_t* const source_rows[2], int rows, int width) {
  uint32_t all = 0xFF000000u;
  for (int dy = 0; dy < rows; ++dy) {
    for (int x = 0; x < width; ++x) all &= source_rows[dy][x];
  }
  // An alpha bit survives the ANDs only if every pixel has it: a single alpha of 0xFE leaves 0xFE.
  return all >> 24 == 0xFF;
}

// The half already in `offset` makes the shift round to nearest. The clamp matters at the top:
// pure blue in a full-range space comes to 127.5 + 128 for u, which rounds to 256 and would wrap
// to 0 as a byte.
uint8_t ApplyFixed(const FixedRow& k, uint32_t r, uint32_t g, uint32_t b) {
  const int32_t v = (k.r * int32_t(r) + k.g * int32_t(g) + k.b * int32_t(b) + k.offset) >> 16;
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

// `*result` is assigned only at the end, so a failed call leaves it as it was. An unpremultiplied
// source fails too, since scalePixels declines it.
bool Rescale(const SkPixmap& src, SkISize size, SkImage::RescaleMode mode, SkBitmap* result) {
  if (size.isEmpty() || src.width() <= 0 || src.height() <= 0 || !src.addr()) return false;
  SkSamplingOptions sampling;
  if (mode == SkImage::RescaleMode::kRepeatedLinear) {
    sampling = SkSamplingOptions(SkFilterMode::kLinear);
  } else if (mode == SkImage::RescaleMode::kRepeatedCubic) {
    sampling = SkSamplingOptions(SkCubicResampler::Mitchell());
  }
  // The result is allocated first, so that a size that cannot be had fails before any work.
  SkBitmap target;
  if (!target.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height()))) {
    return false;
  }
  SkBitmap current;
  SkPixmap from = src;
  while (true) {
    // The two sides step independently: one that arrives early stays put while the other goes on,
    // and the loop ends once both match.
    SkISize next = mode == SkImage::RescaleMode::kNearest
                       ? size
                       : SkISize::Make(NextSide(from.width(), size.width()),
                                       NextSide(from.height(), size.height()));
    SkBitmap step;
    // The last pass draws into the pixels allocated up front. `step` has to share them with
    // `target`, because `target` is what gets handed over.
    if (next == size) {
      step = target;
    } else if (!step.tryAllocPixels(SkImageInfo::MakeN32Premul(next.width(), next.height()))) {
      return false;
    }
    if (!from.scalePixels(step.pixmap(), sampling)) return false;
    if (next == size) break;
    // `from` only points at pixels, so `current` must own them through the next pass. It is
    // replaced after scalePixels, which may still be reading the previous step until then.
    current = std::move(step);
    from = current.pixmap();
  }
  *result = std::move(target);
  return true;
}

PlaneReadResult::PlaneReadResult(std::vector<Plane> planes,
                                 std::shared_ptr<PlaneRecycler> recycler)
    : planes_(std::move(planes)), recycler_(std::move(recycler)) {}

PlaneReadResult::~PlaneReadResult() {
  // Without a recycler the vectors free themselves. The shared pointer held here keeps the
  // recycler alive until the last plane is back.
  if (!recycler_) return;
  for (Plane& plane : planes_) recycler_->Give(std::move(plane.data));
}

std::unique_ptr<PlaneReadResult> ConvertToYUV420(const SkPixmap& src,
                                                 SkYUVColorSpace yuv_color_space,
                                                 const std::shared_ptr<PlaneRecycler>& recycler) {
  // Pixels are read below as 32-bit words with red at bit 16, so other colour types yield null, as
  // does unpremultiplied alpha.
  if (src.width() <= 0 || src.height() <= 0 || !src.addr() ||
      src.colorType() != kBGRA_8888_SkColorType || src.alphaType() == kUnpremul_SkAlphaType) {
    return nullptr;
  }
  // An opaque pixmap's stored alpha means nothing: its colours are taken as they are.
  const bool opaque = src.alphaType() == kOpaque_SkAlphaType;
  const uint32_t alpha_floor = opaque ? 0xFF000000u : 0;
  const YUVMatrix m = MatrixOf(CoefficientsOf(yuv_color_space));
  const int width = src.width(), height = src.height();
  const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
  auto plane_of = [&recycler](size_t bytes) {
    return recycler ? recycler->Take(bytes) : std::vector<uint8_t>(bytes);
  };
  std::vector<PlaneReadResult::Plane> planes(3);
  planes[0] = {plane_of(size_t(width) * height), size_t(width)};
  for (int i = 1; i < 3; ++i) {
    planes[i] = {plane_of(size_t(chroma_width) * chroma_height), size_t(chroma_width)};
  }
  const FixedRow luma_row = FixedRowOf(m, 0, 1);
  const FixedRow block_u = FixedRowOf(m, 1, 4);
  const FixedRow block_v = FixedRowOf(m, 2, 4);
  // Each pixel is read once, block by block: its luma is written and its colour summed into
  // the block's chroma.
  for (int cy = 0; cy < chroma_height; ++cy) {
    // With an odd height the last pair has one row: at height 5, cy = 2 gives rows = 1, and both
    // pointers name row 4 instead of running past the end.
    const int rows = std::min(2, height - 2 * cy);
    const uint32_t* source_rows[2] = {src.addr32(0, 2 * cy), src.addr32(0, 2 * cy + rows - 1)};
    uint8_t* luma_rows[2] = {planes[0].data.data() + size_t(2 * cy) * width,
                             planes[0].data.data() + size_t(2 * cy + rows - 1) * width};
    uint8_t* u = planes[1].data.data() + size_t(cy) * chroma_width;
    uint8_t* v = planes[2].data.data() + size_t(cy) * chroma_width;
    // Opaque rows of the usual video matrix take the vectorised converter that copies use.
    if (yuv_color_space == kRec709_Limited_SkYUVColorSpace &&
        src.rowBytes() <= size_t(std::numeric_limits<int>::max()) &&
        (opaque || RowsOpaque(source_rows, rows, width))) {
      ConvertToBt709Yuv420(reinterpret_cast<const uint8_t*>(source_rows[0]),
                           static_cast<int>(src.rowBytes()), width, rows, luma_rows[0], width,
                           {u, chroma_width, v, chroma_width, 1});
      continue;
    }
    for (int cx = 0; cx < chroma_width; ++cx) {
      const int columns = std::min(2, width - 2 * cx);
      uint32_t sum[3] = {0, 0, 0};
      for (int dy = 0; dy < rows; ++dy) {
        for (int dx = 0; dx < columns; ++dx) {
          const int x = 2 * cx + dx;
          const uint32_t pm = source_rows[dy][x] | alpha_floor;
          // A translucent pixel counts with its full colour, unweighted by alpha, as the planes
          // carry none.
          const uint32_t c = pm >> 24 == 0xFF ? pm : Unpremultiply(pm);
          const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
          luma_rows[dy][x] = ApplyFixed(luma_row, r, g, b);
          sum[0] += r;
          sum[1] += g;
          sum[2] += b;
        }
      }
      if (rows * columns == 4) {
        u[cx] = ApplyFixed(block_u, sum[0], sum[1], sum[2]);
        v[cx] = ApplyFixed(block_v, sum[0], sum[1], sum[2]);
        continue;
      }
      // Blocks cut by the right or bottom edge.
      const float n = float(rows * columns);
      // One or two pixels are left here, while block_u and block_v divide by 4, so the mean goes
      // through the float matrix.
      const float mean[3] = {float(sum[0]) / n, float(sum[1]) / n, float(sum[2]) / n};
      u[cx] = RoundToByte(Apply(m.rows[1], m.offsets[1], mean));
      v[cx] = RoundToByte(Apply(m.rows[2], m.offsets[2], mean));
    }
  }
  return std::make_unique<PlaneReadResult>(std::move(planes), recycler);
}

}  // namespace skia_raster
