/*
 * Picks which events become frames, sizes them by the reported load and releases finished frames
 * in order. An event that passes the time gate may move the capture size and leaves a pending
 * decision; RecordCapture turns that into a numbered in-flight frame, while RecordWillNotCapture
 * drops it. CompleteCapture later looks the number up and hands back the event's time. Load
 * reports are stored, and the next accepted event acts on them. Time comes from the event
 * timestamps passed in, with no clock read here, and the public methods that change state must run
 * on one sequence.
 */
#include "platform/media/capture/video_capture_oracle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace media {

namespace {

int64_t Area(const gfx::Size& size) { return static_cast<int64_t>(size.width()) * size.height(); }

int RoundToPositive(double value) { return std::max(1, static_cast<int>(std::lround(value))); }

gfx::Size ScaleSize(const gfx::Size& size, double scale) {
  return gfx::Size(RoundToPositive(size.width() * scale), RoundToPositive(size.height() * scale));
}

bool IsUsableUtilization(double utilization) {
  return std::isfinite(utilization) && utilization >= 0.0;
}

}  // namespace

VideoCaptureOracle::VideoCaptureOracle(bool enable_auto_throttling)
    : auto_throttling_enabled_(enable_auto_throttling),
      consumer_max_pixels_(std::numeric_limits<int>::max()) {}

VideoCaptureOracle::~VideoCaptureOracle() = default;

void VideoCaptureOracle::SetLogCallback(LogCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  log_callback_ = std::move(callback);
}

void VideoCaptureOracle::SetMinCapturePeriod(base::TimeDelta period) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  min_capture_period_ = std::max(period, base::TimeDelta());
  // Raises the estimate to the new floor but does not lower it: from 33.333 ms, a 100 ms period
  // gives 100 ms, while a 10 ms one leaves it to later captures.
  estimated_frame_duration_ = std::max(estimated_frame_duration_, EffectiveMinCapturePeriod());
}

void VideoCaptureOracle::SetMinSizeChangePeriod(base::TimeDelta period) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  min_size_change_period_ = std::max(period, base::TimeDelta());
}

void VideoCaptureOracle::SetCaptureSizeConstraints(const gfx::Size& min_size,
                                                   const gfx::Size& max_size,
                                                   bool use_fixed_aspect_ratio) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (min_size.IsEmpty() || max_size.IsEmpty() || min_size.width() > max_size.width() ||
      min_size.height() > max_size.height()) {
    Log("VideoCaptureOracle: refused size constraints " + min_size.ToString() + " to " +
        max_size.ToString());
    return;
  }
  min_size_ = min_size;
  max_size_ = max_size;
  fixed_aspect_ratio_ = use_fixed_aspect_ratio;
  RebuildLadder();
  SetRung(0, last_event_time_.value_or(base::TimeTicks()));
}

void VideoCaptureOracle::SetAutoThrottlingEnabled(bool enabled) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (auto_throttling_enabled_ == enabled) return;
  auto_throttling_enabled_ = enabled;
  if (!enabled) SetRung(0, last_event_time_.value_or(base::TimeTicks()));
}

void VideoCaptureOracle::SetSourceSize(const gfx::Size& source_size) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (source_size.IsEmpty() || source_size == source_size_) return;
  source_size_ = source_size;
  RebuildLadder();
  // The rung survives: a load that needed a smaller capture still does.
  SetRung(std::min(rung_, ladder_.size() - 1), last_event_time_.value_or(base::TimeTicks()));
}

// Every kind of event, with or without damage, is gated by time alone.
bool VideoCaptureOracle::ObserveEventAndDecideCapture(Event event,
                                                      [[maybe_unused]] const gfx::Rect& damage_rect,
                                                      base::TimeTicks event_time) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // An answer of false must not leave an older decision for RecordCapture to pick up.
  decided_event_time_.reset();
  if (event < 0 || event >= kNumEvents || ladder_.empty()) return false;
  if (last_event_time_ && event_time < *last_event_time_) return false;
  last_event_time_ = event_time;
  if (last_capture_time_ && event_time - *last_capture_time_ < EffectiveMinCapturePeriod()) {
    return false;
  }
  // Runs before the answer is given, so that capture_size() already holds the size for this frame
  // when the caller reads it.
  MaybeChangeCaptureSize(event_time);
  decided_event_time_ = event_time;
  return true;
}

