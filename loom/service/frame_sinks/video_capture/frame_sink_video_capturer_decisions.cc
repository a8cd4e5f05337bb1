// The capturer's events and decisions: damage and refresh, the retry timer, and whether and
// what to capture, up to a reserved and stamped frame.

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"
#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/base/strings/stringprintf.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

namespace {

const char* EventText(media::VideoCaptureOracle::Event event) {
  return media::VideoCaptureOracle::EventAsString(event);
}

// The utilisation as a rounded percentage, saturating.
int32_t Percent(float utilization) {
  // Adding a half before the cast, which truncates, rounds positive values to the nearest whole:
  // 0.756 becomes 76.1 and then 76.
  const float percent = utilization * 100.0f + 0.5f;
  // The negated comparison is also true for NaN, which therefore saturates high here and never
  // reaches the cast below, whose result would be undefined for it.
  if (!(percent < static_cast<float>(std::numeric_limits<int32_t>::max())))
    return std::numeric_limits<int32_t>::max();
  if (percent < static_cast<float>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(percent);
}

// A period of 40 ms gives a rate of 25.0. The two infinite periods are answered first, as zeros
// that keep the sign of the period.
double RateOf(base::TimeDelta period) {
  if (period.is_max()) return 0.0;
  if (period.is_min()) return -0.0;
  return 1.0 / period.InSecondsF();
}

}  // namespace

// Everything: the dirty rect of a source that changed as a whole.
gfx::Rect FrameSinkVideoCapturerImpl::MaxRect() {
  // The value doubles as a marker: ComputeUpdateRect() compares dirty_rect_ with it for equality
  // and then reports the whole frame as updated.
  return gfx::Rect(0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
}

gfx::Rect FrameSinkVideoCapturerImpl::CaptureRegion() const {
  // The sink is used without a check, so a caller must have a resolved target before it asks for
  // the region.
  return resolved_target_->GetCopyOutputRequestRegion(target_ ? target_->sub_target
                                                              : VideoCaptureSubTarget());
}

void FrameSinkVideoCapturerImpl::OnFrameDamaged(const gfx::Size&, const gfx::Rect& damage_rect,
                                                base::TimeTicks expected_display_time,
                                                const CompositorFrameMetadata& frame_metadata) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Only a capturer that resolved a target is attached to a sink.
  CHECK(target_ && resolved_target_);
  const gfx::Rect capture_region = CaptureRegion();
  if (capture_region.IsEmpty()) {
    MaybeInformConsumerOfEmptyRegion();
    return;
  }
  // Just one branch bumps the content version: OnSourceSizeChanged() does it through
  // InvalidateEntireSource(), the other branch does it at its end.
  if (capture_region.size() != oracle_->source_size()) {
    OnSourceSizeChanged(capture_region.size(),
                        "FrameSinkVideoCapturerImpl::OnFrameDamaged() changed frame size: %s");
  } else {
    // Damage arrives in the space of the root pass, which a sub-target's region need not share.
    // With a sub-target the rect cannot be used as it is, so the whole source counts as dirty.
    if (std::holds_alternative<std::monostate>(target_->sub_target)) {
      dirty_rect_.Union(gfx::IntersectRects(damage_rect, MaxRect()));
    } else {
      dirty_rect_ = MaxRect();
    }
    // The new version makes the marked frame stale, so CanResurrectFrame() refuses it until a copy
    // of the newer content has been marked.
    ++content_version_;
  }
  MaybeCaptureFrame(media::VideoCaptureOracle::kCompositorUpdate, damage_rect,
                    expected_display_time, frame_metadata);
}

void FrameSinkVideoCapturerImpl::OnSourceSizeChanged(const gfx::Size& size,
                                                     const char* log_format) {
  oracle_->SetSourceSize(size);
  // Damage gathered so far was measured against the old size and would be scaled wrongly by
  // ComputeUpdateRect(), so it is replaced by the whole source.
  InvalidateEntireSource();
  if (log_to_consumer_ && consumer_.is_bound())
    consumer_->OnLog(base::StringPrintf(log_format, size.ToString().c_str()));
}

void FrameSinkVideoCapturerImpl::RefreshEntireSourceNow() {
  // Raising the content version first rules out the marked frame, so the refresh has to make a new
  // copy.
  InvalidateEntireSource();
  RefreshInternal(media::VideoCaptureOracle::kRefreshDemand);
}

void FrameSinkVideoCapturerImpl::InvalidateEntireSource() {
  dirty_rect_ = MaxRect();
  ++content_version_;
}

void FrameSinkVideoCapturerImpl::RefreshInternal(media::VideoCaptureOracle::Event event) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Without a consumer the refresh ends here and does not arm the retry timer.
  if (!consumer_.is_bound()) return;
  // A target may not have resolved earlier. Each attempt tries again, and the timer keeps the
  // attempts coming while there is still no sink.
  if (!resolved_target_) ResolveTarget();
  if (!resolved_target_) {
    RequestRefreshFrame();
    return;
  }
  const gfx::Rect capture_region = CaptureRegion();
  // A sink whose surface was evicted answers no metadata: nothing to capture yet.
  const CompositorFrameMetadata* metadata = resolved_target_->GetLastActivatedFrameMetadata();
  if (capture_region.IsEmpty() || !metadata) {
    MaybeInformConsumerOfEmptyRegion();
    RequestRefreshFrame();
    return;
  }
  if (capture_region.size() != oracle_->source_size()) {
    OnSourceSizeChanged(
        capture_region.size(),
        "FrameSinkVideoCapturerImpl::RefreshInternal() changed active frame size: %s");
  }
  // A refresh brings no damage of its own, hence the empty rect. If the size is unchanged too, the
  // content version stays as it was and the marked frame may be delivered again without a copy.
  MaybeCaptureFrame(event, gfx::Rect(), clock_->NowTicks(), *metadata);
}

