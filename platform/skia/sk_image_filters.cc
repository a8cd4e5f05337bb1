/*
 * Implements blur, offset, colour filter, drop shadow, composition, magnifier and alpha threshold
 * as filter graph nodes on 32-bit premultiplied pixels. The factories at the end check and clamp
 * parameters, then build the node; the nodes rely on those checks. When drawn, a node fetches its
 * input, maps its parameters to device space and, unless it only moves or forwards an image,
 * writes a new one cut to the clip. onFilterNodeBounds must agree with onFilter, because its
 * reverse answer decides how much of the input is evaluated; both therefore use the same helpers
 * for sigmas and offsets.
 */
#include "platform/skia/sk_image_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/skia/raster/blend.h"
#include "platform/skia/raster/blur.h"
#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/sk_saturate.h"

namespace {

using skia_raster::FilterContext;
using skia_raster::FilterImage;

// Rectangle edges are held within this distance of zero, so an edge that is moved or grown in
// 64-bit arithmetic still fits int32_t.
constexpr int64_t kCoordLimit = int64_t{1} << 30;

int32_t Saturate(int64_t v) { return int32_t(std::clamp(v, -kCoordLimit, kCoordLimit)); }

SkIRect Outset(const SkIRect& r, int64_t dx, int64_t dy) {
  // Nothing grown is still nothing: without this test an empty rectangle at zero outset by 3 would
  // become 6 by 6.
  if (r.isEmpty()) return r;
  return SkIRect::MakeLTRB(Saturate(int64_t{r.fLeft} - dx), Saturate(int64_t{r.fTop} - dy),
                           Saturate(int64_t{r.fRight} + dx), Saturate(int64_t{r.fBottom} + dy));
}

SkIRect Shift(const SkIRect& r, int64_t dx, int64_t dy) {
  if (r.isEmpty()) return r;
  return SkIRect::MakeLTRB(Saturate(int64_t{r.fLeft} + dx), Saturate(int64_t{r.fTop} + dy),
                           Saturate(int64_t{r.fRight} + dx), Saturate(int64_t{r.fBottom} + dy));
}

SkIRect Unbounded() {
  return SkIRect::MakeLTRB(int32_t(-kCoordLimit), int32_t(-kCoordLimit), int32_t(kCoordLimit),
                           int32_t(kCoordLimit));
}

bool Finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Sigmas in device pixels: each axis scaled by the length the matrix gives that axis.
SkVector DeviceSigma(float sx, float sy, const SkMatrix& ctm) {
  // The length of the mapped x unit vector: a scale by 2 with a quarter turn has scaleX 0 and
  // skewY 2 or -2, so a sigma of 3 becomes 6.
  float x = sx * std::hypot(ctm.getScaleX(), ctm.getSkewY());
  float y = sy * std::hypot(ctm.getSkewX(), ctm.getScaleY());
  // A sigma that overflows to infinity or NaN becomes 0, no blur on that axis, rather than the
  // maximum.
  auto clamp = [](float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, skia_raster::kMaxBlurSigma) : 0.0f;
  };
  return {clamp(x), clamp(y)};
}

// A device offset in whole pixels; false when it is beyond any device.
bool DeviceOffset(float dx, float dy, const SkMatrix& ctm, int64_t* ix, int64_t* iy) {
  // Mapped as a vector, so the matrix's translation does not add to the offset. On failure the
  // outputs keep the values the caller gave them.
  SkVector v = ctm.mapVector(dx, dy);
  if (!std::isfinite(v.fX) || !std::isfinite(v.fY) || std::abs(v.fX) > float(kCoordLimit) ||
      std::abs(v.fY) > float(kCoordLimit)) {
    return false;
  }
  *ix = SkRoundSaturate<int64_t>(v.fX);
  *iy = SkRoundSaturate<int64_t>(v.fY);
  return true;
}

// Blends `src` over `dst` where they overlap.
void DrawOver(const FilterImage& src, const FilterImage& dst) {
  SkIRect area = src.bounds();
  if (!area.intersect(dst.bounds())) return;
  for (int y = area.fTop; y < area.fBottom; ++y) {
    // Both images are placed in device space, so the same device pixel has a different column and
    // row in each bitmap.
    const uint32_t* s = src.bitmap.getAddr32(area.fLeft - src.origin.fX, y - src.origin.fY);
    uint32_t* d = dst.bitmap.getAddr32(area.fLeft - dst.origin.fX, y - dst.origin.fY);
    skia_raster::BlendRow(SkBlendMode::kSrcOver, d, s, nullptr, area.width());
  }
}