void VideoCaptureOracle::RecordCapture(double pool_utilization) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  RecordUtilization(pool_utilization, &latest_pool_utilization_);
  if (!decided_event_time_) return;
  const base::TimeTicks event_time = *std::exchange(decided_event_time_, std::nullopt);
  if (last_capture_time_) {
    // The upper bound is at least the lower one, as std::clamp requires even when the period
    // exceeds a second. A 50 ms interval takes an estimate of 33.333 ms to (3 x 33.333 + 50) / 4,
    // about 37.5 ms.
    const base::TimeDelta sample =
        std::clamp(event_time - *last_capture_time_, EffectiveMinCapturePeriod(),
                   std::max(EffectiveMinCapturePeriod(), kMaxFrameDurationSample));
    // A running average over about four frames.
    estimated_frame_duration_ = (estimated_frame_duration_ * 3 + sample) / 4;
  }
  last_capture_time_ = event_time;
  in_flight_[next_frame_number_] = event_time;
  ++next_frame_number_;
}

void VideoCaptureOracle::RecordWillNotCapture(double pool_utilization) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  decided_event_time_.reset();
  RecordUtilization(pool_utilization, &latest_pool_utilization_);
}

bool VideoCaptureOracle::CompleteCapture(int frame_number, bool capture_was_successful,
                                         base::TimeTicks* frame_timestamp) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto found = in_flight_.find(frame_number);
  if (found == in_flight_.end()) return false;
  const base::TimeTicks event_time = found->second;
  in_flight_.erase(found);
  if (!capture_was_successful || frame_number <= last_delivered_frame_number_) return false;
  // With a zero capture period two frames can share an event time; refusing the second keeps
  // delivered timestamps strictly increasing.
  if (last_delivered_time_ && event_time <= *last_delivered_time_) return false;
  last_delivered_frame_number_ = frame_number;
  last_delivered_time_ = event_time;
  *frame_timestamp = event_time;
  return true;
}

void VideoCaptureOracle::CancelAllCaptures() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The frame counter is left alone, so a late completion of a cancelled frame finds no entry
  // instead of matching a newer frame.
  in_flight_.clear();
  decided_event_time_.reset();
}

void VideoCaptureOracle::RecordConsumerFeedback(int frame_number,
                                                const VideoCaptureFeedback& feedback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Feedback on a frame that was never captured comes from a confused consumer.
  if (frame_number < 0 || frame_number >= next_frame_number_) return;
  RecordUtilization(feedback.resource_utilization, &latest_consumer_utilization_);
  // Each accepted report replaces both limits, so one with default values lifts them. A rate of 20
  // gives a 50 ms period; a zero or negative value means no limit.
  consumer_max_pixels_ =
      feedback.max_pixels > 0 ? feedback.max_pixels : std::numeric_limits<int>::max();
  consumer_min_period_ = std::isfinite(feedback.max_framerate_fps) && feedback.max_framerate_fps > 0
                             ? base::Seconds(1.0 / feedback.max_framerate_fps)
                             : base::TimeDelta();
}

const char* VideoCaptureOracle::EventAsString(Event event) {
  switch (event) {
    case kCompositorUpdate:
      return "compositor";
    case kRefreshRequest:
      return "refresh";
    case kRefreshDemand:
      return "demand";
    case kNumEvents:
      break;
  }
  return "unknown";
}

gfx::Size VideoCaptureOracle::capture_size() const {
  return ladder_.empty() ? gfx::Size() : ladder_[rung_];
}

base::TimeDelta VideoCaptureOracle::EffectiveMinCapturePeriod() const {
  return std::max(min_capture_period_, consumer_min_period_);
}

void VideoCaptureOracle::RecordUtilization(double utilization, std::optional<double>* latest) {
  if (!IsUsableUtilization(utilization)) return;
  *latest = utilization;
  if (GrowthWouldOverload(utilization)) last_busy_time_ = last_event_time_;
}

bool VideoCaptureOracle::GrowthWouldOverload(double utilization) const {
  // Load is taken to grow with area, so one rung up divides it by 0.64: 0.5 becomes about 0.78 and
  // fits, while 0.58 becomes about 0.91 and does not.
  return utilization / (kSizeLadderStep * kSizeLadderStep) >= kGrowthHeadroom;
}

