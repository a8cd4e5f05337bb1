// The canvas's paint draws. A paint may carry an image filter, drawn through a layer, so these
// stand above the layer code.
#include <algorithm>

#include "platform/skia/raster/blit_batch.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_canvas_layer.h"
#include "platform/skia/sk_canvas_state.h"

namespace {

// Restricts an image draw to the part of `src` inside the image, moving `dst` to match.
bool ClipSrcToImage(const SkImage& image, SkRect* src, SkRect* dst) {
  // Works in place: `src` and `dst` are changed only when part of `src` sticks out, and false
  // means there is nothing to draw.
  SkRect bounds = SkRect::Make(image.bounds());
  if (!src->isFinite() || !dst->isFinite() || src->isEmpty() || dst->isEmpty()) return false;
  // A source already inside leaves both rectangles exactly as passed, with no rounding from a
  // remapping.
  if (bounds.contains(*src)) return true;
  SkRect clipped;
  if (!clipped.intersect(*src, bounds)) return false;
  // The mapping comes from the whole pair, so the texels that remain land where they would have.
  // With a 10 x 10 image, src (-5, 0, 15, 10) and dst (0, 0, 40, 20), src becomes (0, 0, 10, 10)
  // and dst (10, 0, 30, 20).
  SkMatrix m = SkMatrix::RectToRect(*src, *dst);
  *dst = m.mapRect(clipped);
  *src = clipped;
  return !dst->isEmpty();
}

}  // namespace

void SkCanvas::drawColor(const SkColor4f& color, SkBlendMode mode) {
  SkPaint paint(color);
  paint.setBlendMode(mode);
  drawPaint(paint);
}

void SkCanvas::onDrawPaint(const SkPaint& paint) {
  if (DrawsNothing()) return;
  // A paint with an image filter opens a layer here, composited when `layer` goes out of scope.
  // The draw must use `layer.paint()`, which has the filter and blend mode taken out, or they
  // would be applied twice.
  AutoFilterLayer layer(this, paint);
  skia_raster::BlitParts parts;
  // A null shape limits the draw by the clip alone.
  DrawShape(nullptr, layer.paint(paint), &parts);
}

void SkCanvas::onDrawRect(const SkRect& rect, const SkPaint& paint) {
  if (DrawsNothing()) return;
  // Only a fill bounds the layer by the rectangle: a stroke reaches outside it and would be cut
  // off.
  AutoFilterLayer layer(this, paint, paint.getStyle() == SkPaint::kFill_Style ? &rect : nullptr);
  const SkPaint& p = layer.paint(paint);
  if (p.getStyle() == SkPaint::kFill_Style) {
    const bool aa = p.isAntiAlias();
    const bool flags[4] = {aa, aa, aa, aa};
    bool whole = false;
    skia_raster::BlitParts parts;
    // Nothing outside the clip is drawn: a mask beyond it would be computed for nothing.
    parts.shape = RectShape(rect, top().matrix, flags, top().clip.bounds(), &whole);
    // A missing shape must end the draw here, since DrawShape takes null as the whole clip.
    if (parts.shape) DrawShape(parts.shape.get(), p, &parts);
    return;
  }
  SkPath path;
  path.addRect(rect);
  skia_raster::BlitParts parts;
  parts.shape = PathShape(path, p);
  if (parts.shape) DrawShape(parts.shape.get(), p, &parts);
}

void SkCanvas::onDrawRRect(const SkRRect& rrect, const SkPaint& paint) {
  // The qualified call skips virtual dispatch, so a subclass that overrides onDrawRect does not
  // see this draw as a second one.
  if (rrect.isRect()) return SkCanvas::onDrawRect(rrect.rect(), paint);
  SkPath path;
  path.addRRect(rrect);
  SkCanvas::onDrawPath(path, paint);
}

void SkCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  if (DrawsNothing()) return;
  AutoFilterLayer layer(this, paint);
  skia_raster::BlitParts parts;
  parts.shape = PathShape(path, layer.paint(paint));
  if (parts.shape) DrawShape(parts.shape.get(), layer.paint(paint), &parts);
}