// A new image over `area` cut to `clip`; empty where they do not meet or no image can be made.
FilterImage ImageWithin(SkIRect area, const SkIRect& clip, const FilterContext& context) {
  if (!area.intersect(clip)) return {};
  return context.MakeImage(area);
}

FilterImage Blurred(const FilterImage& input, SkVector sigma, SkTileMode tile, const SkIRect& clip,
                    const FilterContext& context) {
  if (input.empty()) return {};
  SkIRect out = input.bounds();
  // Only decal lets the blur fade out past the input's edges; in the other modes the output keeps
  // the input's bounds.
  if (tile == SkTileMode::kDecal) {
    out = Outset(out, skia_raster::BlurReach(sigma.fX), skia_raster::BlurReach(sigma.fY));
  }
  // Only the wanted part is allocated and blurred: a 100 by 100 input with a reach of 9 spreads to
  // 118 by 118, but a 50 by 50 clip inside it costs 50 by 50.
  FilterImage result = ImageWithin(out, clip, context);
  if (result.empty()) return {};
  if (!skia_raster::GaussianBlur(input.bitmap.pixmap(), input.origin, sigma.fX, sigma.fY, tile,
                                 result.bounds(), &result.bitmap)) {
    return {};
  }
  return result;
}

class BlurImageFilter final : public SkImageFilter {
 public:
  BlurImageFilter(float sx, float sy, SkTileMode tile, sk_sp<SkImageFilter> input,
                  const SkRect* crop)
      : SkImageFilter({std::move(input)}, crop), sigma_x_(sx), sigma_y_(sy), tile_(tile) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    return Blurred(FilterInput(0, context), DeviceSigma(sigma_x_, sigma_y_, context.ctm), tile_,
                   context.clip, context);
  }
  SkIRect onFilterNodeBounds(const SkIRect& src, const SkMatrix& ctm,
                             MapDirection direction) const override {
    // Forward, this mirrors Blurred, which grows the output for decal alone. In reverse the reach
    // counts in every mode, since a pixel at the edge of the clip still reads its neighbours.
    if (direction == kForward_MapDirection && tile_ != SkTileMode::kDecal) return src;
    SkVector sigma = DeviceSigma(sigma_x_, sigma_y_, ctm);
    return Outset(src, skia_raster::BlurReach(sigma.fX), skia_raster::BlurReach(sigma.fY));
  }

 private:
  const float sigma_x_;
  const float sigma_y_;
  const SkTileMode tile_;
};

class OffsetImageFilter final : public SkImageFilter {
 public:
  OffsetImageFilter(float dx, float dy, sk_sp<SkImageFilter> input, const SkRect* crop)
      : SkImageFilter({std::move(input)}, crop), dx_(dx), dy_(dy) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    FilterImage image = FilterInput(0, context);
    int64_t ix = 0;
    int64_t iy = 0;
    if (image.empty() || !DeviceOffset(dx_, dy_, context.ctm, &ix, &iy)) return {};
    // No pixels are copied or allocated: only the origin of this local FilterImage moves. The
    // image may stick out of the clip, which Filter cuts afterwards.
    SkIRect moved = Shift(image.bounds(), ix, iy);
    if (!SkIRect::Intersects(moved, context.clip)) return {};
    image.origin = {moved.fLeft, moved.fTop};
    return image;
  }
  SkIRect onFilterNodeBounds(const SkIRect& src, const SkMatrix& ctm,
                             MapDirection direction) const override {
    int64_t ix = 0;
    int64_t iy = 0;
    if (!DeviceOffset(dx_, dy_, ctm, &ix, &iy)) return SkIRect::MakeEmpty();
    // Output at x comes from input at x - ix: with an offset of 10, a clip from 0 to 100 needs
    // input from -10 to 90.
    return direction == kForward_MapDirection ? Shift(src, ix, iy) : Shift(src, -ix, -iy);
  }

 private:
  const float dx_;
  const float dy_;
};

