/*
 * Works out how far a list of filters spreads pixels, and maps rectangles through the list in
 * either direction. Each operation turns the current rectangle into a larger or equal one, which
 * becomes the input of the next; the reverse mapping walks the list backwards. Edges are computed
 * in double and rounded outward to int after each operation, so the result errs towards being too
 * large.
 */
#include "platform/cc/paint/filter_operations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace cc {

namespace {

// A Gaussian blur reaches this many standard deviations before it fades out.
constexpr float kBlurSigmaReach = 3.f;

// Parameters come from clients: negative and NaN values reach nowhere.
float NonNegative(float value) { return value > 0 ? value : 0; }

// A deviation of 2 reaches 6 pixels; a negative or NaN one reaches 0.
float BlurReach(float std_deviation) { return kBlurSigmaReach * NonNegative(std_deviation); }

// Distances here are in the filters' own space, with no matrix applied. The cases that yield 0
// keep every pixel in place.
float FilterMovement(const FilterOperation& op) {
  switch (op.type()) {
    case FilterOperation::BLUR:
      return BlurReach(op.amount());
    case FilterOperation::DROP_SHADOW:
      // Takes the larger axis of the offset, not its diagonal length. The conversion to double
      // comes before abs() because the lowest int has no positive counterpart.
      return BlurReach(op.amount()) +
             static_cast<float>(
                 std::max(std::abs(static_cast<double>(op.drop_shadow_offset().x())),
                          std::abs(static_cast<double>(op.drop_shadow_offset().y()))));
    case FilterOperation::ZOOM:
      return static_cast<float>(std::max(op.zoom_inset(), 0));
    case FilterOperation::STRETCH:
      // abs() already removes the sign, so NonNegative() matters only for NaN, which it turns into
      // 0.
      return NonNegative(std::abs(op.amount()));
    case FilterOperation::REFERENCE:
      return op.image_filter() ? FilterOperations::kReferenceFilterMaxPixelMovement : 0.f;
    default:
      return 0.f;
  }
}

// FilterEdges in double, so that int coordinates keep every bit until the outward rounding.
struct FilterEdges {
  // right() and bottom() are exclusive edges, so the width is right minus left with no correction.
  explicit FilterEdges(const gfx::Rect& rect)
      : left(rect.x()), top(rect.y()), right(rect.right()), bottom(rect.bottom()) {}

