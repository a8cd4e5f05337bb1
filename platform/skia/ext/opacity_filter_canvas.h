#ifndef PLATFORM_SKIA_EXT_OPACITY_FILTER_CANVAS_H_
#define PLATFORM_SKIA_EXT_OPACITY_FILTER_CANVAS_H_

#include "platform/skia/sk_nway_canvas.h"

namespace skia {

// Draws into another canvas with every paint's alpha scaled by `opacity` (clamped to [0, 1])
// and, when asked, images sampled nearest.
class OpacityFilterCanvas : public SkNWayCanvas {
 public:
  OpacityFilterCanvas(SkCanvas* canvas, float opacity, bool disable_image_filtering);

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
  SkPaint Filter(const SkPaint& paint) const;
  SkPaint Filter(const SkPaint* paint) const { return paint ? Filter(*paint) : Filter(SkPaint()); }
  SkSamplingOptions Sampling(const SkSamplingOptions& sampling) const;

  const float opacity_;
  const bool disable_image_filtering_;
};

}  // namespace skia

#endif  // PLATFORM_SKIA_EXT_OPACITY_FILTER_CANVAS_H_
