#ifndef PLATFORM_SKIA_RASTER_BLITTER_H_
#define PLATFORM_SKIA_RASTER_BLITTER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/skia/raster/blend.h"
#include "platform/skia/raster/clip.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/row_order.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_shader.h"

namespace skia_raster {

// Where a draw lands: premultiplied 32-bit pixels (platform or RGBA order) whose top-left pixel
// is at `origin` in device space, their rows in memory in `rows` order.
struct Target {
  SkPixmap pixels;
  SkIPoint origin;
  RowOrder rows = RowOrder::kTopDown;

  SkIRect DeviceBounds() const {
    return SkIRect::MakeXYWH(origin.fX, origin.fY, pixels.width(), pixels.height());
  }
};

// What a draw paints: a shader's colours or one colour, scaled by `alpha`.
struct Source {
  uint32_t color = 0;  // premultiplied, used when there is no shader
  const ShaderContext* shader = nullptr;
  uint8_t alpha = 255;
};

// Blends the source into the target where the shape (everything, when null) and the clip cover
// it. Large areas are split into bands drawn in parallel.
void Blit(const Target& target, const Coverage* shape, const Clip& clip, const Source& source,
          SkBlendMode mode);

// How many threads a blit over this many pixels runs on.
int BlitThreads(int64_t pixels);

// Row buffers of one thread's blits, kept from draw to draw.
struct BlitScratch {
  std::vector<uint8_t> coverage;
  std::vector<uint32_t> colors;
  CoverageCursor cursor;
  std::vector<CoverageRun> runs;
};

// Row buffers lent by the calling thread for one blit and taken back after it, so that draws,
// and the bands of parallel ones, allocate none once the thread has drawn a row as wide. A blit
// started while another is under way on the thread gets buffers of its own.
class LentBlitScratch {
 public:
  LentBlitScratch();
  LentBlitScratch(const LentBlitScratch&) = delete;
  LentBlitScratch& operator=(const LentBlitScratch&) = delete;
  ~LentBlitScratch();

  BlitScratch* get() { return scratch_.get(); }

 private:
  std::unique_ptr<BlitScratch> scratch_;
};

// The device pixels a blit may touch; false when there are none.
bool BlitArea(const Target& target, const Coverage* shape, const Clip& clip, SkIRect* area);
// Blits rows [y0, y1) of `area` (from BlitArea) only.
void BlitRows(const Target& target, const Coverage* shape, const Clip& clip, const Source& source,
              SkBlendMode mode, const SkIRect& area, int y0, int y1, BlitScratch* scratch);
// How many bands of rows a blit over this many pixels and rows is split into.
int BlitBands(int64_t pixels, int rows);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_BLITTER_H_
