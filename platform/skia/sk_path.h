#ifndef PLATFORM_SKIA_SK_PATH_H_
#define PLATFORM_SKIA_SK_PATH_H_

#include <cstdint>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_rrect.h"

enum class SkPathFillType { kWinding = 0, kEvenOdd = 1, kInverseWinding = 2, kInverseEvenOdd = 3 };

enum class SkPathVerb : uint8_t { kMove, kLine, kQuad, kCubic, kClose };

enum class SkPathDirection { kCW, kCCW };

// Contours of lines and Bézier curves.
class LOOM_PLATFORM_EXPORT SkPath {
 public:
  SkPath() = default;

  SkPath& moveTo(float x, float y);
  SkPath& moveTo(SkPoint p) { return moveTo(p.fX, p.fY); }
  SkPath& lineTo(float x, float y);
  SkPath& lineTo(SkPoint p) { return lineTo(p.fX, p.fY); }
  SkPath& quadTo(float x1, float y1, float x2, float y2);
  SkPath& cubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
  SkPath& close();
  // A contour through `count` points, closed when asked.
  SkPath& addPoly(const SkPoint points[], int count, bool close);
  SkPath& addRect(const SkRect& rect, SkPathDirection direction = SkPathDirection::kCW);
  // Clockwise contours of the rounded shape and of the ellipse.
  SkPath& addRRect(const SkRRect& rrect);
  SkPath& addOval(const SkRect& oval);

  // Empties the path, keeping its storage.
  SkPath& rewind();
  SkPath& reset();

  SkPathFillType getFillType() const { return fill_type_; }
  void setFillType(SkPathFillType fill_type) { fill_type_ = fill_type; }
  bool isInverseFillType() const {
    return fill_type_ == SkPathFillType::kInverseWinding ||
           fill_type_ == SkPathFillType::kInverseEvenOdd;
  }

  bool isEmpty() const { return verbs_.empty(); }
  bool isFinite() const;
  int countPoints() const { return static_cast<int>(points_.size()); }
  int countVerbs() const { return static_cast<int>(verbs_.size()); }
  SkPoint getPoint(int index) const;
  // Bounds of all points, control points included.
  SkRect getBounds() const;
  // Bounds of the curves themselves.
  SkRect computeTightBounds() const;

  void transform(const SkMatrix& matrix, SkPath* dst) const;
  void transform(const SkMatrix& matrix) { transform(matrix, this); }
  void offset(float dx, float dy) { transform(SkMatrix::Translate(dx, dy)); }

  const std::vector<SkPathVerb>& verbs() const { return verbs_; }
  const std::vector<SkPoint>& points() const { return points_; }

  friend bool operator==(const SkPath&, const SkPath&) = default;

 private:
  void InjectMoveToIfNeeded();

  std::vector<SkPathVerb> verbs_;
  std::vector<SkPoint> points_;
  SkPathFillType fill_type_ = SkPathFillType::kWinding;
  // Index of the current contour's first point; -1 before any moveTo or after close.
  int contour_start_ = -1;
  SkPoint last_move_;
};

#endif  // PLATFORM_SKIA_SK_PATH_H_