void SkCanvas::onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                            const SkPaint& paint) {
  // The polygon case reads `points[0]`, so an empty list has to leave first.
  if (!points || count == 0) return;
  SkPaint stroke = paint;
  stroke.setStyle(SkPaint::kStroke_Style);
  SkPath path;
  switch (mode) {
    case kPolygon_PointMode:
      path.moveTo(points[0]);
      for (size_t i = 1; i < count; ++i) path.lineTo(points[i]);
      break;
    case kLines_PointMode:
      for (size_t i = 0; i + 1 < count; i += 2) path.moveTo(points[i]).lineTo(points[i + 1]);
      break;
    // Widths under 1 count as 1, so a zero width still leaves a dot. Sizes are local, before the
    // matrix: width 4 at (10, 10) gives (8, 8, 12, 12).
    case kPoints_PointMode: {
      // Each point is a dot as wide as the stroke: round for round caps, square otherwise.
      float half = std::max(paint.getStrokeWidth(), 1.0f) / 2;
      for (size_t i = 0; i < count; ++i) {
        SkRect dot = SkRect::MakeLTRB(points[i].fX - half, points[i].fY - half, points[i].fX + half,
                                      points[i].fY + half);
        if (paint.getStrokeCap() == SkPaint::kRound_Cap) {
          path.addOval(dot);
        } else {
          path.addRect(dot);
        }
      }
      // The outlines already have the full dot size; stroking them would widen the dots.
      stroke.setStyle(SkPaint::kFill_Style);
      break;
    }
  }
  SkCanvas::onDrawPath(path, stroke);
}

void SkCanvas::onDrawImage2(const SkImage* image, float left, float top,
                            const SkSamplingOptions& sampling, const SkPaint* paint) {
  // `image` must not be null, as its bounds are read here. The destination has the image's own
  // size, one texel to a local unit.
  SkCanvas::onDrawImageRect2(
      image, SkRect::Make(image->bounds()),
      SkRect::MakeXYWH(left, top, float(image->width()), float(image->height())), sampling, paint,
      kFast_SrcRectConstraint);
}

void SkCanvas::drawImageRect(const SkImage* image, const SkRect& dst,
                             const SkSamplingOptions& sampling, const SkPaint* paint) {
  if (!image) return;
  drawImageRect(image, SkRect::Make(image->bounds()), dst, sampling, paint,
                kFast_SrcRectConstraint);
}

void SkCanvas::onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                                const SkSamplingOptions& sampling, const SkPaint* paint,
                                SrcRectConstraint constraint) {
  if (DrawsNothing()) return;
  SkRect s = src;
  SkRect d = dst;
  if (!ClipSrcToImage(*image, &s, &d)) return;
  SkPaint defaults;
  // The layer is bounded by the destination left after clipping to the image, so the filter's
  // input ends where the image does.
  AutoFilterLayer layer(this, paint ? *paint : defaults, &d);
  const SkPaint& p = layer.paint(paint ? *paint : defaults);
  unsigned aa = p.isAntiAlias() ? kAll_QuadAAFlags : kNone_QuadAAFlags;
  DrawImageQuad(image, s, d, top().matrix, nullptr, aa, p.getAlphaf(), sampling, p, constraint);
}

void SkCanvas::onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                     const SkPoint dst_clips[], const SkMatrix pre_view_matrices[],
                                     const SkSamplingOptions& sampling, const SkPaint* paint,
                                     SrcRectConstraint constraint) {
  if (DrawsNothing()) return;
  SkPaint defaults;
  // One layer holds the whole set, so a filter sees the entries together and not one by one.
  AutoFilterLayer layer(this, paint ? *paint : defaults);
  const SkPaint& p = layer.paint(paint ? *paint : defaults);
  int clip_index = 0;
  for (int i = 0; i < count; ++i) {
    const ImageSetEntry& entry = entries[i];
    const SkPoint* clip = nullptr;
    if (entry.fHasClip) {
      if (dst_clips) clip = dst_clips + clip_index;
      // Counts on even when the entry is skipped below for want of an image; otherwise later
      // entries would take the wrong four points.
      clip_index += 4;
    }
    if (!entry.fImage) continue;
    SkMatrix matrix = top().matrix;
    if (entry.fMatrixIndex >= 0 && pre_view_matrices) {
      // The entry's own matrix applies to its points first, then the canvas matrix. A negative
      // index means it has none.
      matrix.preConcat(pre_view_matrices[entry.fMatrixIndex]);
    }
    SkRect src = entry.fSrcRect;
    SkRect dst = entry.fDstRect;
    // An entry with a clip quad keeps its rectangles as given and is checked only for emptiness.
    if (!clip && !ClipSrcToImage(*entry.fImage, &src, &dst)) continue;
    if (clip && (src.isEmpty() || dst.isEmpty())) continue;
    // Entry and paint alpha multiply: 0.5 and 0.5 draw at 0.25.
    DrawImageQuad(entry.fImage.get(), src, dst, matrix, clip, entry.fAAFlags,
                  entry.fAlpha * p.getAlphaf(), sampling, p, constraint);
  }
}
