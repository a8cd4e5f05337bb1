#include "platform/skia/raster/blitter.h"

#include <algorithm>
#include <cstddef>

#include "platform/skia/raster/blend.h"
#include "platform/skia/raster/parallel.h"
#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/raster/pixel_rows.h"

namespace skia_raster {

namespace {

// Below this many pixels a draw runs on the calling thread only: blending is bound by memory
// bandwidth, which more threads barely add to, so smaller draws (a tenth of a full-HD frame
// among them) lose more to waking the workers than the bands win.
constexpr int64_t kParallelArea = 1024 * 1024;
// Rows per band: enough work per band, few enough bands to share out evenly.
constexpr int kMinBandRows = 16;

std::vector<std::unique_ptr<BlitScratch>>& SpareScratch() {
  thread_local std::vector<std::unique_ptr<BlitScratch>> spare;
  return spare;
}

// The coverage of row y of `area`, shape and clip together; null for whole.
const uint8_t* RowCoverage(const Coverage* shape, const Clip& clip, const SkIRect& area, int y,
                           BlitScratch* scratch) {
  uint8_t* coverage = scratch->coverage.data();
  bool has_coverage = false;
  if (shape) {
    has_coverage = shape->NextRow(y, area.fLeft, area.fRight, coverage, &scratch->cursor);
  }
  clip.Apply(y, area.fLeft, area.fRight, coverage, &has_coverage);
  return has_coverage ? coverage : nullptr;
}

// The coverage of a row the shape found to be the repeated one, in place; null for whole.
const uint8_t* RepeatedCoverage(const CoverageCursor& cursor) {
  return cursor.repeat.partial ? cursor.row.data() : nullptr;
}

}  // namespace

LentBlitScratch::LentBlitScratch() {
  std::vector<std::unique_ptr<BlitScratch>>& spare = SpareScratch();
  if (spare.empty()) {
    scratch_ = std::make_unique<BlitScratch>();
    return;
  }
  scratch_ = std::move(spare.back());
  spare.pop_back();
}

LentBlitScratch::~LentBlitScratch() { SpareScratch().push_back(std::move(scratch_)); }

bool BlitArea(const Target& target, const Coverage* shape, const Clip& clip, SkIRect* area) {
  *area = clip.bounds();
  if (!area->intersect(target.DeviceBounds())) return false;
  return !shape || area->intersect(shape->bounds());
}

void BlitRows(const Target& target, const Coverage* shape, const Clip& clip, const Source& source,
              SkBlendMode mode, const SkIRect& area, int y0, int y1, BlitScratch* scratch) {
  const int width = area.width();
  if (scratch->coverage.size() < size_t(width)) scratch->coverage.resize(size_t(width));
  if (source.shader && scratch->colors.size() < size_t(width))
    scratch->colors.resize(size_t(width));
  uint32_t* colors = scratch->colors.data();
  // Bottom-up memory is walked up the image, in the order of its addresses, which the CPU's
  // prefetch follows best: walked down, a frame's draw costs up to twice as long. Shapes whose
  // rows are computed one from the last are still read downwards.
  const bool bottom_up = target.rows == RowOrder::kBottomUp;
  const bool upward = bottom_up && !(shape && shape->ReadsRowsInOrder());
  // Rows are stepped through rather than addressed each time: small draws have short rows.
  const SkPixmap& pixels = target.pixels;
  auto* dst_row = reinterpret_cast<uint8_t*>(pixels.writable_addr32(
      area.fLeft - target.origin.fX,
      MemoryRow(target.rows, pixels.height(), (upward ? y1 - 1 : y0) - target.origin.fY)));
  const auto row_bytes = static_cast<ptrdiff_t>(pixels.rowBytes());
  const ptrdiff_t row_step = bottom_up && !upward ? -row_bytes : row_bytes;
  scratch->cursor.Clear();
  // Rows the shape finds alike are read from the cursor in place, and split into runs once.
  const bool reads_repeats = shape && clip.IsRect();
  bool runs_split = false;
  // A target in RGBA order takes the source swapped into its order, except where the mode
  // weighs red and blue apart: there the target's rows turn to platform order to blend.
  const bool rgba = target.pixels.colorType() == kRGBA_8888_SkColorType;
  const bool swap_source = rgba && mode <= SkBlendMode::kLastSeparableMode;
  const bool swap_target = rgba && !swap_source;
  const uint32_t color = swap_source ? SwapRB(source.color) : source.color;
  const SolidRow uncovered = source.shader ? nullptr : UncoveredSolidRow(mode, color);
  for (int i = 0; i < y1 - y0; ++i) {
    const int y = upward ? y1 - 1 - i : y0 + i;
    // Stepped only between rows: memory may have no row past the last one drawn.
    if (i > 0) dst_row += row_step;
    const bool alike = reads_repeats && scratch->cursor.Repeats(shape, y, area.fLeft, area.fRight);
    const uint8_t* cov =
        alike ? RepeatedCoverage(scratch->cursor) : RowCoverage(shape, clip, area, y, scratch);
    auto* dst = reinterpret_cast<uint32_t*>(dst_row);
    if (swap_target) SwapRedBlue(dst, dst, width);
    if (!source.shader) {
      if (uncovered && !cov) {
        uncovered(dst, color, width);
      } else if (alike && cov) {
        if (!runs_split) SplitCoverage(cov, width, &scratch->runs);
        runs_split = true;
        BlendRunsSolid(mode, dst, color, cov, scratch->runs, uncovered);
      } else {
        BlendRowSolid(mode, dst, color, cov, width);
      }
    } else {
      const uint32_t* src =
          source.alpha == 255 ? source.shader->DirectRow(area.fLeft, y, width) : nullptr;
      if (!src) {
        source.shader->ShadeRow(area.fLeft, y, width, colors);
        ScaleRow(colors, source.alpha, width);
        src = colors;
      }
      if (swap_source) {
        SwapRedBlue(src, colors, width);
        src = colors;
      }
      BlendRow(mode, dst, src, cov, width);
    }
    if (swap_target) SwapRedBlue(dst, dst, width);
  }
}

int BlitBands(int64_t pixels, int rows) {
  if (BlitThreads(pixels) <= 1) return 1;
  return std::min(ParallelWidth() * 4, std::max(1, rows / kMinBandRows));
}

void Blit(const Target& target, const Coverage* shape, const Clip& clip, const Source& source,
          SkBlendMode mode) {
  if (mode == SkBlendMode::kDst) return;
  SkIRect area;
  if (!BlitArea(target, shape, clip, &area)) return;
  const int rows = area.height();
  const int bands = BlitBands(area.width64() * area.height64(), rows);
  if (bands <= 1) {
    LentBlitScratch scratch;
    BlitRows(target, shape, clip, source, mode, area, area.fTop, area.fBottom, scratch.get());
    return;
  }
  ParallelFor(bands, [&](int band) {
    int y0 = area.fTop + int(int64_t(rows) * band / bands);
    int y1 = area.fTop + int(int64_t(rows) * (band + 1) / bands);
    LentBlitScratch scratch;
    BlitRows(target, shape, clip, source, mode, area, y0, y1, scratch.get());
  });
}

int BlitThreads(int64_t pixels) { return pixels >= kParallelArea ? ParallelWidth() : 1; }

}  // namespace skia_raster
