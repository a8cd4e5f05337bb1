#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_CAPTURE_MANAGER_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_CAPTURE_MANAGER_H_

#include <cstdint>

#include "loom/service/service_export.h"
#include "platform/base/containers/flat_set.h"
#include "platform/frame/ids/frame_sink_id.h"

namespace loom {

// What a frame sink tells the frame-sink manager about its capture, and asks it about the
// threads its client names. The manager outlives every frame sink.
class LOOM_SERVICE_EXPORT FrameSinkCaptureManager {
 public:
  virtual ~FrameSinkCaptureManager() = default;

  // The sink's first capturing client started, or its last one stopped.
  virtual void OnCaptureStarted(const FrameSinkId& frame_sink_id) = 0;
  virtual void OnCaptureStopped(const FrameSinkId& frame_sink_id) = 0;
  // Whether the threads a sandboxed client names are really its own.
  [[nodiscard]] virtual bool VerifySandboxedThreadIds(base::flat_set<int32_t> thread_ids) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_CAPTURE_MANAGER_H_
