#ifndef PLATFORM_SKIA_SK_OVERDRAW_CANVAS_H_
#define PLATFORM_SKIA_SK_OVERDRAW_CANVAS_H_

#include "platform/skia/sk_nway_canvas.h"

// Counts how often each pixel is drawn: every draw becomes its shape (images: their destination
// quad) added with alpha 1/255 in kPlus mode to the wrapped canvas, so the wrapped canvas's
// alpha holds the count. Colours, shaders and filters are dropped.
class SkOverdrawCanvas : public SkNWayCanvas {
 public:
  explicit SkOverdrawCanvas(SkCanvas* canvas);

 protected:
  void onDrawPaint(const SkPaint& paint) override;
  void onDrawRect(const SkRect& rect, const SkPaint& paint) override;
  void onDrawRRect(const SkRRect& rrect, const SkPaint& paint) override;
  void onDrawPath(const SkPath& path, const SkPaint& paint) override;
  void onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                    const SkPaint& paint) override;
  void onDrawImage2(const SkImage* image, float left, float top, const SkSamplingOptions& sampling,
                    const SkPaint* paint) override;
  void onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                        const SkSamplingOptions& sampling, const SkPaint* paint,
                        SrcRectConstraint constraint) override;
  void onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4], QuadAAFlags aa_flags,
                        const SkColor4f& color, SkBlendMode mode) override;
  void onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count, const SkPoint dst_clips[],
                             const SkMatrix pre_view_matrices[], const SkSamplingOptions& sampling,
                             const SkPaint* paint, SrcRectConstraint constraint) override;

 private:
  // The paint that counts one draw, keeping the shape-related settings of `paint`.
  static SkPaint CountingPaint(const SkPaint& paint);
};

#endif  // PLATFORM_SKIA_SK_OVERDRAW_CANVAS_H_
