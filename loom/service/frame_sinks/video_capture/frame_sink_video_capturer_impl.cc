// The capturer's configuration, its target and its start and stop.

#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"

#include <utility>

#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_manager.h"
#include "loom/service/frame_sinks/video_capture/gpu_memory_buffer_video_frame_pool.h"
#include "loom/service/frame_sinks/video_capture/shared_memory_video_frame_pool.h"
#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/base/time/default_tick_clock.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/media/base/limits.h"

namespace loom {

namespace {

constexpr char kInvalidFormat[] =
    "Invalid pixel format: Only I420, ARGB & NV12 formats are supported.";

// A null sink reads as "None", so SetResolvedTarget can trace attaching from nothing and detaching
// to nothing with one event.
std::string TargetText(const CapturableFrameSink* sink) {
  return sink ? sink->GetFrameSinkId().ToString() : "None";
}

}  // namespace

FrameSinkVideoCapturerImpl::FrameSinkVideoCapturerImpl(
    FrameSinkVideoCapturerManager* manager,
    GmbVideoFramePoolContextProvider* gmb_video_frame_pool_context_provider,
    weft::PendingReceiver<wire::FrameSinkVideoCapturer> receiver,
    std::unique_ptr<media::VideoCaptureOracle> oracle, bool log_to_consumer)
    : frame_sink_manager_(manager),
      clock_(base::DefaultTickClock::GetInstance()),
      oracle_(std::move(oracle)),
      gmb_video_frame_pool_context_provider_(gmb_video_frame_pool_context_provider),
      frame_pool_(std::make_unique<SharedMemoryVideoFramePool>(kFramePoolCapacity)),
      log_to_consumer_(log_to_consumer) {
  if (log_to_consumer_) {
    // The oracle is owned, so it calls back no later than the capturer lives.
    oracle_->SetLogCallback(
        base::BindRepeating(&FrameSinkVideoCapturerImpl::OnLog, base::Unretained(this)));
  }
  // SetMinCapturePeriod and Stop dereference this optional without a check, so it must hold a
  // timer before the receiver is bound and calls can come in.
  refresh_frame_retry_timer_.emplace();
  // An invalid receiver leaves the capturer without a pipe; its owner then drives it by direct
  // calls and no connection loss is reported to the manager.
  if (receiver.is_valid()) {
    receiver_.Bind(std::move(receiver));
    receiver_.set_disconnect_handler(
        base::BindOnce(&FrameSinkVideoCapturerImpl::OnConnectionLost, base::Unretained(this)));
  }
}

FrameSinkVideoCapturerImpl::~FrameSinkVideoCapturerImpl() {
  // Stop has to come first: it tells resolved_target_ that the capture ended, and
  // SetResolvedTarget(nullptr) then detaches from that sink and forgets it. The sink therefore
  // sees a stop followed by a detach.
  Stop();
  SetResolvedTarget(nullptr);
}

// Messages that arrive while no consumer is bound, before a start or after a stop, are dropped and
// not kept for the next consumer.
void FrameSinkVideoCapturerImpl::OnLog(const std::string& message) {
  if (log_to_consumer_ && consumer_.is_bound()) consumer_->OnLog(message);
}

void FrameSinkVideoCapturerImpl::SetFormat(media::VideoPixelFormat format) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const bool supported = format == media::PIXEL_FORMAT_I420 ||
                         format == media::PIXEL_FORMAT_ARGB || format == media::PIXEL_FORMAT_NV12;
  // NV12 needs GPU memory buffers, which only the context provider can make, and its pool
  // cannot replace a started capture's.
  const bool nv12_possible =
      format != media::PIXEL_FORMAT_NV12 ||
      (gmb_video_frame_pool_context_provider_ && !video_capture_started_);
  // Both refusals share one log message, and they come before the same-format check, so asking for
  // NV12 again during a started capture is refused too. The format and the pool stay as they were.
  if (!supported || !nv12_possible) {
    LOG(ERROR) << kInvalidFormat;
    return;
  }
  // Setting the same format keeps the pool, so frames already reserved from it can still be
  // delivered.
  if (format == pixel_format_) return;
  pixel_format_ = format;
  TRACE_EVENT_INSTANT1("gpu.capture", "SetFormat", TRACE_EVENT_SCOPE_THREAD, "format",
                       media::VideoPixelFormatToString(format));
  // The marked frame has the old format and comes from the old pool, so it must not be delivered
  // again. Content versions start at 0 and rise, so -1 matches none of them.
  marked_frame_ = nullptr;
  content_version_in_marked_frame_ = -1;
  // Frames of the old pool still pending are dropped: the new pool cannot hand them out.
  ++frame_pool_generation_;
  if (format == media::PIXEL_FORMAT_NV12) {
    frame_pool_ = std::make_unique<GpuMemoryBufferVideoFramePool>(
        kFramePoolCapacity, gmb_video_frame_pool_context_provider_);
  } else {
    frame_pool_ = std::make_unique<SharedMemoryVideoFramePool>(kFramePoolCapacity);
  }
  RefreshEntireSourceNow();
}

