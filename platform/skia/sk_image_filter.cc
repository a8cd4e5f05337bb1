/*
 * Evaluates a graph of image filters in device space and maps rectangles through it. Filter cuts
 * the clip to the node's crop and calls onFilter; nodes fetch inputs through FilterInput, which
 * widens the clip to what the node reads, swaps in the matrix the inputs see and calls Filter
 * again, until a null input yields the context's source. filterBounds takes the same walk with
 * rectangles alone. Contexts are copied on the way down, but the copies share one pixel budget
 * through its pointer.
 */
#include "platform/skia/sk_image_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace skia_raster {

namespace {

// The most pixels one filter step may allocate: more than a 4K frame.
constexpr int64_t kMaxFilterPixels = int64_t{1} << 24;

}  // namespace

FilterImage FilterContext::MakeImage(const SkIRect& bounds) const {
  FilterImage image;
  if (bounds.isEmpty()) return image;
  // The product is 64-bit, so huge sides cannot wrap round before the check: 4096 by 4096 is
  // exactly the limit and passes, 4097 by 4096 does not.
  int64_t pixels = bounds.width64() * bounds.height64();
  if (pixels > kMaxFilterPixels) return image;
  if (pixel_budget) {
    // The budget is charged before the allocation and is not given back if that fails.
    if (pixels > *pixel_budget) return image;
    *pixel_budget -= pixels;
  }
  if (!image.bitmap.tryAllocN32Pixels(bounds.width(), bounds.height())) return {};
  image.origin = {bounds.fLeft, bounds.fTop};
  return image;
}

}  // namespace skia_raster

namespace {

using skia_raster::FilterContext;
using skia_raster::FilterImage;

FilterImage CropImage(const FilterImage& image, const SkIRect& clip) {
  SkIRect bounds = image.bounds();
  if (clip.contains(bounds)) return image;
  if (!bounds.intersect(clip)) return {};
  FilterImage out;
  // extractSubset counts from the bitmap's own corner: with the origin at (10, 20) and a cut
  // starting at device (30, 20), the subset starts at (20, 0).
  SkIRect subset = bounds.makeOffset(-image.origin.fX, -image.origin.fY);
  if (!image.bitmap.extractSubset(&out.bitmap, subset)) return {};
  out.origin = {bounds.fLeft, bounds.fTop};
  return out;
}

// Applies the wrapped filter with its parameters seen through a local matrix first.
class LocalMatrixImageFilter final : public SkImageFilter {
 public:
  LocalMatrixImageFilter(const SkMatrix& local, sk_sp<SkImageFilter> filter)
      : SkImageFilter({std::move(filter)}, nullptr), local_(local) {}

 protected:
  FilterImage onFilter(const FilterContext& context) const override {
    return FilterInput(0, context);
  }
  SkMatrix InputMatrix(const SkMatrix& ctm) const override { return SkMatrix::Concat(ctm, local_); }

 private:
  const SkMatrix local_;
};

}  // namespace

SkImageFilter::SkImageFilter(std::vector<sk_sp<SkImageFilter>> inputs, const SkRect* crop)
    : inputs_(std::move(inputs)), crop_(crop ? std::optional<SkRect>(*crop) : std::nullopt) {}

// No value means no crop; an empty rectangle means a crop that lets nothing through, which is also
// the answer when the mapped crop is not finite.
std::optional<SkIRect> SkImageFilter::DeviceCrop(const SkMatrix& ctm) const {
  if (!crop_) return std::nullopt;
  SkRect mapped = ctm.mapRect(crop_->makeSorted());
  if (!mapped.isFinite()) return SkIRect::MakeEmpty();
  constexpr float kLimit = 1 << 30;
  mapped = SkRect::MakeLTRB(std::clamp(mapped.fLeft, -kLimit, kLimit), std::clamp(mapped.fTop, -kLimit, kLimit),
                            std::clamp(mapped.fRight, -kLimit, kLimit),
                            std::clamp(mapped.fBottom, -kLimit, kLimit));
  return mapped.roundOut();
}