class ColorFilterImageFilter final : public SkImageFilter {
 public:
  ColorFilterImageFilter(sk_sp<SkColorFilter> filter, sk_sp<SkImageFilter> input,
                         const SkRect* crop)
      : SkImageFilter({std::move(input)}, crop), filter_(std::move(filter)) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    FilterImage input = FilterInput(0, context);
    // A filter that turns transparent black into a colour must fill the whole clip, even when the
    // input is empty; otherwise pixels outside the input stay transparent and need no storage.
    FilterImage result = ImageWithin(
        filter_->affectsTransparentBlack() ? context.clip : input.bounds(), context.clip, context);
    if (result.empty()) return {};
    const SkIRect out = result.bounds();
    // FilterRow works in place, and the input can be the draw's own source, so the pixels are
    // copied into the result first.
    SkIRect copy = input.bounds();
    if (copy.intersect(out)) {
      for (int y = copy.fTop; y < copy.fBottom; ++y) {
        const uint32_t* s =
            input.bitmap.getAddr32(copy.fLeft - input.origin.fX, y - input.origin.fY);
        std::copy(s, s + copy.width(),
                  result.bitmap.getAddr32(copy.fLeft - out.fLeft, y - out.fTop));
      }
    }
    // The whole result is filtered, including pixels the copy did not reach, which MakeImage left
    // transparent.
    for (int y = 0; y < out.height(); ++y)
      filter_->FilterRow(result.bitmap.getAddr32(0, y), out.width());
    return result;
  }
  SkIRect onFilterNodeBounds(const SkIRect& src, const SkMatrix&,
                             MapDirection direction) const override {
    // Each output pixel depends on the input pixel at the same place alone, so the reverse mapping
    // needs no more than what was asked for.
    return direction == kForward_MapDirection && filter_->affectsTransparentBlack() ? Unbounded()
                                                                                    : src;
  }
  bool onIsColorFilterNode(sk_sp<SkColorFilter>* filter) const override {
    if (filter) *filter = filter_;
    return true;
  }

 private:
  const sk_sp<SkColorFilter> filter_;
};

class DropShadowImageFilter final : public SkImageFilter {
 public:
  DropShadowImageFilter(float dx, float dy, float sx, float sy, SkColor color,
                        sk_sp<SkImageFilter> input, const SkRect* crop)
      : SkImageFilter({std::move(input)}, crop),
        dx_(dx),
        dy_(dy),
        sigma_x_(sx),
        sigma_y_(sy),
        color_(color) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    FilterImage input = FilterInput(0, context);
    if (input.empty()) return {};
    int64_t ix = 0;
    int64_t iy = 0;
    FilterImage shadow;
    if (DeviceOffset(dx_, dy_, context.ctm, &ix, &iy)) {
      // The shadow is blurred where the input lies and moved afterwards, so its clip is moved the
      // opposite way first: with an offset of (10, 5), a clip of (0, 0, 100, 100) becomes (-10,
      // -5, 90, 95).
      shadow = Shadow(input, DeviceSigma(sigma_x_, sigma_y_, context.ctm),
                      Shift(context.clip, -ix, -iy), context);
      SkIRect moved = Shift(shadow.bounds(), ix, iy);
      shadow.origin = {moved.fLeft, moved.fTop};
    }
    SkIRect out = input.bounds();
    if (!shadow.empty()) out.join(shadow.bounds());
    FilterImage result = ImageWithin(out, context.clip, context);
    if (result.empty()) return {};
    // The shadow goes down first so that the input covers it. It may be empty, when the offset is
    // out of range or no image could be made; the input is then drawn alone.
    DrawOver(shadow, result);
    DrawOver(input, result);
    return result;
  }
  SkIRect onFilterNodeBounds(const SkIRect& src, const SkMatrix& ctm,
                             MapDirection direction) const override {
    SkVector sigma = DeviceSigma(sigma_x_, sigma_y_, ctm);
    SkIRect shadow =
        Outset(src, skia_raster::BlurReach(sigma.fX), skia_raster::BlurReach(sigma.fY));
    int64_t ix = 0;
    int64_t iy = 0;
    // Matches onFilter, which draws the input without a shadow for such an offset.
    if (!DeviceOffset(dx_, dy_, ctm, &ix, &iy)) return src;
    shadow = direction == kForward_MapDirection ? Shift(shadow, ix, iy) : Shift(shadow, -ix, -iy);
    SkIRect out = src;
    // The input is drawn in its own place too, so its bounds count beside the shadow's in both
    // directions.
    out.join(shadow);
    return out;
  }

 private:
  // The input's alpha in the shadow colour, blurred, before it is moved.
  FilterImage Shadow(const FilterImage& input, SkVector sigma, const SkIRect& clip,
                     const FilterContext& context) const {
    // An extra image as large as the input, charged to the budget on top of the blurred shadow and
    // the final result. Having the input's bounds, it shares its rows and columns.
    FilterImage tinted = context.MakeImage(input.bounds());
    if (tinted.empty()) return {};
    uint32_t color = SkPreMultiplyColor(color_);
    for (int y = 0; y < input.bitmap.height(); ++y) {
      const uint32_t* s = input.bitmap.getAddr32(0, y);
      uint32_t* d = tinted.bitmap.getAddr32(0, y);
      for (int x = 0; x < input.bitmap.width(); ++x) {
        uint32_t a = s[x] >> 24;
        uint32_t c = color;
        // The colour is already premultiplied, so scaling all four channels by the input's alpha
        // keeps it so: a channel of 200 under alpha 128 becomes 100.
        d[x] = (skia_raster::MulDiv255(c >> 24, a) << 24) |
               (skia_raster::MulDiv255((c >> 16) & 0xFF, a) << 16) |
               (skia_raster::MulDiv255((c >> 8) & 0xFF, a) << 8) |
               skia_raster::MulDiv255(c & 0xFF, a);
      }
    }
    return Blurred(tinted, sigma, SkTileMode::kDecal, clip, context);
  }

  const float dx_;
  const float dy_;
  const float sigma_x_;
  const float sigma_y_;
  const SkColor color_;
};