gfx::Size VideoCaptureOracle::IdealCaptureSize() const {
  if (source_size_.IsEmpty()) return gfx::Size();
  if (min_size_ == max_size_) return max_size_;
  if (!fixed_aspect_ratio_) {
    return gfx::Size(std::clamp(source_size_.width(), min_size_.width(), max_size_.width()),
                     std::clamp(source_size_.height(), min_size_.height(), max_size_.height()));
  }
  const double width = source_size_.width();
  const double height = source_size_.height();
  // The smaller ratio makes both dimensions fit the maximum; the larger one makes both reach the
  // minimum. With limits of 200 x 200 and 640 x 480, a 150 x 100 source has ratios of about 4.27
  // and 2, so it is doubled to 300 x 200.
  const double fit_max = std::min(max_size_.width() / width, max_size_.height() / height);
  const double reach_min = std::max(min_size_.width() / width, min_size_.height() / height);
  // Never larger than the source unless the minimum asks for it, never beyond the maximum.
  const double scale = std::min(fit_max, std::max(1.0, reach_min));
  gfx::Size size = ScaleSize(source_size_, scale);
  size.SetToMin(max_size_);
  return size;
}

void VideoCaptureOracle::RebuildLadder() {
  ladder_.clear();
  const gfx::Size ideal = IdealCaptureSize();
  if (ideal.IsEmpty()) return;
  ladder_.push_back(ideal);
  if (min_size_ == max_size_) return;
  double scale = 1.0;
  while (ladder_.size() < static_cast<size_t>(kMaxSizeLadderRungs)) {
    scale *= kSizeLadderStep;
    // Scaled from the ideal size each time, so rounding does not build up. From 1280 x 720 with a
    // 320 x 180 minimum, the seventh rung is 336 x 189, and the next, 268 x 151, ends the ladder.
    const gfx::Size rung = ScaleSize(ideal, scale);
    if (rung.width() < min_size_.width() || rung.height() < min_size_.height()) break;
    ladder_.push_back(rung);
  }
}

void VideoCaptureOracle::MaybeChangeCaptureSize(base::TimeTicks now) {
  size_t rung = rung_;
  // The consumer's pixel limit holds at once.
  while (rung + 1 < ladder_.size() && Area(ladder_[rung]) > consumer_max_pixels_) ++rung;
  // Comes before the throttling and period checks, so the limit works with throttling off too. If
  // even the smallest rung is over the limit, the loop above stops there.
  if (rung != rung_) {
    SetRung(rung, now);
    return;
  }
  // Without a sample, the zeros substituted below would pass for an idle pipeline and let the size
  // grow.
  const bool has_samples = latest_pool_utilization_ || latest_consumer_utilization_;
  if (!auto_throttling_enabled_ || !has_samples ||
      now - last_size_change_time_ < min_size_change_period_) {
    return;
  }
  const double latest =
      std::max(latest_pool_utilization_.value_or(0.0), latest_consumer_utilization_.value_or(0.0));
  // The gap between the two thresholds prevents flapping. A load of 1.1 steps down and should
  // become about 0.7, too high to grow again; a load of 0.5 steps up to about 0.78, still under
  // 1.0.
  if (latest > kOverloadedUtilization) {
    if (rung + 1 < ladder_.size()) SetRung(rung + 1, now);
    return;
  }
  if (rung == 0 || Area(ladder_[rung - 1]) > consumer_max_pixels_) return;
  if (!last_busy_time_ || now - *last_busy_time_ >= min_size_change_period_) {
    SetRung(rung - 1, now);
  }
}

void VideoCaptureOracle::SetRung(size_t rung, base::TimeTicks now) {
  const gfx::Size before = capture_size();
  rung_ = rung;
  last_size_change_time_ = now;
  // Samples taken at the old size would misjudge the new one, so the next load-based move waits
  // for a fresh report.
  ResetUtilization();
  if (capture_size() != before) {
    Log("VideoCaptureOracle: capture size is now " + capture_size().ToString());
  }
}

void VideoCaptureOracle::ResetUtilization() {
  latest_pool_utilization_.reset();
  latest_consumer_utilization_.reset();
}

void VideoCaptureOracle::Log(const std::string& message) const {
  if (log_callback_) log_callback_.Run(message);
}

}  // namespace media
