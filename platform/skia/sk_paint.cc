/*
 * Setters that keep bad floats out of a paint: alpha is clamped, while an unusable stroke value
 * leaves the old one in place.
 */
#include "platform/skia/sk_paint.h"

#include <algorithm>
#include <cmath>

void SkPaint::setAlphaf(float alpha) {
  // NaN is tested first because std::clamp would let it through.
  color_.fA = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0f, 1.0f);
}

void SkPaint::setStrokeWidth(float width) {
  if (width >= 0 && std::isfinite(width)) stroke_width_ = width;
}

void SkPaint::setStrokeMiter(float miter) {
  if (miter >= 0 && std::isfinite(miter)) stroke_miter_ = miter;
}