class ComposeImageFilter final : public SkImageFilter {
 public:
  ComposeImageFilter(sk_sp<SkImageFilter> outer, sk_sp<SkImageFilter> inner)
      : SkImageFilter({std::move(outer), std::move(inner)}, nullptr) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    const SkImageFilter* outer = getInput(0);
    const SkImageFilter* inner = getInput(1);
    FilterContext inner_context = context;
    // The inner filter has to produce everything the outer one reads, which can be more than the
    // clip, as with an outer blur.
    inner_context.clip = outer->filterBounds(context.clip, context.ctm, kReverse_MapDirection);
    FilterImage first = inner->Filter(inner_context);
    FilterContext outer_context = context;
    // Null inputs in the outer graph now stand for the inner result. Only a pointer is kept, so
    // that image must outlive the call below.
    outer_context.source = &first;
    return outer->Filter(outer_context);
  }
  // Replaces the base mapping, which would treat the two filters as side-by-side inputs and join
  // their bounds. Here they form a chain: forward goes through inner and then outer, reverse the
  // other way. The input rectangle goes to the inner filter alone, as only its null inputs stand
  // for the drawn content.
  SkIRect onFilterBounds(const SkIRect& src, const SkMatrix& ctm, MapDirection direction,
                         const SkIRect* input_rect) const override {
    const SkImageFilter* outer = getInput(0);
    const SkImageFilter* inner = getInput(1);
    if (direction == kForward_MapDirection) {
      return outer->filterBounds(inner->filterBounds(src, ctm, direction, input_rect), ctm,
                                 direction);
    }
    return inner->filterBounds(outer->filterBounds(src, ctm, direction), ctm, direction,
                               input_rect);
  }
};