void FrameSinkVideoCapturerImpl::MaybeInformConsumerOfEmptyRegion() {
  // The consumer hears of an empty region only for a token sub-target, and once per run of empty
  // regions: MaybeDeliverFrame() clears the flag after it hands over a frame.
  if (!consumer_.is_bound() || !target_ || consumer_informed_of_empty_region_ ||
      !std::holds_alternative<base::Token>(target_->sub_target)) {
    return;
  }
  consumer_->OnFrameWithEmptyRegion();
  consumer_informed_of_empty_region_ = true;
}

void FrameSinkVideoCapturerImpl::RequestRefreshFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A pending retry keeps its deadline. Restarting it on each request could postpone the refresh
  // for as long as requests keep coming.
  if (refresh_frame_retry_timer_->IsRunning()) return;
  // The callback holds a bare pointer, so the timer must not fire after the capturer is gone.
  refresh_frame_retry_timer_->Start(
      FROM_HERE, GetDelayBeforeNextRefreshAttempt(),
      base::BindOnce(&FrameSinkVideoCapturerImpl::RefreshInternal, base::Unretained(this),
                     media::VideoCaptureOracle::kRefreshRequest));
}

base::TimeDelta FrameSinkVideoCapturerImpl::GetDelayBeforeNextRefreshAttempt() const {
  // With an estimated frame duration of 20 ms and a minimum period of 33 ms the delay is 66 ms,
  // unless kMaxRefreshDelay is shorter.
  const base::TimeDelta longest =
      std::max(oracle_->estimated_frame_duration(), oracle_->min_capture_period());
  return std::min(longest * 2, kMaxRefreshDelay);
}

float FrameSinkVideoCapturerImpl::GetPipelineUtilization() const {
  // The count covers frames handed to the consumer and not yet released; MaybeDeliverFrame()
  // raises it and NotifyFrameReleased() lowers it.
  return static_cast<float>(num_frames_in_flight_) / kDesignLimitMaxFrames;
}

gfx::Size FrameSinkVideoCapturerImpl::AdjustSizeForPixelFormat(const gfx::Size& size) const {
  if (pixel_format_ == media::PIXEL_FORMAT_ARGB)
    return gfx::Size(std::max(size.width(), 1), std::max(size.height(), 1));
  // The other formats store chroma at half resolution, so both sides must be even. Clearing the
  // low bit turns 641 into 640, and anything that ends at zero or below becomes 2.
  auto even = [](int value) {
    const int rounded = value & ~1;
    return rounded > 0 ? rounded : 2;
  };
  return gfx::Size(even(size.width()), even(size.height()));
}

bool FrameSinkVideoCapturerImpl::CanResurrectFrame(const gfx::Size& size) const {
  // The marked frame can stand in for a new copy if the content has not changed since that copy
  // was requested and the wanted size is still its coded size.
  return content_version_ == content_version_in_marked_frame_ && marked_frame_ &&
         marked_frame_->coded_size() == size;
}

