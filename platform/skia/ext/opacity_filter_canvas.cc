#include "platform/skia/ext/opacity_filter_canvas.h"

#include <algorithm>
#include <cmath>

namespace skia {

OpacityFilterCanvas::OpacityFilterCanvas(SkCanvas* canvas, float opacity,
                                         bool disable_image_filtering)
    : SkNWayCanvas(canvas->getBaseLayerSize().width(), canvas->getBaseLayerSize().height()),
      opacity_(std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f)),
      disable_image_filtering_(disable_image_filtering) {
  // Start from where the wrapped canvas stands, before it is added to hear of changes.
  clipRect(SkRect::Make(canvas->getDeviceClipBounds()));
  setMatrix(canvas->getTotalMatrix());
  addCanvas(canvas);
}

SkPaint OpacityFilterCanvas::Filter(const SkPaint& paint) const {
  SkPaint filtered = paint;
  filtered.setAlphaf(paint.getAlphaf() * opacity_);
  return filtered;
}

SkSamplingOptions OpacityFilterCanvas::Sampling(const SkSamplingOptions& sampling) const {
  return disable_image_filtering_ ? SkSamplingOptions() : sampling;
}

void OpacityFilterCanvas::onDrawPaint(const SkPaint& paint) { SkNWayCanvas::onDrawPaint(Filter(paint)); }

void OpacityFilterCanvas::onDrawRect(const SkRect& rect, const SkPaint& paint) {
  SkNWayCanvas::onDrawRect(rect, Filter(paint));
}

void OpacityFilterCanvas::onDrawRRect(const SkRRect& rrect, const SkPaint& paint) {
  SkNWayCanvas::onDrawRRect(rrect, Filter(paint));
}

void OpacityFilterCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  SkNWayCanvas::onDrawPath(path, Filter(paint));
}

void OpacityFilterCanvas::onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                                       const SkPaint& paint) {
  SkNWayCanvas::onDrawPoints(mode, count, points, Filter(paint));
}

void OpacityFilterCanvas::onDrawImage2(const SkImage* image, float left, float top,
                                       const SkSamplingOptions& sampling, const SkPaint* paint) {
  SkPaint filtered = Filter(paint);
  SkNWayCanvas::onDrawImage2(image, left, top, Sampling(sampling), &filtered);
}

void OpacityFilterCanvas::onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                                           const SkSamplingOptions& sampling, const SkPaint* paint,
                                           SrcRectConstraint constraint) {
  SkPaint filtered = Filter(paint);
  SkNWayCanvas::onDrawImageRect2(image, src, dst, Sampling(sampling), &filtered, constraint);
}

void OpacityFilterCanvas::onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4],
                                           QuadAAFlags aa_flags, const SkColor4f& color,
                                           SkBlendMode mode) {
  SkColor4f faded = color;
  faded.fA *= opacity_;
  SkNWayCanvas::onDrawEdgeAAQuad(rect, clip, aa_flags, faded, mode);
}

void OpacityFilterCanvas::onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                                const SkPoint dst_clips[],
                                                const SkMatrix pre_view_matrices[],
                                                const SkSamplingOptions& sampling,
                                                const SkPaint* paint, SrcRectConstraint constraint) {
  SkPaint filtered = Filter(paint);
  SkNWayCanvas::onDrawEdgeAAImageSet2(entries, count, dst_clips, pre_view_matrices,
                                      Sampling(sampling), &filtered, constraint);
}

}  // namespace skia