class MagnifierImageFilter final : public SkImageFilter {
 public:
  MagnifierImageFilter(const SkRect& lens, float zoom, float inset, sk_sp<SkImageFilter> input,
                       const SkRect* crop)
      : SkImageFilter({std::move(input)}, crop), lens_(lens), zoom_(zoom), inset_(inset) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    FilterImage input = FilterInput(0, context);
    FilterImage result = ImageWithin(input.bounds(), context.clip, context);
    if (result.empty()) return {};
    const SkIRect out = result.bounds();
    SkRect lens = context.ctm.mapRect(lens_);
    float inset = inset_ * std::hypot(context.ctm.getScaleX(), context.ctm.getSkewY());
    float cx = lens.centerX();
    float cy = lens.centerY();
    const SkIRect in = input.bounds();
    for (int y = out.fTop; y < out.fBottom; ++y) {
      uint32_t* d = result.bitmap.getAddr32(0, y - out.fTop);
      for (int x = out.fLeft; x < out.fRight; ++x) {
        float px = float(x) + 0.5f;
        float py = float(y) + 0.5f;
        if (lens.contains(px, py)) {
          float edge =
              std::min({px - lens.fLeft, lens.fRight - px, py - lens.fTop, lens.fBottom - py});
          // The effect grows with the square of the distance from the nearest lens edge: with an
          // inset of 10, a pixel 5 from the edge gets t = 0.25. Without an inset t is 1
          // throughout, and the division by zero is avoided.
          float t = inset > 0 && edge < inset ? (edge / inset) * (edge / inset) : 1.0f;
          // Moves the sample point a fraction t of the way to its zoomed place: with the centre at
          // 100 and a zoom of 2, px = 120 aims for 110, and t = 0.25 gives 117.5.
          px += t * ((cx + (px - cx) / zoom_) - px);
          py += t * ((cy + (py - cy) / zoom_) - py);
        }
        // A lens or zoom from the client can send the sample point to infinity or NaN.
        int sx = std::clamp(SkFloorSaturate(px), in.fLeft, in.fRight - 1);
        // The upper limit cannot fall below the lower one: an empty input would have given an
        // empty result and returned above.
        int sy = std::clamp(SkFloorSaturate(py), in.fTop, in.fBottom - 1);
        d[x - out.fLeft] = *input.bitmap.getAddr32(sx - in.fLeft, sy - in.fTop);
      }
    }
    return result;
  }
  // Inside the lens a pixel shows what lies towards the lens's centre, up to where the zoom
  // takes it: its input is read there too.
  SkIRect onFilterNodeBounds(const SkIRect& src, const SkMatrix& ctm,
                             MapDirection direction) const override {
    const SkRect lens = ctm.mapRect(lens_);
    SkRect seen = SkRect::Make(src);
    if (direction == kForward_MapDirection || !seen.intersect(lens)) return src;
    const float cx = lens.centerX();
    const float cy = lens.centerY();
    // The zoomed place of the wanted part of the lens: with the centre at 100 and a zoom of 2, 120
    // to 140 reads from 110 to 120.
    const SkRect zoomed =
        SkRect::MakeLTRB(cx + (seen.fLeft - cx) / zoom_, cy + (seen.fTop - cy) / zoom_,
                         cx + (seen.fRight - cx) / zoom_, cy + (seen.fBottom - cy) / zoom_);
    SkIRect read = src;
    // Near the rim the sample lies between the pixel and its zoomed place, so the join has to
    // cover both and what lies between them.
    read.join(zoomed.makeSorted().roundOut());
    return read;
  }

 private:
  const SkRect lens_;
  const float zoom_;
  const float inset_;
};

class AlphaThresholdImageFilter final : public SkImageFilter {
 public:
  AlphaThresholdImageFilter(std::vector<SkRect> region, float inner_min, float outer_max,
                            sk_sp<SkImageFilter> input, const SkRect* crop)
      : SkImageFilter({std::move(input)}, crop),
        region_(std::move(region)),
        inner_min_(static_cast<uint32_t>(std::clamp(SkRoundSaturate(inner_min * 255), 0, 255))),
        outer_max_(static_cast<uint32_t>(std::clamp(SkRoundSaturate(outer_max * 255), 0, 255))) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    FilterImage input = FilterInput(0, context);
    FilterImage result = ImageWithin(input.bounds(), context.clip, context);
    if (result.empty()) return {};
    const SkIRect out = result.bounds();
    std::vector<SkIRect> region;
    // Mapped once per draw rather than per pixel. Rounding to whole pixels makes each pixel wholly
    // inside or outside; with an empty region every pixel is outside.
    for (const SkRect& r : region_) region.push_back(context.ctm.mapRect(r).round());
    for (int y = out.fTop; y < out.fBottom; ++y) {
      const uint32_t* s = input.bitmap.getAddr32(out.fLeft - input.origin.fX, y - input.origin.fY);
      uint32_t* d = result.bitmap.getAddr32(0, y - out.fTop);
      for (int x = out.fLeft; x < out.fRight; ++x) {
        bool inside = std::any_of(region.begin(), region.end(),
                                  [&](const SkIRect& r) { return r.contains(x, y); });
        d[x - out.fLeft] = Threshold(s[x - out.fLeft], inside);
      }
    }
    return result;
  }

 private:
  uint32_t Threshold(uint32_t p, bool inside) const {
    uint32_t a = p >> 24;
    uint32_t target = a;
    // Fully transparent pixels stay so: they have no colour to scale up, and the division by a
    // below would fail.
    if (inside && a < inner_min_ && a > 0) target = inner_min_;
    if (!inside && a > outer_max_) target = outer_max_;
    if (target == a) return p;
    // Premultiplied channels must follow the alpha: when alpha goes from 50 to 100, a channel of
    // 20 becomes (20 * 100 + 25) / 50 = 40. The cap keeps a channel larger than its alpha from
    // spilling into the next byte.
    auto scale = [&](uint32_t c) { return std::min<uint32_t>(255, (c * target + a / 2) / a); };
    return (target << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) |
           scale(p & 0xFF);
  }

  const std::vector<SkRect> region_;
  const uint32_t inner_min_;
  const uint32_t outer_max_;
};

}  // namespace

