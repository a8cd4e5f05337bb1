/*
 * Turns a list of filter operations into one nested paint filter. BuildImageFilter folds the list:
 * each operation goes to Apply, which wraps the filter built so far, so the first operation ends
 * up innermost and runs first. Kinds that can be expressed as a 4 x 5 colour matrix are handled
 * together through ColorMatrixOf, and the rest get a filter class of their own. Apply returns its
 * input unchanged for an operation it leaves out, so one bad entry does not cost the rest of the
 * list.
 */
#include "platform/cc/paint/render_surface_filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "platform/cc/paint/paint_filters.h"

namespace cc {

namespace {

using Matrix = FilterOperation::Matrix;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Four rows (red, green, blue, alpha) of five: four channel factors, then an offset. Entry (row,
// col) is at row * 5 + col, which puts the diagonal at 0, 6, 12 and 18.
Matrix Identity() {
  return {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
}

// A matrix whose colour rows are the 3x3 `rgb`, alpha and offsets untouched.
Matrix FromRgb(const float rgb[9]) {
  Matrix m = Identity();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) m[size_t(row * 5 + col)] = rgb[row * 3 + col];
  }
  return m;
}

Matrix Grayscale(float amount) {
  // `a` is the share of the original colour that is kept. Amount 1 gives a = 0 and three equal
  // rows, hence grey; amount 0 gives a = 1 and the identity, as 0.2126 + 0.7874 = 1.
  float a = 1 - Clamp01(amount);
  const float rgb[9] = {0.2126f + 0.7874f * a, 0.7152f - 0.7152f * a, 0.0722f - 0.0722f * a,
                        0.2126f - 0.2126f * a, 0.7152f + 0.2848f * a, 0.0722f - 0.0722f * a,
                        0.2126f - 0.2126f * a, 0.7152f - 0.7152f * a, 0.0722f + 0.9278f * a};
  return FromRgb(rgb);
}

Matrix Sepia(float amount) {
  // As in Grayscale, `a` is the share kept, so amount 0 gives the identity and amounts over 1 act
  // as 1.
  float a = 1 - Clamp01(amount);
  const float rgb[9] = {0.393f + 0.607f * a, 0.769f - 0.769f * a, 0.189f - 0.189f * a,
                        0.349f - 0.349f * a, 0.686f + 0.314f * a, 0.168f - 0.168f * a,
                        0.272f - 0.272f * a, 0.534f - 0.534f * a, 0.131f + 0.869f * a};
  return FromRgb(rgb);
}

Matrix Saturate(float amount) {
  // Only the lower end is clamped. 0 gives grey, 1 the identity, and 2 pushes channels apart: the
  // first row starts 1.787, -0.715.
  float s = std::max(amount, 0.0f);
  const float rgb[9] = {0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s,
                        0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s,
                        0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s};
  return FromRgb(rgb);
}

Matrix HueRotate(float degrees) {
  float radians = degrees * std::numbers::pi_v<float> / 180;
  float c = std::cos(radians);
  float s = std::sin(radians);
  // Each row sums to 1 at any angle, so greys keep their value. At 0 degrees c = 1 and s = 0,
  // which leaves the identity.
  const float rgb[9] = {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f,
                        0.072f - c * 0.072f + s * 0.928f, 0.213f - c * 0.213f + s * 0.143f,
                        0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f,
                        0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f,
                        0.072f + c * 0.928f + s * 0.072f};
  return FromRgb(rgb);
}

// Colour scale and offset per colour channel, alpha untouched.
Matrix ScaleOffset(float scale, float offset) {
  Matrix m = Identity();
  for (int i = 0; i < 3; ++i) {
    // i * 6 walks the diagonal (0, 6, 12) and i * 5 + 4 the offset column (4, 9, 14).
    m[size_t(i * 6)] = scale;
    m[size_t(i * 5 + 4)] = offset;
  }
  return m;
}

Matrix Opacity(float amount) {
  Matrix m = Identity();
  // Entry 18 is the factor alpha has on itself.
  m[18] = Clamp01(amount);
  return m;
}

// The colour matrix of a colour-matrix kind, or nothing for other kinds.
std::optional<Matrix> ColorMatrixOf(const FilterOperation& op) {
  float a = op.amount();
  switch (op.type()) {
    case FilterOperation::GRAYSCALE:
      return Grayscale(a);
    case FilterOperation::SEPIA:
      return Sepia(a);
    case FilterOperation::SATURATE:
      return Saturate(a);
    case FilterOperation::HUE_ROTATE:
      return HueRotate(a);
    case FilterOperation::INVERT: {
      float v = Clamp01(a);
      // Amount 1 gives scale -1 and offset 1, so c becomes 1 - c. Amount 0.5 gives scale 0 and
      // offset 0.5, a flat mid grey.
      return ScaleOffset(1 - 2 * v, v);
    }
    case FilterOperation::BRIGHTNESS:
      return ScaleOffset(std::max(a, 0.0f), 0);
    case FilterOperation::CONTRAST: {
      float v = std::max(a, 0.0f);
      // The offset keeps 0.5 fixed: for v = 2 the result is 2c - 0.5, which maps 0.5 to 0.5.
      return ScaleOffset(v, 0.5f - 0.5f * v);
    }
    case FilterOperation::OPACITY:
      return Opacity(a);
    case FilterOperation::SATURATING_BRIGHTNESS:
      return ScaleOffset(1, std::max(a, 0.0f));
    case FilterOperation::COLOR_MATRIX:
      return op.matrix();
    default:
      // Having no matrix is what sends Apply on to its own switch.
      return std::nullopt;
  }
}

bool Finite(const Matrix& m) {
  return std::all_of(m.begin(), m.end(), [](float v) { return std::isfinite(v); });
}

// The filter for one operation over `input`; `input` itself when the operation draws nothing.
sk_sp<PaintFilter> Apply(const FilterOperation& op, sk_sp<PaintFilter> input, const gfx::SizeF& size,
                         const gfx::Vector2dF& offset) {
  if (std::optional<Matrix> matrix = ColorMatrixOf(op)) {
    // The amount needs its own test because clamping can hide an infinity: an infinite grayscale
    // amount would give a finite matrix. The matrix test catches bad entries supplied by the
    // operation itself.
    if (!std::isfinite(op.amount()) || !Finite(*matrix)) return input;
    return sk_make_sp<ColorFilterPaintFilter>(*matrix, std::move(input));
  }
  float amount = op.amount();
  switch (op.type()) {
    case FilterOperation::BLUR:
      // NaN compares false with 0, so the sign test alone would let it through.
      if (!std::isfinite(amount) || amount < 0) return input;
      // The cast goes by number, so both tile mode enums must list their modes in the same order.
      return sk_make_sp<BlurPaintFilter>(amount, amount, static_cast<SkTileMode>(op.blur_tile_mode()),
                                         std::move(input));
    case FilterOperation::DROP_SHADOW:
      if (!std::isfinite(amount) || amount < 0) return input;
      return sk_make_sp<DropShadowPaintFilter>(float(op.drop_shadow_offset().x()),
                                               float(op.drop_shadow_offset().y()), amount, amount,
                                               op.drop_shadow_color(), std::move(input));
    case FilterOperation::ZOOM: {
      // A zoom of exactly 1 is left out too, since it would change nothing.
      if (!std::isfinite(amount) || !(amount > 1)) return input;
      SkRect lens = SkRect::MakeXYWH(offset.x(), offset.y(), size.width(), size.height());
      // The amount says nothing about the caller's size and offset, which could still make the
      // rectangle infinite or NaN.
      if (!lens.isFinite()) return input;
      return sk_make_sp<MagnifierPaintFilter>(lens, amount, float(std::max(op.zoom_inset(), 0)),
                                              std::move(input));
    }
    case FilterOperation::REFERENCE:
      if (!op.image_filter()) return input;
      // With nothing before it, the referenced filter is used directly, without a compose level.
      if (!input) return op.image_filter();
      // The referenced filter is the outer one, so it works on the result of the earlier
      // operations.
      return sk_make_sp<ComposePaintFilter>(op.image_filter(), std::move(input));
    case FilterOperation::ALPHA_THRESHOLD: {
      // Both thresholds must be finite, and they are clamped to 0..1 only afterwards.
      if (!std::isfinite(amount) || !std::isfinite(op.outer_threshold())) return input;
      std::vector<SkRect> region;
      for (const gfx::Rect& r : op.shape()) {
        region.push_back(SkRect::MakeXYWH(float(r.x()), float(r.y()), float(r.width()), float(r.height())));
      }
      return sk_make_sp<AlphaThresholdPaintFilter>(std::move(region), Clamp01(amount),
                                                   Clamp01(op.outer_threshold()), std::move(input));
    }
    default:
      return input;
  }
}

}  // namespace

sk_sp<PaintFilter> RenderSurfaceFilters::BuildImageFilter(const FilterOperations& filters,
                                                          const gfx::SizeF& size,
                                                          const gfx::Vector2dF& offset) {
  // An overlong list gives null as a whole, not its first 256 operations. Callers see the same
  // result as for an empty list.
  if (filters.size() > kMaxOperations) return nullptr;
  sk_sp<PaintFilter> filter;
  // For {opacity, blur} this gives a blur whose input is the opacity filter, whose own input is
  // null.
  for (const FilterOperation& op : filters.operations()) filter = Apply(op, std::move(filter), size, offset);
  return filter;
}

}  // namespace cc
