#ifndef PLATFORM_MEDIA_CAPTURE_VIDEO_CAPTURE_ORACLE_H_
#define PLATFORM_MEDIA_CAPTURE_VIDEO_CAPTURE_ORACLE_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/media/capture/video_capture_feedback.h"

namespace media {

// Decides which of the events a capturer sees become captured frames, and at what size.
//
// Rate: a capture is taken only when at least the minimum capture period (or the longer
// period a consumer asked for) has passed since the previous one, and never for an event
// older than one already seen.
//
// Size: the capture size starts at the ideal size, the source size fitted into the size
// constraints. With automatic throttling on, it moves along a ladder of sizes, each rung 0.8
// times the one above in both dimensions (0.64 of the area), down to the minimum size or
// eight rungs. It steps down one rung when the latest utilisation (of the capture pipeline or
// of the consumer) is above 1.0, and up one rung when no utilisation seen during the last
// minimum size-change period would reach 0.9 at the next larger size (scaled by the nominal
// area ratio, 1 / 0.64). Sizes change at most once per minimum size-change period; a change of the
// source size, or of the constraints, counts as a change, so the capture size stays locked to a new
// source size for that period. A consumer's pixel limit is obeyed at once.
//
// Frames complete in capture order: a capture that completes after a later one did, that
// failed, or that was cancelled is refused; a completed frame's timestamp is the time of the
// event that caused it.
class LOOM_PLATFORM_EXPORT VideoCaptureOracle {
 public:
  enum Event {
    kCompositorUpdate = 0,
    kRefreshRequest = 1,
    kRefreshDemand = 2,
    kNumEvents,
  };

  static constexpr base::TimeDelta kDefaultMinCapturePeriod = base::Microseconds(33333);
  static constexpr base::TimeDelta kDefaultMinSizeChangePeriod = base::Seconds(3);
  static constexpr double kSizeLadderStep = 0.8;
  static constexpr int kMaxSizeLadderRungs = 8;
  static constexpr double kOverloadedUtilization = 1.0;
  static constexpr double kGrowthHeadroom = 0.9;
  // Bounds of one interval sample of the frame-duration estimate.
  static constexpr base::TimeDelta kMaxFrameDurationSample = base::Seconds(1);

  using LogCallback = base::RepeatingCallback<void(const std::string&)>;

  explicit VideoCaptureOracle(bool enable_auto_throttling);
  VideoCaptureOracle(const VideoCaptureOracle&) = delete;
  VideoCaptureOracle& operator=(const VideoCaptureOracle&) = delete;
  ~VideoCaptureOracle();

  void SetLogCallback(LogCallback callback);
  void SetMinCapturePeriod(base::TimeDelta period);
  void SetMinSizeChangePeriod(base::TimeDelta period);
  // Sizes the capture size must stay within; with `use_fixed_aspect_ratio` the capture size
  // keeps the source's aspect ratio. Sizes with a non-positive dimension, or a minimum above
  // the maximum, are refused.
  void SetCaptureSizeConstraints(const gfx::Size& min_size, const gfx::Size& max_size,
                                 bool use_fixed_aspect_ratio);
  void SetAutoThrottlingEnabled(bool enabled);
  // An empty size is ignored.
  void SetSourceSize(const gfx::Size& source_size);

  // Whether `event` at `event_time` should be captured. After true, the caller records either
  // RecordCapture or RecordWillNotCapture.
  bool ObserveEventAndDecideCapture(Event event, const gfx::Rect& damage_rect,
                                    base::TimeTicks event_time);
  // The decided capture was taken (it gets next_frame_number()) or was not; `pool_utilization`
  // is how full the capture pipeline is, 1.0 meaning at capacity.
  void RecordCapture(double pool_utilization);
  void RecordWillNotCapture(double pool_utilization);
  // Whether the captured frame `frame_number` should be delivered, and if so its timestamp.
  [[nodiscard]] bool CompleteCapture(int frame_number, bool capture_was_successful,
                                     base::TimeTicks* frame_timestamp);
  // Forgets every capture not yet completed.
  void CancelAllCaptures();
  void RecordConsumerFeedback(int frame_number, const VideoCaptureFeedback& feedback);

  static const char* EventAsString(Event event);

  int next_frame_number() const { return next_frame_number_; }
  const gfx::Size& source_size() const { return source_size_; }
  gfx::Size capture_size() const;
  base::TimeDelta estimated_frame_duration() const { return estimated_frame_duration_; }
  base::TimeDelta min_capture_period() const { return min_capture_period_; }
  // The ladder of capture sizes for the current source and constraints, largest first.
  const std::vector<gfx::Size>& size_ladder() const { return ladder_; }

 private:
  base::TimeDelta EffectiveMinCapturePeriod() const;
  void RecordUtilization(double utilization, std::optional<double>* latest);
  bool GrowthWouldOverload(double utilization) const;
  void RebuildLadder();
  gfx::Size IdealCaptureSize() const;
  // Moves along the ladder as the utilisation and the consumer's pixel limit ask.
  void MaybeChangeCaptureSize(base::TimeTicks now);
  void SetRung(size_t rung, base::TimeTicks now);
  void ResetUtilization();
  void Log(const std::string& message) const;

  SEQUENCE_CHECKER(sequence_checker_);

  bool auto_throttling_enabled_;
  LogCallback log_callback_;
  base::TimeDelta min_capture_period_ = kDefaultMinCapturePeriod;
  base::TimeDelta min_size_change_period_ = kDefaultMinSizeChangePeriod;
  gfx::Size min_size_{2, 2};
  gfx::Size max_size_{32767, 32767};
  bool fixed_aspect_ratio_ = false;
  gfx::Size source_size_;

  std::vector<gfx::Size> ladder_;
  size_t rung_ = 0;
  base::TimeTicks last_size_change_time_;
  std::optional<double> latest_pool_utilization_;
  std::optional<double> latest_consumer_utilization_;
  // The last time a utilisation was seen that the next larger size could not carry.
  std::optional<base::TimeTicks> last_busy_time_;
  int consumer_max_pixels_;
  base::TimeDelta consumer_min_period_;

  int next_frame_number_ = 0;
  std::optional<base::TimeTicks> last_event_time_;
  std::optional<base::TimeTicks> last_capture_time_;
  std::optional<base::TimeTicks> decided_event_time_;
  // Event time of every capture not yet completed, by frame number.
  std::map<int, base::TimeTicks> in_flight_;
  int last_delivered_frame_number_ = -1;
  std::optional<base::TimeTicks> last_delivered_time_;
  base::TimeDelta estimated_frame_duration_ = kDefaultMinCapturePeriod;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_CAPTURE_VIDEO_CAPTURE_ORACLE_H_
