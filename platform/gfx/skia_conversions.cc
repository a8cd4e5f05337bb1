/*
 * Converts transforms, rectangles and rounded rectangles between the geometry types and Skia's.
 * Matrices pass through a column-major array of 16 floats, and the 3x3 forms are built on the 4x4
 * ones. Rectangles are carried as origin and size.
 */
#include "platform/gfx/skia_conversions.h"

namespace gfx {

SkM44 TransformToSkM44(const Transform& transform) {
  float elements[16];
  transform.GetColMajorF(elements);
  return SkM44::ColMajor(elements);
}

Transform SkM44ToTransform(const SkM44& matrix) {
  float elements[16];
  matrix.getColMajor(elements);
  return Transform::ColMajorF(elements);
}

SkMatrix TransformToFlattenedSkMatrix(const Transform& transform) {
  return TransformToSkM44(transform).asM33();
}

Transform SkMatrixToTransform(const SkMatrix& matrix) { return SkM44ToTransform(SkM44(matrix)); }

SkRect RectToSkRect(const Rect& rect) {
  return SkRect::MakeXYWH(rect.x(), rect.y(), rect.width(), rect.height());
}

SkRect RectFToSkRect(const RectF& rect) {
  return SkRect::MakeXYWH(rect.x(), rect.y(), rect.width(), rect.height());
}

RectF SkRectToRectF(const SkRect& rect) {
  return RectF(rect.x(), rect.y(), rect.width(), rect.height());
}

SkRRect RRectFToSkRRect(const RRectF& rrect) {
  // SkRRect takes its radii clockwise from the upper left, so this order must stay; swapping two
  // entries would round the wrong corners.
  const RRectF::Corner corners[4] = {RRectF::Corner::kUpperLeft, RRectF::Corner::kUpperRight,
                                     RRectF::Corner::kLowerRight, RRectF::Corner::kLowerLeft};
  SkVector radii[4];
  for (int i = 0; i < 4; ++i) {
    Vector2dF r = rrect.GetCornerRadii(corners[i]);
    radii[i] = {r.x(), r.y()};
  }
  SkRRect result;
  result.setRectRadii(RectFToSkRect(rrect.rect()), radii);
  return result;
}

}  // namespace gfx
