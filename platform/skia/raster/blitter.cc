#include "platform/skia/raster/blitter.h"

#include <algorithm>
#include <vector>

#include "platform/skia/raster/blend.h"
#include "platform/skia/raster/parallel.h"

namespace skia_raster {

namespace {

// Below this many pixels a draw runs on the calling thread only: blending is bound by memory
// bandwidth, which more threads barely add to, so smaller draws (a tenth of a full-HD frame
// among them) lose more to waking the workers than the bands win.
constexpr int64_t kParallelArea = 1024 * 1024;
// Rows per band: enough work per band, few enough bands to share out evenly.
constexpr int kMinBandRows = 16;

void BlitRows(const Target& target, const Coverage* shape, const Clip& clip, const Source& source,
              SkBlendMode mode, const SkIRect& area, int y0, int y1) {
  int width = area.width();
  std::vector<uint8_t> coverage(static_cast<size_t>(width));
  std::vector<uint32_t> colors(source.shader ? size_t(width) : 0);
  // Rows are stepped through rather than addressed each time: small draws have short rows.
  auto* dst_row = reinterpret_cast<uint8_t*>(
      target.pixels.writable_addr32(area.fLeft - target.origin.fX, y0 - target.origin.fY));
  const size_t row_bytes = target.pixels.rowBytes();
  for (int y = y0; y < y1; ++y, dst_row += row_bytes) {
    bool has_coverage = false;
    if (shape) has_coverage = shape->Row(y, area.fLeft, area.fRight, coverage.data());
    clip.Apply(y, area.fLeft, area.fRight, coverage.data(), &has_coverage);
    auto* dst = reinterpret_cast<uint32_t*>(dst_row);
    const uint8_t* cov = has_coverage ? coverage.data() : nullptr;
    if (!source.shader) {
      BlendRowSolid(mode, dst, source.color, cov, width);
      continue;
    }
    const uint32_t* src = source.alpha == 255 ? source.shader->DirectRow(area.fLeft, y, width) : nullptr;
    if (!src) {
      source.shader->ShadeRow(area.fLeft, y, width, colors.data());
      ScaleRow(colors.data(), source.alpha, width);
      src = colors.data();
    }
    BlendRow(mode, dst, src, cov, width);
  }
}

}  // namespace

void Blit(const Target& target, const Coverage* shape, const Clip& clip, const Source& source,
          SkBlendMode mode) {
  if (mode == SkBlendMode::kDst) return;
  SkIRect area = clip.bounds();
  if (!area.intersect(target.DeviceBounds())) return;
  if (shape && !area.intersect(shape->bounds())) return;
  int64_t pixels = area.width64() * area.height64();
  int rows = area.height();
  int bands = 1;
  if (BlitThreads(pixels) > 1) {
    bands = std::min(ParallelWidth() * 4, std::max(1, rows / kMinBandRows));
  }
  if (bands <= 1) {
    BlitRows(target, shape, clip, source, mode, area, area.fTop, area.fBottom);
    return;
  }
  ParallelFor(bands, [&](int band) {
    int y0 = area.fTop + int(int64_t(rows) * band / bands);
    int y1 = area.fTop + int(int64_t(rows) * (band + 1) / bands);
    BlitRows(target, shape, clip, source, mode, area, y0, y1);
  });
}

int BlitThreads(int64_t pixels) { return pixels >= kParallelArea ? ParallelWidth() : 1; }

}  // namespace skia_raster
