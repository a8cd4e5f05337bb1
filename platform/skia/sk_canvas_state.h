#ifndef PLATFORM_SKIA_SK_CANVAS_STATE_H_
#define PLATFORM_SKIA_SK_CANVAS_STATE_H_

// The canvas's saved states and the layers they carry; for the canvas's own files only.

#include <memory>

#include "platform/skia/raster/blitter.h"
#include "platform/skia/raster/clip.h"
#include "platform/skia/raster/row_order.h"
#include "platform/skia/sk_canvas.h"

struct SkCanvas::Layer {
  SkBitmap bitmap;  // empty when the layer draws nothing
  SkIPoint origin;
  SkPaint paint;
  SkMatrix matrix;  // at the save, for the layer's image filter
  // Saved layers are top-down; the base may not be.
  skia_raster::RowOrder rows = skia_raster::RowOrder::kTopDown;

  skia_raster::Target target() const { return {bitmap.pixmap(), origin, rows}; }
};

struct SkCanvas::State {
  SkMatrix matrix;
  skia_raster::Clip clip;
  // Set on the state a saveLayer pushed; composited when the state is popped.
  std::unique_ptr<Layer> layer;
};

#endif  // PLATFORM_SKIA_SK_CANVAS_STATE_H_
