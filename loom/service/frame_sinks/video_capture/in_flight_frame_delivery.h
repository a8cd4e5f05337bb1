#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_IN_FLIGHT_FRAME_DELIVERY_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_IN_FLIGHT_FRAME_DELIVERY_H_

#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/service/service_export.h"
#include "platform/base/callback.h"
#include "platform/media/capture/video_capture_feedback.h"

namespace loom {

// The consumer's handle on one delivered frame: the frame is released when the consumer says
// it is done or closes the pipe, whichever comes first; feedback is passed on once.
class LOOM_SERVICE_EXPORT InFlightFrameDelivery : public wire::FrameSinkVideoConsumerFrameCallbacks {
 public:
  InFlightFrameDelivery(base::OnceClosure done_callback,
                        base::OnceCallback<void(const media::VideoCaptureFeedback&)>
                            feedback_callback);
  InFlightFrameDelivery(const InFlightFrameDelivery&) = delete;
  InFlightFrameDelivery& operator=(const InFlightFrameDelivery&) = delete;
  ~InFlightFrameDelivery() override;

  // wire::FrameSinkVideoConsumerFrameCallbacks:
  void Done() override;
  void ProvideFeedback(media::VideoCaptureFeedback feedback) override;

 private:
  base::OnceClosure done_callback_;
  base::OnceCallback<void(const media::VideoCaptureFeedback&)> feedback_callback_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_IN_FLIGHT_FRAME_DELIVERY_H_
