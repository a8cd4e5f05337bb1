#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_IMPL_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_IMPL_H_

#include <cstdint>
#include <optional>

#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/service/frame_sinks/video_capture/capturable_frame_sink.h"
#include "loom/service/service_export.h"
#include "platform/frame/ids/video_capture_target.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"

namespace loom {

class FrameSinkVideoCapturerManager;

// One client's capturer of a frame sink. It follows the target its client names: the manager
// resolves the target to a sink now or when such a sink registers, and the capturer attaches
// to that sink as a capture client; while started it keeps the sink counted as captured.
// Compositor thread only.
class LOOM_SERVICE_EXPORT FrameSinkVideoCapturerImpl : public wire::FrameSinkVideoCapturer,
                                                       public CapturableFrameSink::Client {
 public:
  // `manager` outlives the capturer; it is told when the receiver's pipe closes.
  FrameSinkVideoCapturerImpl(FrameSinkVideoCapturerManager* manager,
                             weft::PendingReceiver<wire::FrameSinkVideoCapturer> receiver);
  FrameSinkVideoCapturerImpl(const FrameSinkVideoCapturerImpl&) = delete;
  FrameSinkVideoCapturerImpl& operator=(const FrameSinkVideoCapturerImpl&) = delete;
  ~FrameSinkVideoCapturerImpl() override;

  // Detaches from the sink it had and attaches to `target`, which may be null.
  void SetResolvedTarget(CapturableFrameSink* target);
  // The resolved sink is going away.
  void OnTargetWillGoAway();

  const std::optional<VideoCaptureTarget>& requested_target() const { return requested_target_; }
  CapturableFrameSink* resolved_target() const { return resolved_target_; }

  // wire::FrameSinkVideoCapturer. The capture settings and the refresh request have nothing to
  // act on until frames are captured.
  void SetFormat(media::VideoPixelFormat format) override;
  void SetMinCapturePeriod(base::TimeDelta min_period) override;
  void SetMinSizeChangePeriod(base::TimeDelta min_period) override;
  void SetResolutionConstraints(gfx::Size min_size, gfx::Size max_size,
                                bool fixed_aspect_ratio) override;
  void SetAutoThrottlingEnabled(bool enabled) override;
  void ChangeTarget(std::optional<VideoCaptureTarget> target,
                    uint32_t sub_target_version) override;
  // A second start replaces the consumer.
  void Start(weft::PendingRemote<wire::FrameSinkVideoConsumer> consumer,
             wire::BufferFormatPreference buffer_format_preference) override;
  // The capturer stays attached to its sink, so that a later start captures it again.
  void Stop() override;
  void RequestRefreshFrame() override;
  // Overlays are not drawn: the receiver is closed.
  void CreateOverlay(int32_t stacking_index,
                     weft::PendingReceiver<wire::FrameSinkVideoCaptureOverlay> receiver) override;

  // CapturableFrameSink::Client:
  void OnFrameDamaged(const gfx::Size& root_render_pass_size, const gfx::Rect& damage_rect,
                      base::TimeTicks expected_display_time,
                      const CompositorFrameMetadata& frame_metadata) override;
  bool IsVideoCaptureStarted() override;

 private:
  void OnConnectionLost();

  FrameSinkVideoCapturerManager* const manager_;
  std::optional<VideoCaptureTarget> requested_target_;
  CapturableFrameSink* resolved_target_ = nullptr;
  // Bound while started.
  weft::PendingRemote<wire::FrameSinkVideoConsumer> consumer_;
  weft::Receiver<wire::FrameSinkVideoCapturer> receiver_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_IMPL_H_
