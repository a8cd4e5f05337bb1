/*
 * Converts float sizes to integer ones and scales integer sizes, with the clamped floor, ceil or
 * round picked by each function's name. The scaling functions share one template; their
 * single-factor forms forward to the two-factor ones.
 */
#include "platform/gfx/geometry/size_conversions.h"

#include "platform/gfx/geometry/clamped_int.h"

namespace gfx {
namespace {

// The rounding function is a template argument, so the variants differ in nothing else.
template <int (*Convert)(double)>
Size Scaled(const Size& size, float x_scale, float y_scale) {
  // A unit scale returns the size untouched, without a trip through floating point.
  if (x_scale == 1.f && y_scale == 1.f) return size;
  // A double holds every int exactly, whereas a float starts to skip integers above 2^24. A
  // negative product becomes 0 in the Size constructor.
  return Size(Convert(static_cast<double>(size.width()) * x_scale),
              Convert(static_cast<double>(size.height()) * y_scale));
}

}  // namespace

Size ToFlooredSize(const SizeF& size) {
  return Size(internal::ClampFloor(size.width()), internal::ClampFloor(size.height()));
}

Size ToCeiledSize(const SizeF& size) {
  return Size(internal::ClampCeil(size.width()), internal::ClampCeil(size.height()));
}

Size ToRoundedSize(const SizeF& size) {
  return Size(internal::ClampRound(size.width()), internal::ClampRound(size.height()));
}

Size ScaleToFlooredSize(const Size& size, float x_scale, float y_scale) {
  return Scaled<internal::ClampFloor>(size, x_scale, y_scale);
}

Size ScaleToFlooredSize(const Size& size, float scale) {
  return ScaleToFlooredSize(size, scale, scale);
}

Size ScaleToCeiledSize(const Size& size, float x_scale, float y_scale) {
  return Scaled<internal::ClampCeil>(size, x_scale, y_scale);
}

Size ScaleToCeiledSize(const Size& size, float scale) {
  return ScaleToCeiledSize(size, scale, scale);
}

Size ScaleToRoundedSize(const Size& size, float x_scale, float y_scale) {
  return Scaled<internal::ClampRound>(size, x_scale, y_scale);
}

Size ScaleToRoundedSize(const Size& size, float scale) {
  return ScaleToRoundedSize(size, scale, scale);
}

}  // namespace gfx