// Raises the period to the floor the clock allows before the oracle sees it. A request of 0
// becomes 1 ms; without a high-resolution clock a request of 5 ms becomes 33333 microseconds; 40
// ms passes unchanged either way.
void FrameSinkVideoCapturerImpl::SetMinCapturePeriod(base::TimeDelta min_capture_period) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  constexpr base::TimeDelta kMinPeriod = base::Milliseconds(1);
  constexpr base::TimeDelta kMinLowResolutionPeriod = base::Microseconds(33333);
  min_capture_period = std::max(min_capture_period, kMinPeriod);
  if (!base::TimeTicks::IsHighResolution())
    min_capture_period = std::max(min_capture_period, kMinLowResolutionPeriod);
  TRACE_EVENT_INSTANT1("gpu.capture", "SetMinCapturePeriod", TRACE_EVENT_SCOPE_THREAD,
                       "min_capture_period", min_capture_period.InMicroseconds());
  oracle_->SetMinCapturePeriod(min_capture_period);
  // The running retry was armed under the old period, so the refresh is tried again at once under
  // the new one.
  if (refresh_frame_retry_timer_->IsRunning())
    RefreshInternal(media::VideoCaptureOracle::kRefreshDemand);
}

void FrameSinkVideoCapturerImpl::SetMinSizeChangePeriod(base::TimeDelta min_period) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT_INSTANT1("gpu.capture", "SetMinSizeChangePeriod", TRACE_EVENT_SCOPE_THREAD,
                       "min_size_change_period", min_period.InMicroseconds());
  oracle_->SetMinSizeChangePeriod(min_period);
}

void FrameSinkVideoCapturerImpl::SetResolutionConstraints(gfx::Size min_size, gfx::Size max_size,
                                                          bool use_fixed_aspect_ratio) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT_INSTANT2("gpu.capture", "SetResolutionConstraints", TRACE_EVENT_SCOPE_THREAD,
                       "min_size.width", min_size.width(), "min_size.height", min_size.height());
  TRACE_EVENT_INSTANT2("gpu.capture", "SetResolutionConstraints", TRACE_EVENT_SCOPE_THREAD,
                       "max_size.width", max_size.width(), "max_size.height", max_size.height());
  // The maximum must stay strictly below the limit, and the minimum is bounded through it. Equal
  // sizes are accepted and pin the capture to one size.
  const bool valid = min_size.width() > 0 && min_size.height() > 0 &&
                     max_size.width() < media::limits::kMaxDimension &&
                     max_size.height() < media::limits::kMaxDimension &&
                     max_size.width() >= min_size.width() &&
                     max_size.height() >= min_size.height();
  if (!valid) {
    LOG(ERROR) << "Invalid resolutions constraints: " << min_size.ToString()
               << " must not be greater than " << max_size.ToString()
               << "; and also within media::limits.";
    return;
  }
  oracle_->SetCaptureSizeConstraints(min_size, max_size, use_fixed_aspect_ratio);
  RefreshEntireSourceNow();
}

void FrameSinkVideoCapturerImpl::SetAutoThrottlingEnabled(bool enabled) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT_INSTANT1("gpu.capture", "SetAutoThrottlingEnabled", TRACE_EVENT_SCOPE_THREAD,
                       "autothrottling_enabled", enabled);
  oracle_->SetAutoThrottlingEnabled(enabled);
}

void FrameSinkVideoCapturerImpl::ChangeTarget(std::optional<VideoCaptureTarget> target,
                                              uint32_t sub_target_version) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Both fields are stored before resolving, because ResolveTarget and SetResolvedTarget read
  // target_ to choose a sink and to decide whether to keep trying.
  target_ = std::move(target);
  sub_target_version_ = sub_target_version;
  ResolveTarget();
}

void FrameSinkVideoCapturerImpl::ResolveTarget() {
  // With no target the manager is not asked, and the null result detaches the capturer.
  SetResolvedTarget(target_ ? frame_sink_manager_->FindCapturableFrameSink(*target_) : nullptr);
}

