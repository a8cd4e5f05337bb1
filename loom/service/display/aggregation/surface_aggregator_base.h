#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_BASE_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_BASE_H_

#include <cstdint>

#include "platform/base/containers/flat_map.h"
#include "platform/frame/ids/surface_id.h"

namespace loom {

class AggregatedFrame;

// What the display's damage tracker and debugging annotators need of the surface aggregator,
// which implements it. Keeping them to this keeps them testable without a surface tree.
class SurfaceAggregatorBase {
 public:
  // Changes every non-empty aggregated frame at the end of its aggregation.
  class FrameAnnotator {
   public:
    virtual ~FrameAnnotator() = default;
    virtual void Annotate(AggregatedFrame* frame) = 0;
  };

  // Surface id to the active frame index drawn, in id order.
  using SurfaceIndexMap = base::flat_map<SurfaceId, uint64_t>;

  virtual ~SurfaceAggregatorBase() = default;

  // The surfaces the last finished aggregation drew.
  virtual const SurfaceIndexMap& previous_contained_surfaces() const = 0;
  // Whether damage of this surface reaches the display.
  virtual bool NotifySurfaceDamageAndCheckForDisplayDamage(const SurfaceId& surface_id) = 0;
  // Returns the surface's resources to its client.
  virtual void ReleaseResources(const SurfaceId& surface_id) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_BASE_H_
