#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_BUNDLE_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_BUNDLE_H_

#include <cstdint>

#include "loom/service/service_export.h"

namespace loom {

class BeginFrameSource;
class CompositorFrameSinkSupport;

// A bundle of frame sinks that share one client connection. A sink in a bundle never
// observes its begin-frame source itself; the bundle observes for all its sinks.
class LOOM_SERVICE_EXPORT FrameSinkSupportBundle {
 public:
  virtual ~FrameSinkSupportBundle() = default;

  virtual void AddFrameSink(CompositorFrameSinkSupport* support) = 0;
  // The sink's begin-frame source changed from `old_source`.
  virtual void UpdateFrameSink(CompositorFrameSinkSupport* support,
                               BeginFrameSource* old_source) = 0;
  virtual void RemoveFrameSink(CompositorFrameSinkSupport* support) = 0;
  virtual void SetSinkNeedsBeginFrame(uint32_t sink_id, bool needs_begin_frame) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_BUNDLE_H_
