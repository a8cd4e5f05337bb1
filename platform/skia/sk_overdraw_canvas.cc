#include "platform/skia/sk_overdraw_canvas.h"

namespace {

constexpr SkColor4f kOneCount = {0, 0, 0, 1.0f / 255.0f};

}  // namespace

SkOverdrawCanvas::SkOverdrawCanvas(SkCanvas* canvas)
    : SkNWayCanvas(canvas->getBaseLayerSize().width(), canvas->getBaseLayerSize().height()) {
  addCanvas(canvas);
}

SkPaint SkOverdrawCanvas::CountingPaint(const SkPaint& paint) {
  SkPaint counting(kOneCount);
  counting.setBlendMode(SkBlendMode::kPlus);
  counting.setAntiAlias(paint.isAntiAlias());
  counting.setStyle(paint.getStyle());
  counting.setStrokeWidth(paint.getStrokeWidth());
  counting.setStrokeMiter(paint.getStrokeMiter());
  counting.setStrokeCap(paint.getStrokeCap());
  counting.setStrokeJoin(paint.getStrokeJoin());
  return counting;
}

void SkOverdrawCanvas::onDrawPaint(const SkPaint& paint) {
  SkNWayCanvas::onDrawPaint(CountingPaint(paint));
}

void SkOverdrawCanvas::onDrawRect(const SkRect& rect, const SkPaint& paint) {
  SkNWayCanvas::onDrawRect(rect, CountingPaint(paint));
}

void SkOverdrawCanvas::onDrawRRect(const SkRRect& rrect, const SkPaint& paint) {
  SkNWayCanvas::onDrawRRect(rrect, CountingPaint(paint));
}

void SkOverdrawCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  SkNWayCanvas::onDrawPath(path, CountingPaint(paint));
}

void SkOverdrawCanvas::onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                                    const SkPaint& paint) {
  SkNWayCanvas::onDrawPoints(mode, count, points, CountingPaint(paint));
}

void SkOverdrawCanvas::onDrawImage2(const SkImage* image, float left, float top,
                                    const SkSamplingOptions&, const SkPaint* paint) {
  SkNWayCanvas::onDrawRect(
      SkRect::MakeXYWH(left, top, float(image->width()), float(image->height())),
      CountingPaint(paint ? *paint : SkPaint()));
}

void SkOverdrawCanvas::onDrawImageRect2(const SkImage*, const SkRect&, const SkRect& dst,
                                        const SkSamplingOptions&, const SkPaint* paint,
                                        SrcRectConstraint) {
  SkNWayCanvas::onDrawRect(dst, CountingPaint(paint ? *paint : SkPaint()));
}

void SkOverdrawCanvas::onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4],
                                        QuadAAFlags aa_flags, const SkColor4f&, SkBlendMode) {
  SkNWayCanvas::onDrawEdgeAAQuad(rect, clip, aa_flags, kOneCount, SkBlendMode::kPlus);
}

void SkOverdrawCanvas::onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                             const SkPoint dst_clips[],
                                             const SkMatrix pre_view_matrices[],
                                             const SkSamplingOptions&, const SkPaint*,
                                             SrcRectConstraint) {
  int clip_index = 0;
  for (int i = 0; i < count; ++i) {
    const ImageSetEntry& entry = entries[i];
    const SkPoint* clip = nullptr;
    if (entry.fHasClip) {
      if (dst_clips) clip = dst_clips + clip_index;
      clip_index += 4;
    }
    bool has_matrix = entry.fMatrixIndex >= 0 && pre_view_matrices;
    for (SkCanvas* canvas : canvases()) {
      canvas->save();
      if (has_matrix) canvas->concat(pre_view_matrices[entry.fMatrixIndex]);
      canvas->experimental_DrawEdgeAAQuad(entry.fDstRect, clip, QuadAAFlags(entry.fAAFlags),
                                          kOneCount, SkBlendMode::kPlus);
      canvas->restore();
    }
  }
}
