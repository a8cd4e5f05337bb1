#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"

#include <utility>

#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_manager.h"
#include "platform/base/bind.h"

namespace loom {

FrameSinkVideoCapturerImpl::FrameSinkVideoCapturerImpl(
    FrameSinkVideoCapturerManager* manager,
    weft::PendingReceiver<wire::FrameSinkVideoCapturer> receiver)
    : manager_(manager), receiver_(this, std::move(receiver)) {
  if (receiver_) {
    receiver_.set_disconnect_handler(
        base::BindOnce(&FrameSinkVideoCapturerImpl::OnConnectionLost, base::Unretained(this)));
  }
}

FrameSinkVideoCapturerImpl::~FrameSinkVideoCapturerImpl() {
  Stop();
  SetResolvedTarget(nullptr);
}

void FrameSinkVideoCapturerImpl::SetResolvedTarget(CapturableFrameSink* target) {
  if (resolved_target_) resolved_target_->DetachCaptureClient(this);
  resolved_target_ = target;
  if (resolved_target_) resolved_target_->AttachCaptureClient(this);
}

void FrameSinkVideoCapturerImpl::OnTargetWillGoAway() { SetResolvedTarget(nullptr); }

void FrameSinkVideoCapturerImpl::SetFormat(media::VideoPixelFormat) {}

void FrameSinkVideoCapturerImpl::SetMinCapturePeriod(base::TimeDelta) {}

void FrameSinkVideoCapturerImpl::SetMinSizeChangePeriod(base::TimeDelta) {}

void FrameSinkVideoCapturerImpl::SetResolutionConstraints(gfx::Size, gfx::Size, bool) {}

void FrameSinkVideoCapturerImpl::SetAutoThrottlingEnabled(bool) {}

void FrameSinkVideoCapturerImpl::ChangeTarget(std::optional<VideoCaptureTarget> target,
                                              uint32_t) {
  requested_target_ = std::move(target);
  SetResolvedTarget(requested_target_ ? manager_->FindCapturableFrameSink(*requested_target_)
                                      : nullptr);
}

void FrameSinkVideoCapturerImpl::Start(weft::PendingRemote<wire::FrameSinkVideoConsumer> consumer,
                                       wire::BufferFormatPreference) {
  const bool was_started = IsVideoCaptureStarted();
  consumer_ = std::move(consumer);
  if (!was_started && resolved_target_) resolved_target_->OnClientCaptureStarted();
}

void FrameSinkVideoCapturerImpl::Stop() {
  if (!IsVideoCaptureStarted()) return;
  consumer_ = weft::PendingRemote<wire::FrameSinkVideoConsumer>();
  if (resolved_target_) resolved_target_->OnClientCaptureStopped();
}

void FrameSinkVideoCapturerImpl::RequestRefreshFrame() {}

void FrameSinkVideoCapturerImpl::CreateOverlay(
    int32_t, weft::PendingReceiver<wire::FrameSinkVideoCaptureOverlay>) {}

void FrameSinkVideoCapturerImpl::OnFrameDamaged(const gfx::Size&, const gfx::Rect&,
                                                base::TimeTicks, const CompositorFrameMetadata&) {}

bool FrameSinkVideoCapturerImpl::IsVideoCaptureStarted() { return consumer_.is_valid(); }

void FrameSinkVideoCapturerImpl::OnConnectionLost() { manager_->OnCapturerConnectionLost(this); }

}  // namespace loom
