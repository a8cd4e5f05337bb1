#ifndef LOOM_SERVICE_HIT_TEST_HIT_TEST_AGGREGATOR_DELEGATE_H_
#define LOOM_SERVICE_HIT_TEST_HIT_TEST_AGGREGATOR_DELEGATE_H_

#include <vector>

#include "loom/service/service_export.h"
#include "platform/frame/hit_test/aggregated_hit_test_region.h"
#include "platform/frame/ids/frame_sink_id.h"

namespace loom {

// Receives each display's flattened hit-test regions for input routing in the browser.
class LOOM_SERVICE_EXPORT HitTestAggregatorDelegate {
 public:
  // `root_frame_sink_id` names the display's root sink; `regions` is valid only for the call.
  virtual void OnAggregatedHitTestRegionListUpdated(
      const FrameSinkId& root_frame_sink_id,
      const std::vector<AggregatedHitTestRegion>& regions) = 0;

  virtual ~HitTestAggregatorDelegate() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_HIT_TEST_HIT_TEST_AGGREGATOR_DELEGATE_H_