void FrameSinkVideoCapturerImpl::MaybeCaptureFrame(media::VideoCaptureOracle::Event event,
                                                   const gfx::Rect& damage_rect,
                                                   base::TimeTicks event_time,
                                                   const CompositorFrameMetadata& frame_metadata) {
  // When the oracle declines, dirty_rect_ keeps the gathered damage, and the timer makes sure that
  // a later attempt picks it up even if the sink draws nothing more.
  if (!oracle_->ObserveEventAndDecideCapture(event, damage_rect, event_time)) {
    TRACE_EVENT_INSTANT1("gpu.capture", "FpsRateLimited", TRACE_EVENT_SCOPE_THREAD, "trigger",
                         EventText(event));
    RequestRefreshFrame();
    return;
  }
  // This attempt takes the place of the pending retry; the failure paths below that still want one
  // arm the timer anew.
  refresh_frame_retry_timer_->Stop();
  if (!consumer_.is_bound()) {
    TRACE_EVENT_INSTANT1("gpu.capture", "NoConsumer", TRACE_EVENT_SCOPE_THREAD, "trigger",
                         EventText(event));
    return;
  }
  const gfx::Rect frame_region = resolved_target_->GetCopyOutputRequestRegion(std::monostate());
  if (!frame_region.Contains(CaptureRegion())) {
    RequestRefreshFrame();
    return;
  }

  const base::TimeTicks capture_begin_time = clock_->NowTicks();
  const int oracle_frame_number = oracle_->next_frame_number();
  const gfx::Size capture_size = AdjustSizeForPixelFormat(oracle_->capture_size());
  base::scoped_refptr<media::VideoFrame> frame;
  const bool resurrected = CanResurrectFrame(capture_size);
  if (resurrected) {
    TRACE_EVENT_INSTANT0("gpu.capture", "UsingResurrectedFrame", TRACE_EVENT_SCOPE_THREAD);
    frame = marked_frame_;
  } else {
    TRACE_EVENT0("gpu.capture", "ReservingVideoFrame");
    frame = frame_pool_->ReserveVideoFrame(pixel_format_, capture_size);
  }

  // The value is relative to the target load, so 1.0 means that the target is reached and larger
  // values that it is exceeded.
  const float utilization = GetPipelineUtilization() / kTargetPipelineUtilization;
  if (!frame) {
    TRACE_EVENT_INSTANT2("gpu.capture", "PipelineLimited", TRACE_EVENT_SCOPE_THREAD, "trigger",
                         EventText(event), "atten_util_percent", Percent(utilization));
    oracle_->RecordWillNotCapture(utilization);
    // If not even the first frame could be reserved, capturing stops. Later on, a missing frame is
    // taken as a passing shortage and retried.
    if (next_capture_frame_number_ == 0) {
      LOG(ERROR) << "Unable to allocate frame for first frame capture: OOM?";
      Stop();
    } else {
      RequestRefreshFrame();
    }
    return;
  }
  if (utilization >= 1.0f) {
    TRACE_EVENT_INSTANT2("gpu.capture", "NearlyPipelineLimited", TRACE_EVENT_SCOPE_THREAD,
                         "trigger", EventText(event), "atten_util_percent", Percent(utilization));
  }
  // A number is taken only once a frame is in hand. Delivery waits for each number in turn, so one
  // that never reached the queue would hold up all later frames.
  const int64_t capture_frame_number = next_capture_frame_number_++;
  StampFrame(*frame, capture_frame_number, capture_begin_time, event_time, frame_metadata);
  oracle_->RecordCapture(utilization);
  TRACE_EVENT_NESTABLE_ASYNC_BEGIN2("gpu.capture", "Capture", oracle_frame_number, "frame_number",
                                    capture_frame_number, "trigger", EventText(event));
  CaptureStampedFrame(std::move(frame), capture_frame_number, oracle_frame_number,
                      CaptureRegion(), frame_region, resurrected, utilization);
}

void FrameSinkVideoCapturerImpl::StampFrame(media::VideoFrame& frame,
                                            int64_t capture_frame_number,
                                            base::TimeTicks capture_begin_time,
                                            base::TimeTicks event_time,
                                            const CompositorFrameMetadata& frame_metadata) {
  // Resurrected frames are stamped here as well, which replaces the times and scroll state of
  // their earlier delivery.
  media::VideoFrameMetadata& metadata = frame.metadata();
  metadata.capture_begin_time = capture_begin_time;
  metadata.capture_counter = static_cast<int>(capture_frame_number);
  metadata.frame_duration = oracle_->estimated_frame_duration();
  metadata.frame_rate = RateOf(oracle_->min_capture_period());
  metadata.reference_time = event_time;
  metadata.device_scale_factor = frame_metadata.device_scale_factor;
  metadata.page_scale_factor = frame_metadata.page_scale_factor;
  metadata.root_scroll_offset_x = frame_metadata.root_scroll_offset.x();
  metadata.root_scroll_offset_y = frame_metadata.root_scroll_offset.y();
  // Frame metadata may lack the height; the last one seen is then stamped instead.
  if (frame_metadata.top_controls_visible_height)
    last_top_controls_visible_height_ = *frame_metadata.top_controls_visible_height;
  metadata.top_controls_visible_height = last_top_controls_visible_height_;
}

}  // namespace loom
