/*
 * Narrows a device clip step by step and multiplies its coverage into rows being drawn. Beyond the
 * bounds the clip holds a mask or a polygon, never both; with neither, the whole of the bounds is
 * covered. Combining with a general shape reads the present clip through Apply, multiplies in the
 * shape and stores the product in a new mask. Simpler cases only shrink the bounds or share the
 * mask or polygon they are given.
 */
#include "platform/skia/raster/clip.h"

#include <algorithm>
#include <vector>

#include "platform/skia/raster/pixel_convert.h"

namespace skia_raster {

void Clip::IntersectRect(const SkIRect& rect) {
  // While some overlap remains, the mask or polygon stays as it is, since only its part inside the
  // bounds is read.
  if (!bounds_.intersect(rect)) {
    bounds_ = SkIRect::MakeEmpty();
    mask_.reset();
    polygon_.reset();
  }
}

void Clip::Combine(const Coverage* shape, ClipOp op, bool whole_pixels) {
  if (IsEmpty()) return;
  SkIRect shape_bounds = shape ? shape->bounds() : SkIRect::MakeEmpty();
  if (!keeps_coverage_) return CombineBounds(shape_bounds, op);
  if (op == ClipOp::kIntersect) {
    if (shape_bounds.isEmpty() || !SkIRect::Intersects(bounds_, shape_bounds)) {
      IntersectRect(SkIRect::MakeEmpty());
      return;
    }
    if (whole_pixels) {
      IntersectRect(shape_bounds);
      // A clip that already has a mask or polygon goes on and is redrawn as a mask of the smaller
      // bounds.
      if (IsRect()) return;
    }
  } else if (shape_bounds.isEmpty() || !SkIRect::Intersects(bounds_, shape_bounds)) {
    return;
  }
  SkIRect new_bounds = bounds_;
  if (op == ClipOp::kIntersect) new_bounds.intersect(shape_bounds);
  // Drawn into a new mask because the old one may be shared with saved states.
  auto mask = std::make_shared<MaskCoverage>(new_bounds);
  std::vector<uint8_t> shape_row(size_t(new_bounds.width()));
  CoverageCursor cursor;
  for (int y = new_bounds.fTop; y < new_bounds.fBottom; ++y) {
    uint8_t* out = mask->row(y);
    bool has = false;
    Apply(y, new_bounds.fLeft, new_bounds.fRight, out, &has);
    if (!has) std::fill(out, out + new_bounds.width(), uint8_t{255});
    // The part of the row the shape spans.
    int x0 = std::max(new_bounds.fLeft, shape_bounds.fLeft);
    int x1 = std::min(new_bounds.fRight, shape_bounds.fRight);
    bool row_in_shape = y >= shape_bounds.fTop && y < shape_bounds.fBottom && x0 < x1;
    if (op == ClipOp::kIntersect) {
      if (!row_in_shape) {
        std::fill(out, out + new_bounds.width(), uint8_t{0});
        continue;
      }
      std::fill(out, out + (x0 - new_bounds.fLeft), uint8_t{0});
      std::fill(out + (x1 - new_bounds.fLeft), out + new_bounds.width(), uint8_t{0});
    }
    if (!row_in_shape) continue;
    // The shape is not null here, as a null one has empty bounds and returned above. A false
    // result means whole coverage, and shape_row is then not read.
    bool partial = shape->NextRow(y, x0, x1, shape_row.data(), &cursor);
    uint8_t* span = out + (x0 - new_bounds.fLeft);
    if (!has) {
      // The row was whole, so the shape's coverage is the result as it is (c * 255 / 255 = c).
      if (partial) {
        for (int i = 0; i < x1 - x0; ++i) {
          const uint8_t c = shape_row[size_t(i)];
          span[i] = op == ClipOp::kDifference ? static_cast<uint8_t>(255 - c) : c;
        }
      } else if (op == ClipOp::kDifference) {
        std::fill(span, span + (x1 - x0), uint8_t{0});
      }
      continue;
    }
    for (int i = 0; i < x1 - x0; ++i) {
      // A difference multiplies by what the shape leaves free. Clip coverage 100 and shape
      // coverage 102 give 100 * 102 / 255 = 40 for an intersection and 100 * 153 / 255 = 60 for a
      // difference.
      uint32_t c = partial ? shape_row[size_t(i)] : 255;
      if (op == ClipOp::kDifference) c = 255 - c;
      span[i] = static_cast<uint8_t>(MulDiv255(span[i], c));
    }
  }
  // Replaced only after the loop, because Apply reads the old mask or polygon for each row. The
  // polygon must go, or Apply would prefer it to the new mask.
  bounds_ = new_bounds;
  mask_ = std::move(mask);
  polygon_.reset();
}

void Clip::CombineBounds(const SkIRect& shape_bounds, ClipOp op) {
  // A difference can leave any pixel of the bounds partly covered.
  if (op == ClipOp::kIntersect) IntersectRect(shape_bounds);
}

void Clip::CombineMask(std::shared_ptr<const MaskCoverage> shape, ClipOp op) {
  // Intersected with a whole rectangle, the mask's coverage is the result as it is.
  if (op == ClipOp::kIntersect && keeps_coverage_ && IsRect() && shape &&
      bounds_.intersect(shape->bounds())) {
    mask_ = std::move(shape);
    return;
  }
  Combine(shape.get(), op, false);
}

void Clip::IntersectKept(std::shared_ptr<const PolygonCoverage> polygon) {
  // A kept polygon can only keep or clear whole pixels, so partial edge coverage needs a mask.
  if (!IsRect() || polygon->anti_alias()) {
    return Combine(polygon.get(), ClipOp::kIntersect, false);
  }
  if (!bounds_.intersect(polygon->bounds())) return IntersectRect(SkIRect::MakeEmpty());
  polygon_ = std::move(polygon);
}

// A plain rectangle leaves both outputs untouched; a caller that still sees has_coverage false
// must take the row as whole.
void Clip::Apply(int y, int x0, int x1, uint8_t* coverage, bool* has_coverage) const {
  if (polygon_) return ApplyPolygon(y, x0, x1, coverage, has_coverage);
  if (!mask_) return;
  const uint8_t* row = mask_->row(y) + (x0 - mask_->bounds().fLeft);
  if (!*has_coverage) {
    std::copy(row, row + (x1 - x0), coverage);
    *has_coverage = true;
    return;
  }
  for (int i = 0; i < x1 - x0; ++i) coverage[i] = static_cast<uint8_t>(MulDiv255(coverage[i], row[i]));
}

void Clip::ApplyPolygon(int y, int x0, int x1, uint8_t* coverage, bool* has_coverage) const {
  Span spans[PolygonCoverage::kMaxPoints];
  const size_t runs = polygon_->Spans(y, x0, x1, spans);
  // Coverage times whole coverage is itself (c * 255 / 255 = c): only the pixels outside the runs
  // change, to none.
  if (!*has_coverage) std::fill(coverage, coverage + (x1 - x0), uint8_t{255});
  *has_coverage = true;
  // Clears the gaps between runs, which must come in ascending order. For [10, 20) with runs [12,
  // 15) and [17, 18), it clears 10-11, 15-16 and 18-19; without runs, the whole row.
  int from = x0;
  for (size_t i = 0; i < runs; ++i) {
    std::fill(coverage + (from - x0), coverage + (spans[i].from - x0), uint8_t{0});
    from = spans[i].to;
  }
  std::fill(coverage + (from - x0), coverage + (x1 - x0), uint8_t{0});
}

}  // namespace skia_raster
