/*
 * Keeps a rounded rectangle's radii consistent with its rect and derives the shape type from the
 * two. The constructors with radii, SetCornerRadii and Scale all end in Normalize, so GetType can
 * read the stored radii without checking them again. Normalization overwrites the radii, so values
 * lost to shrinking or to an empty rect do not come back when the rect later grows.
 */
#include "platform/gfx/geometry/rrect_f.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {
namespace {

// These indices must match both the order of radii_ and the values of RRectF::Corner, which is
// cast straight to an index.
constexpr int kUpperLeft = 0;
constexpr int kUpperRight = 1;
constexpr int kLowerRight = 2;
constexpr int kLowerLeft = 3;

Vector2dF SanitizedRadii(const Vector2dF& radii) {
  // `!(r > 0)` also catches NaN.
  if (!(radii.x() > 0) || !(radii.y() > 0)) return Vector2dF();
  return radii;
}

// The factor that makes `first + second` fit `length`, or 1 when they fit already.
double FitScale(double length, double first, double second) {
  // Added as doubles, so two large float radii cannot overflow to infinity. Example: radii 30 and
  // 10 on a length of 20 give 20 / 40 = 0.5.
  const double sum = first + second;
  return sum > length ? length / sum : 1.0;
}

// Within a relative float rounding of each other.
bool NearlyEqual(float a, float b) {
  // Dividing by two or scaling can leave rounding error, so the bound grows with the operands,
  // which must not be negative.
  return std::abs(a - b) <= 4 * std::numeric_limits<float>::epsilon() * std::max(a, b);
}

}  // namespace

RRectF::RRectF(const RectF& rect, float x_radius, float y_radius)
    : RRectF(rect, Vector2dF(x_radius, y_radius), Vector2dF(x_radius, y_radius),
             Vector2dF(x_radius, y_radius), Vector2dF(x_radius, y_radius)) {}

RRectF::RRectF(const RectF& rect, const Vector2dF& upper_left, const Vector2dF& upper_right,
               const Vector2dF& lower_right, const Vector2dF& lower_left)
    : rect_(rect), radii_{upper_left, upper_right, lower_right, lower_left} {
  Normalize();
}

void RRectF::Normalize() {
  if (rect_.IsEmpty()) {
    for (Vector2dF& radii : radii_) radii = Vector2dF();
    return;
  }
  for (Vector2dF& radii : radii_) radii = SanitizedRadii(radii);
  // The tightest of the four sides sets one factor for all corners, which preserves each corner's
  // proportions.
  const double scale =
      std::min({FitScale(rect_.width(), radii_[kUpperLeft].x(), radii_[kUpperRight].x()),
                FitScale(rect_.width(), radii_[kLowerLeft].x(), radii_[kLowerRight].x()),
                FitScale(rect_.height(), radii_[kUpperLeft].y(), radii_[kLowerLeft].y()),
                FitScale(rect_.height(), radii_[kUpperRight].y(), radii_[kLowerRight].y())});
  if (scale >= 1) return;
  for (Vector2dF& radii : radii_) {
    // Sanitized again because an infinite radius gives scale 0, and infinity times 0 is NaN, which
    // becomes a square corner here.
    radii = SanitizedRadii(
        Vector2dF(static_cast<float>(radii.x() * scale), static_cast<float>(radii.y() * scale)));
  }
}

RRectF::Type RRectF::GetType() const {
  if (rect_.IsEmpty()) return Type::kEmpty;
  const Vector2dF& first = radii_[kUpperLeft];
  const bool all_equal = std::all_of(std::begin(radii_), std::end(radii_),
                                     [&first](const Vector2dF& r) { return r == first; });
  if (!all_equal) return Type::kComplex;
  if (first.IsZero()) return Type::kRect;
  // Tested before the circular case, so a full circle reports kOval rather than kSingle.
  if (NearlyEqual(first.x(), rect_.width() / 2) && NearlyEqual(first.y(), rect_.height() / 2)) {
    return Type::kOval;
  }
  return first.x() == first.y() ? Type::kSingle : Type::kSimple;
}

void RRectF::SetCornerRadii(Corner corner, const Vector2dF& radii) {
  // An oversized value here can shrink the other three corners as well.
  radii_[static_cast<int>(corner)] = radii;
  Normalize();
}

void RRectF::Scale(float x_scale, float y_scale) {
  rect_.Scale(x_scale, y_scale);
  for (Vector2dF& radii : radii_) radii.Scale(x_scale, y_scale);
  Normalize();
}

std::string RRectF::ToString() const {
  return rect_.ToString() + ", rounded corners: " + radii_[kUpperLeft].ToString() + ";" +
         radii_[kUpperRight].ToString() + ";" + radii_[kLowerRight].ToString() + ";" +
         radii_[kLowerLeft].ToString();
}

}  // namespace gfx