  void Outset(double dx, double dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void Offset(double dx, double dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  gfx::Rect ToEnclosingRect() const {
    gfx::Rect rect;
    // Floor for the near edges and ceil for the far ones: 8.5 to 41.5 becomes 8 to 42, so partly
    // covered pixels are kept.
    rect.SetByBounds(ClampToInt(std::floor(left)), ClampToInt(std::floor(top)),
                     ClampToInt(std::ceil(right)), ClampToInt(std::ceil(bottom)));
    return rect;
  }

  // NaN (from a matrix holding infinities) becomes 0.
  static int ClampToInt(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    // Converting an out-of-range double to int is undefined, so the clamp comes first. Both int
    // limits are exact in double.
    return static_cast<int>(std::clamp(value, kMin, kMax));
  }

  double left;
  double top;
  double right;
  double bottom;
};

// The 2-D linear part of the filter matrix, applied to distances and offsets.
class Linear {
 public:
  // The x axis maps to (a_, b_) and the y axis to (c_, d_); translation is left out because
  // distances do not depend on it.
  explicit Linear(const gfx::Transform& m)
      : a_(m.rc(0, 0)), b_(m.rc(1, 0)), c_(m.rc(0, 1)), d_(m.rc(1, 1)) {}

  // Per-axis reach of a disc of radius `r`, bounded by its bounding square's image.
  double ReachX(double r) const { return (std::abs(a_) + std::abs(c_)) * r; }
  // Absolute values keep a reach positive under flips and add up both axes' shares under rotation.
  double ReachY(double r) const { return (std::abs(b_) + std::abs(d_)) * r; }
  // Signs are kept here, unlike for a reach, because an offset has a direction.
  double MapX(double x, double y) const { return a_ * x + c_ * y; }
  double MapY(double x, double y) const { return b_ * x + d_ * y; }

 private:
  double a_;
  double b_;
  double c_;
  double d_;
};

// Maps one rectangle through one operation. `reverse` matters only for the drop shadow; a blur
// spreads equally both ways.
gfx::Rect MapRectForOperation(const FilterOperation& op, const gfx::Rect& rect,
                              const Linear& linear, bool reverse) {
  // Without this, outsetting would grow an empty rectangle into a visible one.
  if (rect.IsEmpty()) return rect;
  FilterEdges edges(rect);
  switch (op.type()) {
    case FilterOperation::BLUR: {
      const double reach = BlurReach(op.amount());
      edges.Outset(linear.ReachX(reach), linear.ReachY(reach));
      return edges.ToEnclosingRect();
    }
    case FilterOperation::DROP_SHADOW: {
      // The source stays; its blurred copy lands at the offset (or comes from it, in reverse).
      const double reach = BlurReach(op.amount());
      const double sign = reverse ? -1 : 1;
      const double x = op.drop_shadow_offset().x();
      const double y = op.drop_shadow_offset().y();
      edges.Outset(linear.ReachX(reach), linear.ReachY(reach));
      edges.Offset(sign * linear.MapX(x, y), sign * linear.MapY(x, y));
      gfx::Rect result = edges.ToEnclosingRect();
      // Keeps the unblurred source in the bounds: it is drawn in place forward, and in reverse it
      // is input needed at the same position.
      result.Union(rect);
      return result;
    }
    case FilterOperation::REFERENCE: {
      if (!op.image_filter()) return rect;
      const double reach = FilterOperations::kReferenceFilterMaxPixelMovement;
      edges.Outset(linear.ReachX(reach), linear.ReachY(reach));
      return edges.ToEnclosingRect();
    }
    default:
      // Colour filters keep every pixel in place; zoom and stretch move pixels only within
      // the input's bounds.
      return rect;
  }
}

}  // namespace

FilterOperations::FilterOperations() = default;
FilterOperations::FilterOperations(std::vector<FilterOperation>&& operations)
    : operations_(std::move(operations)) {}
FilterOperations::FilterOperations(const FilterOperations& other) = default;
FilterOperations::FilterOperations(FilterOperations&& other) = default;
FilterOperations& FilterOperations::operator=(const FilterOperations& other) = default;
FilterOperations& FilterOperations::operator=(FilterOperations&& other) = default;
FilterOperations::~FilterOperations() = default;

bool FilterOperations::HasFilterThatMovesPixels() const {
  return std::any_of(operations_.begin(), operations_.end(),
                     [](const FilterOperation& op) { return op.MovesPixels(); });
}

bool FilterOperations::HasReferenceFilter() const {
  return std::any_of(operations_.begin(), operations_.end(), [](const FilterOperation& op) {
    return op.type() == FilterOperation::REFERENCE;
  });
}

// Adding the reaches assumes that each step moves pixels in the same direction, which gives an
// upper bound for the chain.
float FilterOperations::MaximumPixelMovement() const {
  float movement = 0;
  for (const FilterOperation& op : operations_) movement += FilterMovement(op);
  return movement;
}

// The same linear part serves every step, as all filters share one space.
gfx::Rect FilterOperations::MapRect(const gfx::Rect& rect, const gfx::Transform& matrix) const {
  const Linear linear(matrix);
  gfx::Rect result = rect;
  for (const FilterOperation& op : operations_)
    result = MapRectForOperation(op, result, linear, false);
  return result;
}

gfx::Rect FilterOperations::MapRectReverse(const gfx::Rect& rect,
                                           const gfx::Transform& matrix) const {
  const Linear linear(matrix);
  gfx::Rect result = rect;
  // Starts from the last operation, whose output is the final picture, and works back to the first
  // one's input.
  for (auto it = operations_.rbegin(); it != operations_.rend(); ++it)
    result = MapRectForOperation(*it, result, linear, true);
  return result;
}

}  // namespace cc
