#ifndef PLATFORM_SKIA_SK_IMAGE_FILTER_H_
#define PLATFORM_SKIA_SK_IMAGE_FILTER_H_

#include <optional>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"

namespace skia_raster {

// Pixels placed in device space: premultiplied 32-bit platform order, the top-left pixel at
// `origin`. No pixels means transparent everywhere.
struct FilterImage {
  SkBitmap bitmap;
  SkIPoint origin;

  bool empty() const { return bitmap.drawsNothing(); }
  SkIRect bounds() const {
    return empty() ? SkIRect::MakeEmpty()
                   : SkIRect::MakeXYWH(origin.fX, origin.fY, bitmap.width(), bitmap.height());
  }
};

// The pixels one draw's filter graph may allocate in all, so that no parameters can make it
// run for long: about 32 full-HD images. Past it, steps produce nothing.
constexpr int64_t kFilterPixelBudget = int64_t{1} << 26;

// One evaluation of a filter graph: parameters are mapped to device space by `ctm`, output is
// wanted only inside `clip`, and `source` is what null inputs stand for. `pixel_budget`,
// shared by the whole graph, counts down what images may still be allocated (no limit when
// null).
struct FilterContext {
  SkMatrix ctm;
  SkIRect clip;
  const FilterImage* source = nullptr;
  int64_t* pixel_budget = nullptr;

  // A new transparent image over `bounds`; empty when it is empty, too large, beyond the
  // budget or out of memory.
  FilterImage MakeImage(const SkIRect& bounds) const;
};

}  // namespace skia_raster

// A graph of operations on images, drawn when a paint with it is drawn or a layer with it is
// restored. Parameters are in the local space of the draw; a null input stands for the
// drawn content.
class LOOM_PLATFORM_EXPORT SkImageFilter : public SkRefCnt {
 public:
  enum MapDirection { kForward_MapDirection, kReverse_MapDirection };

  // Forward: the device bounds the output can cover when the input lies within `src`.
  // Reverse: the device bounds of the input that can affect output within `src`.
  // `input_rect`, where the drawn content lies, is passed down the graph; no filter here needs
  // more than `src` to map bounds.
  SkIRect filterBounds(const SkIRect& src, const SkMatrix& ctm, MapDirection direction,
                       const SkIRect* input_rect = nullptr) const {
    return onFilterBounds(src, ctm, direction, input_rect);
  }

  int countInputs() const { return static_cast<int>(inputs_.size()); }
  const SkImageFilter* getInput(int index) const { return inputs_[size_t(index)].get(); }

  // The colour filter this whole graph amounts to (only colour-filter nodes over the source).
  bool asAColorFilter(sk_sp<SkColorFilter>* filter) const;
  // Whether this node applies a colour filter (to its input 0), and which.
  bool isColorFilterNode(sk_sp<SkColorFilter>* filter) const;
  // This filter with its parameters seen through `matrix` first.
  sk_sp<SkImageFilter> makeWithLocalMatrix(const SkMatrix& matrix) const;

  // Evaluates the graph on the raster back end.
  skia_raster::FilterImage Filter(const skia_raster::FilterContext& context) const;

 protected:
  // `crop`, in local space, bounds the output when present.
  SkImageFilter(std::vector<sk_sp<SkImageFilter>> inputs, const SkRect* crop);

  // This node's output for its context (inputs are evaluated through FilterInput).
  virtual skia_raster::FilterImage onFilter(const skia_raster::FilterContext& context) const = 0;
  // The bounds mapping of the whole graph under this node: inputs, this node, then the crop.
  virtual SkIRect onFilterBounds(const SkIRect& src, const SkMatrix& ctm, MapDirection direction,
                                 const SkIRect* input_rect) const;
  // This node's own mapping of bounds (inputs and crop aside).
  virtual SkIRect onFilterNodeBounds(const SkIRect& src, const SkMatrix& ctm,
                                     MapDirection direction) const {
    return src;
  }
  virtual bool onIsColorFilterNode(sk_sp<SkColorFilter>* filter) const { return false; }
  // The matrix the inputs see.
  virtual SkMatrix InputMatrix(const SkMatrix& ctm) const { return ctm; }

  skia_raster::FilterImage FilterInput(int index, const skia_raster::FilterContext& context) const;
  // The crop in device space, or nothing without a crop.
  std::optional<SkIRect> DeviceCrop(const SkMatrix& ctm) const;

 private:
  const std::vector<sk_sp<SkImageFilter>> inputs_;
  const std::optional<SkRect> crop_;
};

#endif  // PLATFORM_SKIA_SK_IMAGE_FILTER_H_