SkIRect SkImageFilter::onFilterBounds(const SkIRect& src, const SkMatrix& ctm, MapDirection direction,
                                      const SkIRect* input_rect) const {
  std::optional<SkIRect> crop = DeviceCrop(ctm);
  SkMatrix input_matrix = InputMatrix(ctm);
  if (direction == kForward_MapDirection) {
    SkIRect input_bounds = SkIRect::MakeEmpty();
    for (const auto& input : inputs_) {
      SkIRect b = input ? input->filterBounds(src, input_matrix, direction, input_rect) : src;
      if (input_bounds.isEmpty()) {
        input_bounds = b;
      } else if (!b.isEmpty()) {
        input_bounds.join(b);
      }
    }
    SkIRect out = onFilterNodeBounds(input_bounds, ctm, direction);
    if (crop && !out.intersect(*crop)) return SkIRect::MakeEmpty();
    return out;
  }
  SkIRect wanted = src;
  // In reverse the crop comes first, since it is applied last to the output; this node and then
  // its inputs map what is left.
  if (crop && !wanted.intersect(*crop)) return SkIRect::MakeEmpty();
  SkIRect needed = onFilterNodeBounds(wanted, ctm, direction);
  SkIRect out = SkIRect::MakeEmpty();
  for (const auto& input : inputs_) {
    SkIRect b = input ? input->filterBounds(needed, input_matrix, direction, input_rect) : needed;
    if (out.isEmpty()) {
      out = b;
    } else if (!b.isEmpty()) {
      out.join(b);
    }
  }
  return out;
}

bool SkImageFilter::isColorFilterNode(sk_sp<SkColorFilter>* filter) const {
  return onIsColorFilterNode(filter);
}

bool SkImageFilter::asAColorFilter(sk_sp<SkColorFilter>* filter) const {
  sk_sp<SkColorFilter> own;
  // A crop depends on position, which a colour filter cannot express.
  if (crop_ || !onIsColorFilterNode(&own)) return false;
  const SkImageFilter* input = getInput(0);
  if (!input) {
    *filter = std::move(own);
    return true;
  }
  // The input runs first, so its filter becomes the inner one.
  sk_sp<SkColorFilter> inner;
  if (!input->asAColorFilter(&inner)) return false;
  *filter = SkColorFilters::Compose(std::move(own), std::move(inner));
  return true;
}

sk_sp<SkImageFilter> SkImageFilter::makeWithLocalMatrix(const SkMatrix& matrix) const {
  sk_sp<SkImageFilter> self = sk_ref_sp(const_cast<SkImageFilter*>(this));
  if (matrix.isIdentity() || !matrix.isFinite()) return self;
  return sk_make_sp<LocalMatrixImageFilter>(matrix, std::move(self));
}

FilterImage SkImageFilter::Filter(const FilterContext& context) const {
  FilterContext own = context;
  std::optional<SkIRect> crop = DeviceCrop(context.ctm);
  if (crop && !own.clip.intersect(*crop)) return {};
  if (own.clip.isEmpty() || !context.ctm.isFinite()) return {};
  // A node may return more than its clip, as one that passes its input through does; this cut is
  // what enforces the crop.
  return CropImage(onFilter(own), own.clip);
}

FilterImage SkImageFilter::FilterInput(int index, const FilterContext& context) const {
  const SkImageFilter* input = getInput(index);
  if (!input) return context.source ? *context.source : FilterImage();
  FilterContext inner = context;
  // The clip is widened with this node's matrix, before InputMatrix changes it for the input.
  inner.clip = onFilterNodeBounds(context.clip, context.ctm, kReverse_MapDirection);
  inner.ctm = InputMatrix(context.ctm);
  return input->Filter(inner);
}
