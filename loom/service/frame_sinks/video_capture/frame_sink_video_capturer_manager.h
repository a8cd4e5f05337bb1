#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_MANAGER_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_MANAGER_H_

#include "loom/service/service_export.h"
#include "platform/frame/ids/video_capture_target.h"

namespace loom {

class CapturableFrameSink;
class FrameSinkVideoCapturerImpl;

// What a video capturer asks of the registry that owns it.
class LOOM_SERVICE_EXPORT FrameSinkVideoCapturerManager {
 public:
  // The sink `target` names now; null when there is none yet.
  virtual CapturableFrameSink* FindCapturableFrameSink(const VideoCaptureTarget& target) const = 0;
  // The capturer's client went away; the manager destroys the capturer.
  virtual void OnCapturerConnectionLost(FrameSinkVideoCapturerImpl* capturer) = 0;

 protected:
  virtual ~FrameSinkVideoCapturerManager() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_MANAGER_H_