namespace SkImageFilters {

sk_sp<SkImageFilter> Blur(float sigma_x, float sigma_y, SkTileMode tile_mode,
                          sk_sp<SkImageFilter> input, const CropRect& crop) {
  // The finite test is needed beside the sign tests, because NaN compares false with 0 and would
  // pass them.
  if (!Finite({sigma_x, sigma_y}) || sigma_x < 0 || sigma_y < 0) return nullptr;
  if (int(tile_mode) < 0 || int(tile_mode) > int(SkTileMode::kDecal)) return nullptr;
  // This caps the local sigma; DeviceSigma caps it again, since the matrix can scale it up.
  sigma_x = std::min(sigma_x, skia_raster::kMaxBlurSigma);
  sigma_y = std::min(sigma_y, skia_raster::kMaxBlurSigma);
  return sk_make_sp<BlurImageFilter>(sigma_x, sigma_y, tile_mode, std::move(input), crop.get());
}

sk_sp<SkImageFilter> Blur(float sigma_x, float sigma_y, sk_sp<SkImageFilter> input,
                          const CropRect& crop) {
  return Blur(sigma_x, sigma_y, SkTileMode::kDecal, std::move(input), crop);
}

sk_sp<SkImageFilter> Offset(float dx, float dy, sk_sp<SkImageFilter> input, const CropRect& crop) {
  if (!Finite({dx, dy})) return nullptr;
  return sk_make_sp<OffsetImageFilter>(dx, dy, std::move(input), crop.get());
}

sk_sp<SkImageFilter> ColorFilter(sk_sp<SkColorFilter> filter, sk_sp<SkImageFilter> input,
                                 const CropRect& crop) {
  // When the input is null too, the null returned stands for the drawn content and is not an
  // error.
  if (!filter) return input;
  return sk_make_sp<ColorFilterImageFilter>(std::move(filter), std::move(input), crop.get());
}

sk_sp<SkImageFilter> DropShadow(float dx, float dy, float sigma_x, float sigma_y, SkColor color,
                                sk_sp<SkImageFilter> input, const CropRect& crop) {
  if (!Finite({dx, dy, sigma_x, sigma_y}) || sigma_x < 0 || sigma_y < 0) return nullptr;
  sigma_x = std::min(sigma_x, skia_raster::kMaxBlurSigma);
  sigma_y = std::min(sigma_y, skia_raster::kMaxBlurSigma);
  return sk_make_sp<DropShadowImageFilter>(dx, dy, sigma_x, sigma_y, color, std::move(input),
                                           crop.get());
}

sk_sp<SkImageFilter> Compose(sk_sp<SkImageFilter> outer, sk_sp<SkImageFilter> inner) {
  // With one side missing the other is the whole composition, so a ComposeImageFilter has two
  // non-null inputs and can use them unchecked.
  if (!outer) return inner;
  if (!inner) return outer;
  return sk_make_sp<ComposeImageFilter>(std::move(outer), std::move(inner));
}

sk_sp<SkImageFilter> Magnifier(const SkRect& lens_bounds, float zoom_amount, float inset,
                               sk_sp<SkImageFilter> input, const CropRect& crop) {
  // The zoom is a divisor in the node, so zero is refused along with negative values. A zoom
  // between 0 and 1 is accepted and shrinks what the lens shows.
  if (!lens_bounds.isFinite() || !Finite({zoom_amount, inset}) || !(zoom_amount > 0) || inset < 0) {
    return nullptr;
  }
  return sk_make_sp<MagnifierImageFilter>(lens_bounds.makeSorted(), zoom_amount, inset,
                                          std::move(input), crop.get());
}

sk_sp<SkImageFilter> AlphaThreshold(std::vector<SkRect> region, float inner_min, float outer_max,
                                    sk_sp<SkImageFilter> input, const CropRect& crop) {
  // Values that are not finite are refused, while finite ones out of range are clamped below: 1.5
  // becomes 1.
  if (!Finite({inner_min, outer_max})) return nullptr;
  for (const SkRect& r : region) {
    if (!r.isFinite()) return nullptr;
  }
  return sk_make_sp<AlphaThresholdImageFilter>(std::move(region), std::clamp(inner_min, 0.0f, 1.0f),
                                               std::clamp(outer_max, 0.0f, 1.0f), std::move(input),
                                               crop.get());
}

}  // namespace SkImageFilters
