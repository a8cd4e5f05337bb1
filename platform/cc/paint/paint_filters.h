/*
 * Declares the concrete image filters, each a node that keeps its parameters and counted
 * references to its inputs. Inputs are given at construction and cannot be replaced, so a graph is
 * built from its inputs upwards and cannot loop, which lets the recursive size and equality walks
 * end. Callers go through GetFilterSize and Equals in the base class, which reach the private
 * overrides here.
 */
#ifndef PLATFORM_CC_PAINT_PAINT_FILTERS_H_
#define PLATFORM_CC_PAINT_PAINT_FILTERS_H_

#include <array>
#include <vector>

#include "platform/cc/paint/paint_filter.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_tile_mode.h"

// The kinds of paint filter. A null input stands for the drawn content.
namespace cc {

// A 4x5 colour matrix on unpremultiplied colour (offsets in [0, 1] units).
class ColorFilterPaintFilter final : public PaintFilter {
 public:
  using Matrix = std::array<float, 20>;

  // The crop rectangle is copied by the base class, so the pointer need only last for the call;
  // null means no crop.
  ColorFilterPaintFilter(const Matrix& matrix, sk_sp<PaintFilter> input,
                         const SkRect* crop_rect = nullptr);
  const Matrix& matrix() const { return matrix_; }
  const sk_sp<PaintFilter>& input() const { return input_; }

 private:
  size_t FieldsSize() const override;
  bool FieldsEqual(const PaintFilter& other) const override;

  // Const, like the parameters of the other kinds: the cached Skia filter is made once from these
  // values and would no longer match if they changed.
  const Matrix matrix_;
  // Holds a reference, so one filter can serve as input to several others.
  const sk_sp<PaintFilter> input_;
};

// Blurs its input with a separate standard deviation for each axis.
class BlurPaintFilter final : public PaintFilter {
 public:
  BlurPaintFilter(float sigma_x, float sigma_y, SkTileMode tile_mode, sk_sp<PaintFilter> input,
                  const SkRect* crop_rect = nullptr);
  float sigma_x() const { return sigma_x_; }
  float sigma_y() const { return sigma_y_; }
  SkTileMode tile_mode() const { return tile_mode_; }
  const sk_sp<PaintFilter>& input() const { return input_; }

 private:
  size_t FieldsSize() const override;
  bool FieldsEqual(const PaintFilter& other) const override;

  const float sigma_x_;
  const float sigma_y_;
  // Says how pixels beyond the input's edge are treated; it is part of equality, so blurs
  // differing only here are unequal.
  const SkTileMode tile_mode_;
  const sk_sp<PaintFilter> input_;
};

// Draws its input over a blurred copy of its shape in `color`, shifted by (dx, dy). The sigmas
// blur the shadow, not the input.
class DropShadowPaintFilter final : public PaintFilter {
 public:
  DropShadowPaintFilter(float dx, float dy, float sigma_x, float sigma_y, SkColor color,
                        sk_sp<PaintFilter> input, const SkRect* crop_rect = nullptr);
  float dx() const { return dx_; }
  float dy() const { return dy_; }
  float sigma_x() const { return sigma_x_; }
  float sigma_y() const { return sigma_y_; }
  SkColor color() const { return color_; }
  const sk_sp<PaintFilter>& input() const { return input_; }

 private:
  size_t FieldsSize() const override;
  bool FieldsEqual(const PaintFilter& other) const override;

  const float dx_;
  const float dy_;
  const float sigma_x_;
  const float sigma_y_;
  const SkColor color_;
  const sk_sp<PaintFilter> input_;
};

// Shifts its input: with dx 5, content at x 10 lands at x 15.
class OffsetPaintFilter final : public PaintFilter {
 public:
  OffsetPaintFilter(float dx, float dy, sk_sp<PaintFilter> input, const SkRect* crop_rect = nullptr);
  float dx() const { return dx_; }
  float dy() const { return dy_; }
  const sk_sp<PaintFilter>& input() const { return input_; }

 private:
  size_t FieldsSize() const override;
  bool FieldsEqual(const PaintFilter& other) const override;

  const float dx_;
  const float dy_;
  const sk_sp<PaintFilter> input_;
};

// The lens rectangle is separate from the crop rectangle; both are passed to the Skia filter and
// both count in equality.
class MagnifierPaintFilter final : public PaintFilter {
 public:
  MagnifierPaintFilter(const SkRect& lens_bounds, float zoom_amount, float inset,
                       sk_sp<PaintFilter> input, const SkRect* crop_rect = nullptr);
  const SkRect& lens_bounds() const { return lens_bounds_; }
  float zoom_amount() const { return zoom_amount_; }
  float inset() const { return inset_; }
  const sk_sp<PaintFilter>& input() const { return input_; }

 private:
  size_t FieldsSize() const override;
  bool FieldsEqual(const PaintFilter& other) const override;

  const SkRect lens_bounds_;
  const float zoom_amount_;
  const float inset_;
  const sk_sp<PaintFilter> input_;
};

// The one kind here whose own parameters vary in length, so its encoded size depends on the region
// as well as the input.
class AlphaThresholdPaintFilter final : public PaintFilter {
 public:
  // Takes the region by value, so a caller that moves its vector in avoids a copy.
  AlphaThresholdPaintFilter(std::vector<SkRect> region, float inner_min, float outer_max,
                            sk_sp<PaintFilter> input, const SkRect* crop_rect = nullptr);
  const std::vector<SkRect>& region() const { return region_; }
  float inner_min() const { return inner_min_; }
  float outer_max() const { return outer_max_; }
  const sk_sp<PaintFilter>& input() const { return input_; }

 private:
  size_t FieldsSize() const override;
  bool FieldsEqual(const PaintFilter& other) const override;

  const std::vector<SkRect> region_;
  const float inner_min_;
  const float outer_max_;
  const sk_sp<PaintFilter> input_;
};

// `outer` applied to the result of `inner`.
class ComposePaintFilter final : public PaintFilter {
 public:
  // Has no crop parameter, unlike the other kinds.
  ComposePaintFilter(sk_sp<PaintFilter> outer, sk_sp<PaintFilter> inner);
  const sk_sp<PaintFilter>& outer() const { return outer_; }
  const sk_sp<PaintFilter>& inner() const { return inner_; }

 private:
  size_t FieldsSize() const override;
  bool FieldsEqual(const PaintFilter& other) const override;

  // Either side may be null; it then counts as an absent filter in size and equality.
  const sk_sp<PaintFilter> outer_;
  const sk_sp<PaintFilter> inner_;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_FILTERS_H_
