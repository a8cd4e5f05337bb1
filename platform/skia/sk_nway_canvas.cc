#include "platform/skia/sk_nway_canvas.h"

#include <algorithm>
#include <utility>

SkNWayCanvas::SkNWayCanvas(int width, int height) : SkCanvas(width, height) {}

SkNWayCanvas::~SkNWayCanvas() = default;

void SkNWayCanvas::addCanvas(SkCanvas* canvas) {
  if (canvas) canvases_.push_back(canvas);
}

void SkNWayCanvas::removeCanvas(SkCanvas* canvas) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), canvas), canvases_.end());
}

void SkNWayCanvas::willSave() {
  for (SkCanvas* canvas : canvases_) canvas->save();
}

SkCanvas::SaveLayerStrategy SkNWayCanvas::getSaveLayerStrategy(const SaveLayerRec& rec) {
  for (SkCanvas* canvas : canvases_) canvas->saveLayer(rec);
  return kNoLayer_SaveLayerStrategy;
}

void SkNWayCanvas::willRestore() {
  for (SkCanvas* canvas : canvases_) canvas->restore();
}

void SkNWayCanvas::didConcat44(const SkM44& matrix) {
  for (SkCanvas* canvas : canvases_) canvas->concat(matrix);
}

void SkNWayCanvas::didSetM44(const SkM44& matrix) {
  for (SkCanvas* canvas : canvases_) canvas->setMatrix(matrix);
}

void SkNWayCanvas::didTranslate(float dx, float dy) {
  for (SkCanvas* canvas : canvases_) canvas->translate(dx, dy);
}

void SkNWayCanvas::didScale(float sx, float sy) {
  for (SkCanvas* canvas : canvases_) canvas->scale(sx, sy);
}

void SkNWayCanvas::onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias) {
  for (SkCanvas* canvas : canvases_) canvas->clipRect(rect, op, anti_alias);
  SkCanvas::onClipRect(rect, op, anti_alias);
}

void SkNWayCanvas::onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) {
  for (SkCanvas* canvas : canvases_) canvas->clipRRect(rrect, op, anti_alias);
  SkCanvas::onClipRRect(rrect, op, anti_alias);
}

void SkNWayCanvas::onClipPath(const SkPath& path, SkClipOp op, bool anti_alias) {
  for (SkCanvas* canvas : canvases_) canvas->clipPath(path, op, anti_alias);
  SkCanvas::onClipPath(path, op, anti_alias);
}

void SkNWayCanvas::onClipShader(sk_sp<SkShader> shader, SkClipOp op) {
  for (SkCanvas* canvas : canvases_) canvas->clipShader(shader, op);
  SkCanvas::onClipShader(std::move(shader), op);
}

void SkNWayCanvas::onDrawPaint(const SkPaint& paint) {
  for (SkCanvas* canvas : canvases_) canvas->drawPaint(paint);
}

void SkNWayCanvas::onDrawRect(const SkRect& rect, const SkPaint& paint) {
  for (SkCanvas* canvas : canvases_) canvas->drawRect(rect, paint);
}

void SkNWayCanvas::onDrawRRect(const SkRRect& rrect, const SkPaint& paint) {
  for (SkCanvas* canvas : canvases_) canvas->drawRRect(rrect, paint);
}

void SkNWayCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  for (SkCanvas* canvas : canvases_) canvas->drawPath(path, paint);
}

void SkNWayCanvas::onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                                const SkPaint& paint) {
  for (SkCanvas* canvas : canvases_) canvas->drawPoints(mode, count, points, paint);
}

void SkNWayCanvas::onDrawImage2(const SkImage* image, float left, float top,
                                const SkSamplingOptions& sampling, const SkPaint* paint) {
  for (SkCanvas* canvas : canvases_) canvas->drawImage(image, left, top, sampling, paint);
}

void SkNWayCanvas::onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                                    const SkSamplingOptions& sampling, const SkPaint* paint,
                                    SrcRectConstraint constraint) {
  for (SkCanvas* canvas : canvases_) {
    canvas->drawImageRect(image, src, dst, sampling, paint, constraint);
  }
}

void SkNWayCanvas::onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4], QuadAAFlags aa_flags,
                                    const SkColor4f& color, SkBlendMode mode) {
  for (SkCanvas* canvas : canvases_) {
    canvas->experimental_DrawEdgeAAQuad(rect, clip, aa_flags, color, mode);
  }
}

void SkNWayCanvas::onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                         const SkPoint dst_clips[], const SkMatrix pre_view_matrices[],
                                         const SkSamplingOptions& sampling, const SkPaint* paint,
                                         SrcRectConstraint constraint) {
  for (SkCanvas* canvas : canvases_) {
    canvas->experimental_DrawEdgeAAImageSet(entries, count, dst_clips, pre_view_matrices, sampling,
                                            paint, constraint);
  }
}
