#ifndef PLATFORM_SKIA_SK_CANVAS_LAYER_H_
#define PLATFORM_SKIA_SK_CANVAS_LAYER_H_

// The layer a filtered draw goes through; for the canvas's draws only.

#include "platform/skia/sk_canvas.h"

// Draws through a transparent layer that carries the paint's image filter and blend mode, as a
// filtered paint asks; false when the paint has no image filter.
class SkCanvas::AutoFilterLayer {
 public:
  // `bounds` (local) limits the layer to what the draw covers, so that the filter sees the
  // draw's edges as the edges of its input.
  AutoFilterLayer(SkCanvas* canvas, const SkPaint& paint, const SkRect* bounds = nullptr)
      : canvas_(canvas) {
    if (!paint.getImageFilter()) return;
    active_ = true;
    SkPaint layer_paint;
    layer_paint.setImageFilter(paint.refImageFilter());
    layer_paint.setBlendMode(paint.getBlendMode());
    canvas_->InternalSaveLayer(SaveLayerRec(bounds, &layer_paint));
    draw_paint_ = paint;
    draw_paint_.setImageFilter(nullptr);
    draw_paint_.setBlendMode(SkBlendMode::kSrcOver);
  }
  ~AutoFilterLayer() {
    if (active_) canvas_->InternalRestore();
  }
  const SkPaint& paint(const SkPaint& original) const { return active_ ? draw_paint_ : original; }

 private:
  SkCanvas* canvas_;
  bool active_ = false;
  SkPaint draw_paint_;
};

#endif  // PLATFORM_SKIA_SK_CANVAS_LAYER_H_
