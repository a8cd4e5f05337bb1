#ifndef PLATFORM_SKIA_SK_OVERDRAW_CANVAS_H_
#define PLATFORM_SKIA_SK_OVERDRAW_CANVAS_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_nway_canvas.h"

// Counts how often each pixel is drawn: every draw becomes its shape (images: their destination
// quad) added with alpha 1/255 in kPlus mode to the wrapped canvas, so the wrapped canvas's
// alpha holds the count. Colours, shaders and filters are dropped.
class LOOM_PLATFORM_EXPORT SkOverdrawCanvas : public SkNWayCanvas {
 public:
  explicit SkOverdrawCanvas(SkCanvas* canvas);

 protected:
  void OnCall(const Call& call) override;

 private:
  // The paint that counts one draw, keeping the shape-related settings of `paint`.
  static SkPaint CountingPaint(const SkPaint& paint);
  // Counts the destination quads of an image set.
  void CountImageSet(const Call& call);
};

#endif  // PLATFORM_SKIA_SK_OVERDRAW_CANVAS_H_
