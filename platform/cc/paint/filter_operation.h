#ifndef PLATFORM_CC_PAINT_FILTER_OPERATION_H_
#define PLATFORM_CC_PAINT_FILTER_OPERATION_H_

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/paint_filter.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/rect.h"

namespace cc {

// One step of a filter list: a kind and the parameters that kind uses. Fields a kind does
// not use keep their defaults.
class LOOM_PLATFORM_EXPORT FilterOperation {
 public:
  enum FilterType {
    GRAYSCALE,
    SEPIA,
    SATURATE,
    HUE_ROTATE,
    INVERT,
    BRIGHTNESS,
    CONTRAST,
    OPACITY,
    BLUR,
    DROP_SHADOW,
    COLOR_MATRIX,
    ZOOM,
    REFERENCE,
    SATURATING_BRIGHTNESS,
    ALPHA_THRESHOLD,
    STRETCH,
    FILTER_TYPE_LAST = STRETCH,
  };

  // How a blur samples beyond the edge of its input; numbered as the drawing layer's tile
  // modes.
  enum class TileMode : int32_t {
    kClamp,
    kRepeat,
    kMirror,
    kDecal,
    kLastTileMode = kDecal,
  };

  // A 4x5 colour matrix, row by row (R, G, B, A; the fifth column is an offset).
  using Matrix = std::array<float, 20>;
  using ShapeRects = std::vector<gfx::Rect>;

  // GRAYSCALE with amount 0 (no effect), an identity colour matrix and DECAL tiling.
  FilterOperation();
  // A kind that uses the amount alone.
  FilterOperation(FilterType type, float amount);
  FilterOperation(const FilterOperation& other);
  FilterOperation(FilterOperation&& other);
  FilterOperation& operator=(const FilterOperation& other);
  FilterOperation& operator=(FilterOperation&& other);
  ~FilterOperation();

  // `std_deviation` is the Gaussian's sigma in pixels.
  static FilterOperation CreateBlurFilter(float std_deviation,
                                          TileMode tile_mode = TileMode::kDecal);
  // `color` is ARGB, 8 bits per channel.
  static FilterOperation CreateDropShadowFilter(const gfx::Point& offset, float std_deviation,
                                                uint32_t color);
  static FilterOperation CreateReferenceFilter(sk_sp<PaintFilter> image_filter);
  static FilterOperation CreateZoomFilter(float amount, int inset);

  FilterType type() const { return type_; }
  float amount() const { return amount_; }
  float outer_threshold() const { return outer_threshold_; }
  const gfx::Point& drop_shadow_offset() const { return drop_shadow_offset_; }
  uint32_t drop_shadow_color() const { return drop_shadow_color_; }
  const sk_sp<PaintFilter>& image_filter() const { return image_filter_; }
  const Matrix& matrix() const { return matrix_; }
  int zoom_inset() const { return zoom_inset_; }
  const ShapeRects& shape() const { return shape_; }
  TileMode blur_tile_mode() const { return blur_tile_mode_; }

  void set_type(FilterType type) { type_ = type; }
  void set_amount(float amount) { amount_ = amount; }
  void set_outer_threshold(float outer_threshold) { outer_threshold_ = outer_threshold; }
  void set_drop_shadow_offset(const gfx::Point& offset) { drop_shadow_offset_ = offset; }
  void set_drop_shadow_color(uint32_t color) { drop_shadow_color_ = color; }
  void set_image_filter(sk_sp<PaintFilter> image_filter);
  void set_matrix(const Matrix& matrix) { matrix_ = matrix; }
  void set_zoom_inset(int zoom_inset) { zoom_inset_ = zoom_inset; }
  void set_shape(ShapeRects shape) { shape_ = std::move(shape); }
  void set_blur_tile_mode(TileMode tile_mode) { blur_tile_mode_ = tile_mode; }

  // Whether output pixels can come from input pixels elsewhere.
  bool MovesPixels() const;

  // Image filters compare by identity.
  friend bool operator==(const FilterOperation& a, const FilterOperation& b);

 private:
  FilterType type_ = GRAYSCALE;
  float amount_ = 0;
  float outer_threshold_ = 0;
  gfx::Point drop_shadow_offset_;
  uint32_t drop_shadow_color_ = 0;
  sk_sp<PaintFilter> image_filter_;
  Matrix matrix_;
  int zoom_inset_ = 0;
  ShapeRects shape_;
  TileMode blur_tile_mode_ = TileMode::kDecal;
};

LOOM_PLATFORM_EXPORT bool operator==(const FilterOperation& a, const FilterOperation& b);

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_FILTER_OPERATION_H_
