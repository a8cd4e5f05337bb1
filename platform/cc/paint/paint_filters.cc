/*
 * Builds each kind of filter and gives its encoded size and equality. A constructor stores the
 * parameters, then makes the Skia filter from them and from the inputs' cached Skia filters, so
 * inputs must be complete beforehand. The sizes must agree with what the writer emits, because
 * GetFilterSize is used to size its buffer. A new parameter therefore has to reach the
 * constructor, FieldsSize and FieldsEqual alike.
 */
#include "platform/cc/paint/paint_filters.h"

#include <utility>

#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image_filters.h"

namespace cc {

namespace {

constexpr size_t kFloat = sizeof(float);

// The cast is unchecked: `filter` must really be a T. Equals ensures this by comparing types
// before it calls FieldsEqual.
template <class T>
const T& As(const PaintFilter& filter) {
  return static_cast<const T&>(filter);
}

}  // namespace

ColorFilterPaintFilter::ColorFilterPaintFilter(const Matrix& matrix, sk_sp<PaintFilter> input,
                                               const SkRect* crop_rect)
    : PaintFilter(Type::kColorFilter, crop_rect), matrix_(matrix), input_(std::move(input)) {
  // Uses input_, not `input`, which the initialiser list has already moved from and left null. The
  // other constructors follow the same rule.
  set_cached_sk_filter(SkImageFilters::ColorFilter(SkColorFilters::Matrix(matrix_.data()),
                                                   SkFilterOf(input_), crop_rect));
}

// 20 floats take 80 bytes and a null input 1, so an uncropped filter on the drawn content has 81
// here and 83 with its header.
size_t ColorFilterPaintFilter::FieldsSize() const { return 20 * kFloat + GetFilterSize(input_.get()); }

bool ColorFilterPaintFilter::FieldsEqual(const PaintFilter& other) const {
  const auto& o = As<ColorFilterPaintFilter>(other);
  // Compares the recorded values exactly, with no tolerance, and then the inputs by content, so
  // two separately built chains can be equal.
  return matrix_ == o.matrix_ && InputsEqual(input_, o.input_);
}

BlurPaintFilter::BlurPaintFilter(float sigma_x, float sigma_y, SkTileMode tile_mode,
                                 sk_sp<PaintFilter> input, const SkRect* crop_rect)
    : PaintFilter(Type::kBlur, crop_rect),
      sigma_x_(sigma_x),
      sigma_y_(sigma_y),
      tile_mode_(tile_mode),
      input_(std::move(input)) {
  set_cached_sk_filter(SkImageFilters::Blur(sigma_x_, sigma_y_, tile_mode_, SkFilterOf(input_), crop_rect));
}

// The tile mode counts as one byte whatever the enum's size in memory: 8 + 1 + 1 = 10 with a null
// input, 12 with the header, 28 with a crop rectangle too.
size_t BlurPaintFilter::FieldsSize() const { return 2 * kFloat + 1 + GetFilterSize(input_.get()); }

bool BlurPaintFilter::FieldsEqual(const PaintFilter& other) const {
  const auto& o = As<BlurPaintFilter>(other);
  return sigma_x_ == o.sigma_x_ && sigma_y_ == o.sigma_y_ && tile_mode_ == o.tile_mode_ &&
         InputsEqual(input_, o.input_);
}

DropShadowPaintFilter::DropShadowPaintFilter(float dx, float dy, float sigma_x, float sigma_y,
                                             SkColor color, sk_sp<PaintFilter> input,
                                             const SkRect* crop_rect)
    : PaintFilter(Type::kDropShadow, crop_rect),
      dx_(dx),
      dy_(dy),
      sigma_x_(sigma_x),
      sigma_y_(sigma_y),
      color_(color),
      input_(std::move(input)) {
  set_cached_sk_filter(SkImageFilters::DropShadow(dx_, dy_, sigma_x_, sigma_y_, color_,
                                                  SkFilterOf(input_), crop_rect));
}

size_t DropShadowPaintFilter::FieldsSize() const {
  // The colour is counted as a packed 4-byte SkColor, giving 16 + 4 + 1 = 21 with a null input.
  return 4 * kFloat + sizeof(SkColor) + GetFilterSize(input_.get());
}

bool DropShadowPaintFilter::FieldsEqual(const PaintFilter& other) const {
  const auto& o = As<DropShadowPaintFilter>(other);
  return dx_ == o.dx_ && dy_ == o.dy_ && sigma_x_ == o.sigma_x_ && sigma_y_ == o.sigma_y_ &&
         color_ == o.color_ && InputsEqual(input_, o.input_);
}

OffsetPaintFilter::OffsetPaintFilter(float dx, float dy, sk_sp<PaintFilter> input,
                                     const SkRect* crop_rect)
    : PaintFilter(Type::kOffset, crop_rect), dx_(dx), dy_(dy), input_(std::move(input)) {
  set_cached_sk_filter(SkImageFilters::Offset(dx_, dy_, SkFilterOf(input_), crop_rect));
}

size_t OffsetPaintFilter::FieldsSize() const { return 2 * kFloat + GetFilterSize(input_.get()); }

bool OffsetPaintFilter::FieldsEqual(const PaintFilter& other) const {
  const auto& o = As<OffsetPaintFilter>(other);
  return dx_ == o.dx_ && dy_ == o.dy_ && InputsEqual(input_, o.input_);
}

MagnifierPaintFilter::MagnifierPaintFilter(const SkRect& lens_bounds, float zoom_amount, float inset,
                                           sk_sp<PaintFilter> input, const SkRect* crop_rect)
    : PaintFilter(Type::kMagnifier, crop_rect),
      lens_bounds_(lens_bounds),
      zoom_amount_(zoom_amount),
      inset_(inset),
      input_(std::move(input)) {
  set_cached_sk_filter(SkImageFilters::Magnifier(lens_bounds_, zoom_amount_, inset_,
                                                 SkFilterOf(input_), crop_rect));
}

// Six floats: four for the lens rectangle, then zoom and inset.
size_t MagnifierPaintFilter::FieldsSize() const { return 6 * kFloat + GetFilterSize(input_.get()); }

bool MagnifierPaintFilter::FieldsEqual(const PaintFilter& other) const {
  const auto& o = As<MagnifierPaintFilter>(other);
  return lens_bounds_ == o.lens_bounds_ && zoom_amount_ == o.zoom_amount_ && inset_ == o.inset_ &&
         InputsEqual(input_, o.input_);
}

AlphaThresholdPaintFilter::AlphaThresholdPaintFilter(std::vector<SkRect> region, float inner_min,
                                                     float outer_max, sk_sp<PaintFilter> input,
                                                     const SkRect* crop_rect)
    : PaintFilter(Type::kAlphaThreshold, crop_rect),
      region_(std::move(region)),
      inner_min_(inner_min),
      outer_max_(outer_max),
      input_(std::move(input)) {
  set_cached_sk_filter(SkImageFilters::AlphaThreshold(region_, inner_min_, outer_max_,
                                                      SkFilterOf(input_), crop_rect));
}

size_t AlphaThresholdPaintFilter::FieldsSize() const {
  // The 4-byte integer is counted even for an empty region. Two rectangles and a null input give 4
  // + 32 + 8 + 1 = 45.
  return sizeof(uint32_t) + region_.size() * 4 * kFloat + 2 * kFloat + GetFilterSize(input_.get());
}

bool AlphaThresholdPaintFilter::FieldsEqual(const PaintFilter& other) const {
  const auto& o = As<AlphaThresholdPaintFilter>(other);
  // Regions match only with the same rectangles in the same order, even if they cover the same
  // area.
  return region_ == o.region_ && inner_min_ == o.inner_min_ && outer_max_ == o.outer_max_ &&
         InputsEqual(input_, o.input_);
}

// Passes no crop rectangle, so GetCropRect() is null here and any cropping comes from `outer` or
// `inner`.
ComposePaintFilter::ComposePaintFilter(sk_sp<PaintFilter> outer, sk_sp<PaintFilter> inner)
    : PaintFilter(Type::kCompose, nullptr), outer_(std::move(outer)), inner_(std::move(inner)) {
  set_cached_sk_filter(SkImageFilters::Compose(SkFilterOf(outer_), SkFilterOf(inner_)));
}

size_t ComposePaintFilter::FieldsSize() const {
  // Each side is counted in full, even when both point to the same filter. Two null sides still
  // take 2 bytes.
  return GetFilterSize(outer_.get()) + GetFilterSize(inner_.get());
}

bool ComposePaintFilter::FieldsEqual(const PaintFilter& other) const {
  const auto& o = As<ComposePaintFilter>(other);
  // Order matters: swapping two different filters gives an unequal composition.
  return InputsEqual(outer_, o.outer_) && InputsEqual(inner_, o.inner_);
}

}  // namespace cc
