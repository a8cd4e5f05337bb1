#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_CAPTURABLE_FRAME_SINK_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_CAPTURABLE_FRAME_SINK_H_

#include "loom/service/service_export.h"
#include "loom/service/surfaces/pending_copy_output_request.h"
#include "platform/base/time/time.h"
#include "platform/frame/frame/compositor_frame_metadata.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/video_capture_target.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// A frame sink as a video capturer sees it: it reports its damage to the capturers attached
// to it and takes their copy requests. Compositor thread only.
class LOOM_SERVICE_EXPORT CapturableFrameSink {
 public:
  // A capturer attached to a sink. It must detach before it goes away.
  class Client {
   public:
    virtual ~Client() = default;

    // A frame of the sink was drawn with `damage_rect` in its root pass of
    // `root_render_pass_size`. The client may ask the sink for regions and give it copy
    // requests during the call.
    virtual void OnFrameDamaged(const gfx::Size& root_render_pass_size,
                                const gfx::Rect& damage_rect, base::TimeTicks expected_display_time,
                                const CompositorFrameMetadata& frame_metadata) = 0;
    virtual bool IsVideoCaptureStarted() = 0;
  };

  virtual ~CapturableFrameSink() = default;

  virtual const FrameSinkId& GetFrameSinkId() const = 0;
  // A client that is already capturing counts as a capture start, and its detaching as a stop.
  virtual void AttachCaptureClient(Client* client) = 0;
  virtual void DetachCaptureClient(Client* client) = 0;
  // The area that a copy of `sub_target` covers, in its own space; empty when there is nothing
  // to copy.
  virtual gfx::Rect GetCopyOutputRequestRegion(const VideoCaptureSubTarget& sub_target) const = 0;
  virtual void OnClientCaptureStarted() = 0;
  virtual void OnClientCaptureStopped() = 0;
  // The request waits until a surface of the sink at least as new as its id is drawn.
  virtual void RequestCopyOfOutput(PendingCopyOutputRequest pending_copy_output_request) = 0;
  // Null while the sink shows nothing.
  virtual const CompositorFrameMetadata* GetLastActivatedFrameMetadata() const = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_CAPTURABLE_FRAME_SINK_H_
