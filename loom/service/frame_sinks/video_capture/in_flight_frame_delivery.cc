/*
 * Wraps two one-shot callbacks for a delivered frame. Running one moves it out of its member and
 * leaves that null, so the tests before each call turn repeats into no-ops.
 */
#include "loom/service/frame_sinks/video_capture/in_flight_frame_delivery.h"

#include <utility>

namespace loom {

InFlightFrameDelivery::InFlightFrameDelivery(
    base::OnceClosure done_callback,
    base::OnceCallback<void(const media::VideoCaptureFeedback&)> feedback_callback)
    : done_callback_(std::move(done_callback)), feedback_callback_(std::move(feedback_callback)) {}

// Does nothing when the consumer has already called Done().
InFlightFrameDelivery::~InFlightFrameDelivery() { Done(); }

void InFlightFrameDelivery::Done() {
  if (done_callback_) std::move(done_callback_).Run();
}

void InFlightFrameDelivery::ProvideFeedback(media::VideoCaptureFeedback feedback) {
  if (feedback_callback_) std::move(feedback_callback_).Run(feedback);
}

}  // namespace loom
