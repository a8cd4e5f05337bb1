#ifndef PLATFORM_SKIA_EXT_OPACITY_FILTER_CANVAS_H_
#define PLATFORM_SKIA_EXT_OPACITY_FILTER_CANVAS_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_nway_canvas.h"

namespace skia {

// Draws into another canvas with every paint's alpha scaled by `opacity` (clamped to [0, 1])
// and, when asked, images sampled nearest.
class LOOM_PLATFORM_EXPORT OpacityFilterCanvas : public SkNWayCanvas {
 public:
  OpacityFilterCanvas(SkCanvas* canvas, float opacity, bool disable_image_filtering);

 protected:
  void OnCall(const Call& call) override;

 private:
  SkPaint Filter(const SkPaint& paint) const;
  SkPaint Filter(const SkPaint* paint) const { return paint ? Filter(*paint) : Filter(SkPaint()); }
  SkSamplingOptions Sampling(const SkSamplingOptions& sampling) const;

  const float opacity_;
  const bool disable_image_filtering_;
};

}  // namespace skia

#endif  // PLATFORM_SKIA_EXT_OPACITY_FILTER_CANVAS_H_
