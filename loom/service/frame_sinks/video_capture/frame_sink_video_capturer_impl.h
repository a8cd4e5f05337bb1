#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_IMPL_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/service/frame_sinks/gmb_video_frame_pool_context_provider.h"
#include "loom/service/frame_sinks/video_capture/capturable_frame_sink.h"
#include "loom/service/frame_sinks/video_capture/video_capture_overlay.h"
#include "loom/service/frame_sinks/video_capture/video_frame_pool.h"
#include "loom/service/service_export.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/unguessable_token.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/timer/timer.h"
#include "platform/frame/copy_output/blit_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/ids/video_capture_target.h"
#include "platform/gfx/color_space.h"
#include "platform/media/capture/video_capture_oracle.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"

namespace loom {

class FrameSinkVideoCapturerManager;

// One client's capturer of a frame sink. It follows the target its client names (the manager
// resolves it to a sink now or when such a sink registers), attaches to that sink as a capture
// client, and while started asks the capture oracle, for each damage or refresh, whether and
// at what size to capture a frame, which it reserves from its pool, stamps, fills with a copy
// of the sink, draws its overlays onto (frames in shared memory; NV12 frames in GPU memory
// buffers get them drawn by the blit that writes the copy) and hands to the consumer in
// capture order. Retries go through one timer.
// Compositor thread only.
class LOOM_SERVICE_EXPORT FrameSinkVideoCapturerImpl : public CapturableFrameSink::Client,
                                                       public VideoCaptureOverlay::FrameSource,
                                                       public wire::FrameSinkVideoCapturer {
 public:
  static constexpr media::VideoPixelFormat kDefaultPixelFormat = media::PIXEL_FORMAT_I420;
  // Frames in flight that count as a full pipeline.
  static constexpr int kDesignLimitMaxFrames = 10;
  static constexpr int kFramePoolCapacity = kDesignLimitMaxFrames + 1;
  // The share of kDesignLimitMaxFrames in flight the oracle is told is full use.
  static constexpr float kTargetPipelineUtilization = 0.6f;
  static constexpr base::TimeDelta kMaxRefreshDelay = base::Seconds(1);
  static constexpr gfx::ColorSpace kDefaultColorSpace{
      gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kBT709,
      gfx::ColorSpace::MatrixID::kBT709, gfx::ColorSpace::RangeID::kLimited};

  // One copy request of the sink into a reserved frame.
  struct CaptureRequestProperties {
    int64_t capture_frame_number = 0;
    int32_t oracle_frame_number = 0;
    int64_t content_version = 0;
    gfx::Rect content_rect;
    gfx::Rect capture_region;
    gfx::Rect frame_region;
    base::scoped_refptr<media::VideoFrame> frame;
    base::TimeTicks request_time;
    // The pool generation the frame was reserved in.
    uint64_t frame_pool_generation = 0;
  };

  // Left and top rounded down, the right edge rounded up, to even coordinates.
  static gfx::Rect ExpandRectToI420SubsampleBoundaries(const gfx::Rect& rect);

  // `manager` outlives the capturer and is told when the receiver's pipe closes;
  // `gmb_video_frame_pool_context_provider` may be null (then NV12 is refused).
  FrameSinkVideoCapturerImpl(
      FrameSinkVideoCapturerManager* manager,
      GmbVideoFramePoolContextProvider* gmb_video_frame_pool_context_provider,
      weft::PendingReceiver<wire::FrameSinkVideoCapturer> receiver,
      std::unique_ptr<media::VideoCaptureOracle> oracle, bool log_to_consumer);
  FrameSinkVideoCapturerImpl(const FrameSinkVideoCapturerImpl&) = delete;
  FrameSinkVideoCapturerImpl& operator=(const FrameSinkVideoCapturerImpl&) = delete;
  ~FrameSinkVideoCapturerImpl() override;

  // Detaches from the sink it had and attaches to `target`, which may be null.
  void SetResolvedTarget(CapturableFrameSink* target);
  // The resolved sink is going away.
  void OnTargetWillGoAway();

  const std::optional<VideoCaptureTarget>& requested_target() const { return target_; }
  CapturableFrameSink* resolved_target() const { return resolved_target_; }
  media::VideoPixelFormat pixel_format() const { return pixel_format_; }
  bool IsRefreshTimerRunningForTesting() const { return refresh_frame_retry_timer_->IsRunning(); }
  int32_t num_frames_in_flight_for_testing() const { return num_frames_in_flight_; }

  // wire::FrameSinkVideoCapturer. Refused settings are logged and change nothing.
  void SetFormat(media::VideoPixelFormat format) override;
  void SetMinCapturePeriod(base::TimeDelta min_capture_period) override;
  void SetMinSizeChangePeriod(base::TimeDelta min_period) override;
  void SetResolutionConstraints(gfx::Size min_size, gfx::Size max_size,
                                bool use_fixed_aspect_ratio) override;
  void SetAutoThrottlingEnabled(bool enabled) override;
  void ChangeTarget(std::optional<VideoCaptureTarget> target,
                    uint32_t sub_target_version) override;
  // A second start stops the first consumer first.
  void Start(weft::PendingRemote<wire::FrameSinkVideoConsumer> consumer,
             wire::BufferFormatPreference buffer_format_preference) override;
  // The capturer stays attached to its sink, so that a later start captures it again.
  void Stop() override;
  void RequestRefreshFrame() override;
  // A stacking index already taken keeps its overlay; the new one's pipe closes.
  void CreateOverlay(int32_t stacking_index,
                     weft::PendingReceiver<wire::FrameSinkVideoCaptureOverlay> receiver) override;

  // VideoCaptureOverlay::FrameSource:
  gfx::Size GetSourceSize() override;
  void InvalidateRect(const gfx::Rect& rect) override;
  void RefreshNow() override;
  void OnOverlayConnectionLost(VideoCaptureOverlay* overlay) override;

  // Lower stacking indexes first, so that higher ones are drawn on top.
  std::vector<VideoCaptureOverlay*> GetOverlaysInOrder() const;

  // CapturableFrameSink::Client:
  void OnFrameDamaged(const gfx::Size& root_render_pass_size, const gfx::Rect& damage_rect,
                      base::TimeTicks expected_display_time,
                      const CompositorFrameMetadata& frame_metadata) override;
  bool IsVideoCaptureStarted() override;

 private:
  void OnLog(const std::string& message);
  void ResolveTarget();
  void RefreshEntireSourceNow();
  void InvalidateEntireSource();
  void RefreshInternal(media::VideoCaptureOracle::Event event);
  void MaybeInformConsumerOfEmptyRegion();
  // Tells the oracle of a new source size; the whole source becomes dirty.
  void OnSourceSizeChanged(const gfx::Size& size, const char* log_format);
  base::TimeDelta GetDelayBeforeNextRefreshAttempt() const;
  float GetPipelineUtilization() const;
  gfx::Size AdjustSizeForPixelFormat(const gfx::Size& size) const;
  bool CanResurrectFrame(const gfx::Size& size) const;
  void MaybeCaptureFrame(media::VideoCaptureOracle::Event event, const gfx::Rect& damage_rect,
                         base::TimeTicks event_time, const CompositorFrameMetadata& frame_metadata);
  static gfx::Rect MaxRect();
  void StampFrame(media::VideoFrame& frame, int64_t capture_frame_number,
                  base::TimeTicks capture_begin_time, base::TimeTicks event_time,
                  const CompositorFrameMetadata& frame_metadata);
  gfx::Rect CaptureRegion() const;

  // A frame ready for the consumer, or a failed capture (no frame) that only completes its
  // oracle frame. The smallest capture frame number is delivered first.
  struct CapturedFrame {
    int64_t capture_frame_number = 0;
    int32_t oracle_frame_number = 0;
    gfx::Rect content_rect;
    base::scoped_refptr<media::VideoFrame> frame;
    // The pool generation the frame was reserved in: only that pool can hand out its buffer.
    uint64_t frame_pool_generation = 0;
    bool operator>(const CapturedFrame& other) const {
      return capture_frame_number > other.capture_frame_number;
    }
  };

  // Copy, ordering and delivery of a reserved and stamped frame.
  void CaptureStampedFrame(base::scoped_refptr<media::VideoFrame> frame,
                           int64_t capture_frame_number, int32_t oracle_frame_number,
                           const gfx::Rect& capture_region, const gfx::Rect& frame_region,
                           bool resurrected, float utilization);
  gfx::Rect ComputeContentRect(const media::VideoFrame& frame) const;
  gfx::Rect ComputeUpdateRect(const media::VideoFrame& frame, const gfx::Rect& content_rect);
  void StampSubTarget(media::VideoFrame& frame, const gfx::Rect& capture_region) const;
  // The blit of an NV12 copy into the frame's planes, with the overlays to draw over it.
  BlitRequest MakeBlitRequest(const CaptureRequestProperties& properties) const;
  // `utilization` is what the oracle was told for this capture.
  void RequestCopy(CaptureRequestProperties properties, float utilization);
  void DidCopyFrame(CaptureRequestProperties properties,
                    std::unique_ptr<CopyOutputResult> result);
  // Reads `result` into the frame by the frame's own format; false when it could not.
  bool ReadResult(const CaptureRequestProperties& properties, const CopyOutputResult& result);
  // Runs the overlays' renderer on a frame in shared memory.
  void BlendOverlays(const CaptureRequestProperties& properties);
  void OnFrameReadyForDelivery(CapturedFrame captured);
  void MaybeDeliverFrame(CapturedFrame captured);
  bool ShouldMark(const media::VideoFrame& frame, int64_t content_version) const;
  void MarkFrame(base::scoped_refptr<media::VideoFrame> frame, int64_t content_version);
  void NotifyFrameReleased(base::scoped_refptr<media::VideoFrame> frame);
  void OnConnectionLost();

  SEQUENCE_CHECKER(sequence_checker_);
  FrameSinkVideoCapturerManager* const frame_sink_manager_;
  weft::Receiver<wire::FrameSinkVideoCapturer> receiver_{this};
  const base::TickClock* const clock_;
  media::VideoPixelFormat pixel_format_ = kDefaultPixelFormat;
  std::unique_ptr<media::VideoCaptureOracle> oracle_;
  std::optional<VideoCaptureTarget> target_;
  CapturableFrameSink* resolved_target_ = nullptr;
  weft::Remote<wire::FrameSinkVideoConsumer> consumer_;
  // Source area changed since the last copy; the maximal rect means everything.
  gfx::Rect dirty_rect_;
  bool video_capture_started_ = false;
  wire::BufferFormatPreference buffer_format_preference_ = wire::BufferFormatPreference::kDefault;
  int64_t next_capture_frame_number_ = 0;
  int64_t next_delivery_frame_number_ = 0;
  std::optional<base::OneShotTimer> refresh_frame_retry_timer_;
  GmbVideoFramePoolContextProvider* const gmb_video_frame_pool_context_provider_;
  std::unique_ptr<VideoFramePool> frame_pool_;
  // Rises whenever `frame_pool_` is replaced.
  uint64_t frame_pool_generation_ = 0;
  const base::UnguessableToken copy_request_source_ = base::UnguessableToken::Create();
  gfx::Rect last_frame_visible_rect_;
  std::priority_queue<CapturedFrame, std::vector<CapturedFrame>, std::greater<>> delivery_queue_;
  std::optional<base::TimeTicks> first_frame_reference_time_;
  // Rises whenever the source's content or geometry is known to have changed.
  int64_t content_version_ = 0;
  int64_t content_version_in_marked_frame_ = -1;
  // The last frame copied with the newest content; re-delivered while nothing changes.
  base::scoped_refptr<media::VideoFrame> marked_frame_;
  int32_t num_frames_in_flight_ = 0;
  double last_top_controls_visible_height_ = 0;
  const bool log_to_consumer_;
  bool consumer_informed_of_empty_region_ = false;
  uint32_t sub_target_version_ = 0;
  std::map<int32_t, std::unique_ptr<VideoCaptureOverlay>> overlays_;
  base::WeakPtrFactory<media::VideoCaptureOracle> oracle_weak_factory_{oracle_.get()};
  base::WeakPtrFactory<FrameSinkVideoCapturerImpl> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_FRAME_SINK_VIDEO_CAPTURER_IMPL_H_
