/*
 * Renders a stroked path as an 8-bit coverage mask by letting cairo draw it in opaque black on an
 * A8 surface. StrokePath finds a pixel rectangle for the stroke inside the clip, replays the path
 * under the matrix, strokes it and copies the result into a MaskCoverage. The surface covers just
 * that rectangle, so drawing is shifted by its top-left corner and the copy addresses mask rows in
 * device coordinates again.
 */
#include "platform/skia/raster/stroke.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace skia_raster {

namespace {

// `p` advances by the points each verb consumes: one for a move or line, two for a quad, three for
// a cubic, none for a close.
void AddPath(cairo_t* cr, const SkPath& path) {
  const std::vector<SkPoint>& pts = path.points();
  size_t p = 0;
  SkPoint last = {0, 0};
  for (SkPathVerb verb : path.verbs()) {
    switch (verb) {
      case SkPathVerb::kMove:
        last = pts[p++];
        cairo_move_to(cr, last.fX, last.fY);
        break;
      case SkPathVerb::kLine:
        last = pts[p++];
        cairo_line_to(cr, last.fX, last.fY);
        break;
      case SkPathVerb::kQuad: {
        // Degree elevation to a cubic.
        SkPoint c = pts[p];
        SkPoint e = pts[p + 1];
        // From (0,0) through control (3,3) to (6,0), the cubic controls become (2,2) and (4,2).
        SkPoint c1 = last + (c - last) * (2.0f / 3.0f);
        SkPoint c2 = e + (c - e) * (2.0f / 3.0f);
        cairo_curve_to(cr, c1.fX, c1.fY, c2.fX, c2.fY, e.fX, e.fY);
        last = e;
        p += 2;
        break;
      }
      case SkPathVerb::kCubic:
        cairo_curve_to(cr, pts[p].fX, pts[p].fY, pts[p + 1].fX, pts[p + 1].fY, pts[p + 2].fX,
                       pts[p + 2].fY);
        last = pts[p + 2];
        p += 3;
        break;
      case SkPathVerb::kClose:
        cairo_close_path(cr);
        break;
    }
  }
}

cairo_line_cap_t Cap(SkPaint::Cap cap) {
  switch (cap) {
    case SkPaint::kRound_Cap:
      return CAIRO_LINE_CAP_ROUND;
    case SkPaint::kSquare_Cap:
      return CAIRO_LINE_CAP_SQUARE;
    case SkPaint::kButt_Cap:
      break;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t Join(SkPaint::Join join) {
  switch (join) {
    case SkPaint::kRound_Join:
      return CAIRO_LINE_JOIN_ROUND;
    case SkPaint::kBevel_Join:
      return CAIRO_LINE_JOIN_BEVEL;
    case SkPaint::kMiter_Join:
      break;
  }
  return CAIRO_LINE_JOIN_MITER;
}

}  // namespace

std::unique_ptr<MaskCoverage> StrokePath(const SkPath& path, const SkMatrix& matrix,
                                         const SkPaint& paint, const SkIRect& clip_bounds) {
  if (path.isEmpty() || !path.isFinite() || !matrix.isFinite() || matrix.hasPerspective()) {
    return nullptr;
  }
  bool hairline = paint.getStrokeWidth() == 0;
  // The longer image of the unit x and y vectors; Scale(2, 3) gives 3.
  float scale = std::max(std::hypot(matrix.getScaleX(), matrix.getSkewY()),
                         std::hypot(matrix.getSkewX(), matrix.getScaleY()));
  // Miter tips can extend well past the line, so the limit widens the margin: width 4, scale 3 and
  // limit 4 give 48 pixels.
  float reach = hairline ? 1 : paint.getStrokeWidth() * scale * std::max(1.0f, paint.getStrokeMiter());
  SkRect device = matrix.mapRect(path.getBounds()).makeOutset(reach + 1, reach + 1);
  // Finite points times a finite matrix can still overflow to infinity; the whole clip is then
  // used.
  if (!device.isFinite()) device = SkRect::Make(clip_bounds);
  SkIRect bounds = device.roundOut();
  if (!bounds.intersect(clip_bounds)) return nullptr;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, bounds.width(), bounds.height());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  // Cairo applies the later transform to points first, so the matrix runs before this shift.
  cairo_translate(cr, -bounds.fLeft, -bounds.fTop);
  cairo_matrix_t m;
  cairo_matrix_init(&m, matrix.getScaleX(), matrix.getSkewY(), matrix.getSkewX(), matrix.getScaleY(),
                    matrix.getTranslateX(), matrix.getTranslateY());
  cairo_transform(cr, &m);
  AddPath(cr, path);
  if (hairline) {
    // Cairo fixed the path's points in device space when they were added, but shapes the pen by
    // the matrix at stroke time. Resetting it here therefore keeps the geometry and makes the line
    // one device pixel wide.
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, 1);
  } else {
    cairo_set_line_width(cr, paint.getStrokeWidth());
  }
  cairo_set_line_cap(cr, Cap(paint.getStrokeCap()));
  cairo_set_line_join(cr, Join(paint.getStrokeJoin()));
  cairo_set_miter_limit(cr, paint.getStrokeMiter());
  cairo_set_antialias(cr, paint.isAntiAlias() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_stroke(cr);
  cairo_surface_flush(surface);

  auto mask = std::make_unique<MaskCoverage>(bounds);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < bounds.height(); ++y) {
    // Cairo may pad its rows, so each is copied separately at the mask's width.
    std::memcpy(mask->row(bounds.fTop + y), data + size_t(y) * size_t(stride), size_t(bounds.width()));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return mask;
}

}  // namespace skia_raster
