#ifndef PLATFORM_SKIA_RASTER_BLIT_BATCH_H_
#define PLATFORM_SKIA_RASTER_BLIT_BATCH_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/skia/raster/blitter.h"
#include "platform/skia/raster/clip.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_shader.h"

namespace skia_raster {

// What a queued blit's shape and source point into, kept until it is drawn.
struct BlitParts {
  std::unique_ptr<Coverage> shape;
  std::unique_ptr<Coverage> masked;
  std::unique_ptr<ShaderContext> content;
  // Holds the shaders, filters and images the contexts read.
  SkPaint paint;
};

// Blits queued in draw order and drawn together: a run of many small draws, each too small to
// split on its own, is drawn on several threads in horizontal bands of the run's rows. Each band
// draws every blit clipped to its rows, in order, so the pixels are those of drawing the blits
// one by one.
class BlitBatch {
 public:
  BlitBatch();
  BlitBatch(const BlitBatch&) = delete;
  BlitBatch& operator=(const BlitBatch&) = delete;
  ~BlitBatch();

  bool empty() const { return blits_.empty(); }
  // Queues a blit as Blit() would draw it, keeping `parts`; draws the queue first when it is
  // full.
  void Add(const Target& target, const Coverage* shape, const Clip& clip, const Source& source,
           SkBlendMode mode, BlitParts parts);
  // Draws every queued blit and empties the queue.
  void Flush();

 private:
  struct Queued {
    Target target;
    const Coverage* shape;
    Clip clip;
    Source source;
    SkBlendMode mode;
    SkIRect area;
    BlitParts parts;
  };

  void DrawRows(int y0, int y1, BlitScratch* scratch) const;
  // Splits the queue's rows into at most `bands` bands of about as many pixels, in `cuts_`.
  void CutBands(int bands);

  std::vector<Queued> blits_;
  SkIRect bounds_ = SkIRect::MakeEmpty();
  int64_t pixels_ = 0;
  // Kept from flush to flush: pixel counts per row, and band edges (rows).
  std::vector<int64_t> row_pixels_;
  std::vector<int> cuts_;
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_BLIT_BATCH_H_
