#ifndef LOOM_SERVICE_DISPLAY_DAMAGE_DAMAGE_OUTLINE_ANNOTATOR_H_
#define LOOM_SERVICE_DISPLAY_DAMAGE_DAMAGE_OUTLINE_ANNOTATOR_H_

#include <vector>

#include "loom/service/display/aggregation/surface_aggregator_base.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/skia/sk_color.h"

namespace loom {

// Debugging aid: outlines the damage of every aggregated frame in translucent red and damages
// the whole root pass, so that the outline of the previous frame is painted over.
class DamageOutlineAnnotator : public SurfaceAggregatorBase::FrameAnnotator {
 public:
  DamageOutlineAnnotator();
  DamageOutlineAnnotator(const DamageOutlineAnnotator&) = delete;
  DamageOutlineAnnotator& operator=(const DamageOutlineAnnotator&) = delete;
  ~DamageOutlineAnnotator() override;

  // SurfaceAggregatorBase::FrameAnnotator:
  void Annotate(AggregatedFrame* frame) override;

 private:
  struct OutlineRequest {
    gfx::Rect rect;
    gfx::Transform transform;
    SkColor color;
    int width;
  };

  // Empty between calls; kept to reuse its storage.
  std::vector<OutlineRequest> requests_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DAMAGE_DAMAGE_OUTLINE_ANNOTATOR_H_
