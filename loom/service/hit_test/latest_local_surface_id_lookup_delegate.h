#ifndef LOOM_SERVICE_HIT_TEST_LATEST_LOCAL_SURFACE_ID_LOOKUP_DELEGATE_H_
#define LOOM_SERVICE_HIT_TEST_LATEST_LOCAL_SURFACE_ID_LOOKUP_DELEGATE_H_

#include "loom/service/service_export.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/local_surface_id.h"

namespace loom {

// Tells which surface of a frame sink a display drew in its last aggregation, so that hit
// testing reads the regions of what is on screen rather than of the newest submission.
class LOOM_SERVICE_EXPORT LatestLocalSurfaceIdLookupDelegate {
 public:
  // An invalid id when the frame sink was not part of the last aggregation.
  virtual LocalSurfaceId GetSurfaceAtAggregation(const FrameSinkId& frame_sink_id) const = 0;

  virtual ~LatestLocalSurfaceIdLookupDelegate() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_HIT_TEST_LATEST_LOCAL_SURFACE_ID_LOOKUP_DELEGATE_H_