void FrameSinkVideoCapturerImpl::SetResolvedTarget(CapturableFrameSink* target) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Keep trying until a sink of the target registers.
  if (!target && target_) RequestRefreshFrame();
  // Resolving to the sink already attached does nothing more, so that sink sees no extra detach
  // and attach.
  if (target == resolved_target_) return;
  TRACE_EVENT_INSTANT2("gpu.capture", "SetResolvedTarget", TRACE_EVENT_SCOPE_THREAD, "current",
                       TargetText(resolved_target_), "new", TargetText(target));
  // Neither sink is told of a start or a stop here. A capture in progress carries over, and a sink
  // can learn of it by calling IsVideoCaptureStarted while it attaches or detaches the client.
  if (resolved_target_) resolved_target_->DetachCaptureClient(this);
  resolved_target_ = target;
  if (!resolved_target_) return;
  resolved_target_->AttachCaptureClient(this);
  RefreshEntireSourceNow();
}

// target_ is kept, so the capturer still knows what it should follow and SetResolvedTarget asks
// for a refresh after the sink is gone.
void FrameSinkVideoCapturerImpl::OnTargetWillGoAway() { SetResolvedTarget(nullptr); }

void FrameSinkVideoCapturerImpl::Start(weft::PendingRemote<wire::FrameSinkVideoConsumer> consumer,
                                       wire::BufferFormatPreference buffer_format_preference) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // NV12 frames come from GPU memory buffers only; the consumer's pipe closes unanswered.
  if (pixel_format_ == media::PIXEL_FORMAT_NV12 &&
      buffer_format_preference != wire::BufferFormatPreference::kPreferGpuMemoryBuffer) {
    // This return comes before Stop, so a refused start leaves a capture already running, and its
    // consumer, untouched.
    LOG(ERROR) << "NV12 capture needs the GPU-memory-buffer preference.";
    return;
  }
  if (video_capture_started_) Stop();
  video_capture_started_ = true;
  buffer_format_preference_ = buffer_format_preference;
  TRACE_EVENT_NESTABLE_ASYNC_BEGIN2("gpu.capture", "FrameSinkVideoCapturerImpl::Start",
                                    TRACE_ID_LOCAL(this), "pixel_format_",
                                    media::VideoPixelFormatToString(pixel_format_),
                                    "buffer_format_preference_",
                                    static_cast<int32_t>(buffer_format_preference_));
  if (resolved_target_) resolved_target_->OnClientCaptureStarted();
  // The consumer is bound before the refresh below because that refresh can already capture, and a
  // first frame that cannot be allocated ends in Stop, which must be able to send OnStopped.
  consumer_.Bind(std::move(consumer));
  consumer_.set_disconnect_handler(
      base::BindOnce(&FrameSinkVideoCapturerImpl::Stop, base::Unretained(this)));
  RefreshEntireSourceNow();
}

// Safe to repeat: without a started capture it returns before the sink or a consumer is told
// anything.
void FrameSinkVideoCapturerImpl::Stop() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!video_capture_started_) return;
  refresh_frame_retry_timer_->Stop();
  // Callbacks bound to weak pointers, such as those for copies still under way, are cut off here,
  // so they cannot act on the state reset below.
  weak_factory_.InvalidateWeakPtrs();
  oracle_->CancelAllCaptures();
  delivery_queue_ = {};
  // Cancelled captures will not complete, so delivery skips past them. With captures 0 to 4 made
  // and 0 and 1 delivered, the next delivery moves from 2 to 5; left at 2, frame 5 would wait for
  // good.
  next_delivery_frame_number_ = next_capture_frame_number_;
  // The release notices of frames still with the consumer went with the weak pointers: left
  // counted, they would hold the utilisation up after a restart for good.
  num_frames_in_flight_ = 0;
  if (consumer_.is_bound()) {
    consumer_->OnStopped();
    consumer_.reset();
    // The next consumer has to be told afresh when its region is empty.
    consumer_informed_of_empty_region_ = false;
  }
  if (resolved_target_) resolved_target_->OnClientCaptureStopped();
  TRACE_EVENT_NESTABLE_ASYNC_END0("gpu.capture", "FrameSinkVideoCapturerImpl::Start",
                                  TRACE_ID_LOCAL(this));
  video_capture_started_ = false;
  buffer_format_preference_ = wire::BufferFormatPreference::kDefault;
}

bool FrameSinkVideoCapturerImpl::IsVideoCaptureStarted() { return video_capture_started_; }

void FrameSinkVideoCapturerImpl::OnConnectionLost() {
  // The manager may destroy this capturer inside the call, so no member may be touched after it.
  frame_sink_manager_->OnCapturerConnectionLost(this);
}

}  // namespace loom
