#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_CLIENT_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_CLIENT_H_

#include <cstdint>
#include <vector>

#include "loom/service/service_export.h"
#include "platform/base/containers/flat_map.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/frame_timing_details.h"
#include "platform/frame/resources/returned_resource.h"

namespace loom {

// The client end of a frame sink: the messages a frame sink sends to whoever submits its
// frames (the client's connection, or a bundle that batches them). One-way; the arguments
// are the receiver's.
class LOOM_SERVICE_EXPORT FrameSinkSupportClient {
 public:
  virtual ~FrameSinkSupportClient() = default;

  virtual void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) = 0;
  virtual void OnBeginFrame(BeginFrameArgs args,
                            base::flat_map<uint32_t, FrameTimingDetails> details) = 0;
  virtual void OnBeginFrameSourcePausedChanged(bool paused) = 0;
  virtual void ReturnResources(std::vector<ReturnedResource> resources) = 0;
  virtual void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_CLIENT_H_
