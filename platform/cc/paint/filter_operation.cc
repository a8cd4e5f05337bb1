/*
 * Builds single filter steps and answers whether a step moves pixels. The factories start from a
 * constructor that fills in defaults, then set just the fields their kind uses, so operations of
 * the same kind built from the same arguments compare equal. That comparison covers every field,
 * including ones the kind ignores.
 */
#include "platform/cc/paint/filter_operation.h"

#include <utility>

namespace cc {

namespace {

// Ones sit on the diagonal and the fifth column is zero, so colours pass through unchanged.
constexpr FilterOperation::Matrix kIdentityMatrix = {1, 0, 0, 0, 0,  //
                                                     0, 1, 0, 0, 0,  //
                                                     0, 0, 1, 0, 0,  //
                                                     0, 0, 0, 1, 0};

}  // namespace

FilterOperation::FilterOperation() : matrix_(kIdentityMatrix) {}

FilterOperation::FilterOperation(FilterType type, float amount)
    : type_(type), amount_(amount), matrix_(kIdentityMatrix) {}

FilterOperation::FilterOperation(const FilterOperation& other) = default;
FilterOperation::FilterOperation(FilterOperation&& other) = default;
FilterOperation& FilterOperation::operator=(const FilterOperation& other) = default;
FilterOperation& FilterOperation::operator=(FilterOperation&& other) = default;
FilterOperation::~FilterOperation() = default;

FilterOperation FilterOperation::CreateBlurFilter(float std_deviation, TileMode tile_mode) {
  FilterOperation operation(BLUR, std_deviation);
  operation.blur_tile_mode_ = tile_mode;
  return operation;
}

FilterOperation FilterOperation::CreateDropShadowFilter(const gfx::Point& offset,
                                                        float std_deviation, uint32_t color) {
  FilterOperation operation(DROP_SHADOW, std_deviation);
  operation.drop_shadow_offset_ = offset;
  operation.drop_shadow_color_ = color;
  return operation;
}

FilterOperation FilterOperation::CreateReferenceFilter(
    sk_sp<PaintFilter> image_filter) {
  FilterOperation operation;
  operation.type_ = REFERENCE;
  operation.image_filter_ = std::move(image_filter);
  return operation;
}

FilterOperation FilterOperation::CreateZoomFilter(float amount, int inset) {
  FilterOperation operation(ZOOM, amount);
  operation.zoom_inset_ = inset;
  return operation;
}

// Leaves the type alone, so the filter has an effect on MovesPixels() only when the type is
// REFERENCE.
void FilterOperation::set_image_filter(sk_sp<PaintFilter> image_filter) {
  image_filter_ = std::move(image_filter);
}

// Decides by kind and not by amount: a blur with zero deviation still counts as moving pixels.
bool FilterOperation::MovesPixels() const {
  switch (type_) {
    case BLUR:
    case DROP_SHADOW:
    case ZOOM:
    case STRETCH:
      return true;
    case REFERENCE:
      // A reference without a filter has nothing to apply.
      return image_filter_ != nullptr;
    case GRAYSCALE:
    case SEPIA:
    case SATURATE:
    case HUE_ROTATE:
    case INVERT:
    case BRIGHTNESS:
    case CONTRAST:
    case OPACITY:
    case COLOR_MATRIX:
    case SATURATING_BRIGHTNESS:
    case ALPHA_THRESHOLD:
      return false;
  }
  // The switch names every kind and has no default, so only a value outside the enumerators gets
  // here.
  return false;
}

// Floats compare by value, so an operation holding a NaN amount is not equal even to itself.
bool operator==(const FilterOperation& a, const FilterOperation& b) {
  return a.type_ == b.type_ && a.amount_ == b.amount_ && a.outer_threshold_ == b.outer_threshold_ &&
         a.drop_shadow_offset_ == b.drop_shadow_offset_ &&
         a.drop_shadow_color_ == b.drop_shadow_color_ && a.image_filter_ == b.image_filter_ &&
         a.matrix_ == b.matrix_ && a.zoom_inset_ == b.zoom_inset_ && a.shape_ == b.shape_ &&
         a.blur_tile_mode_ == b.blur_tile_mode_;
}

}  // namespace cc
