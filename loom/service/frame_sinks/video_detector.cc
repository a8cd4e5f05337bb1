/*
 * Decides from surface draws whether a watched frame sink shows video, and tells remote observers
 * when that starts and ends. A draw goes to its sink's ClientInfo, which keeps the times of recent
 * large updates and says whether they have held the needed rate for long enough. A positive answer
 * restarts one inactivity timer shared by the sinks, so activity ends only once none of them has
 * qualified for kVideoTimeout. Without observers, draws are dropped before they reach a history.
 */
#include "loom/service/frame_sinks/video_detector.h"

#include <array>
#include <utility>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/frame/settings/video_detector_features.h"
#include "platform/gfx/geometry/rect_conversions.h"

namespace loom {

// The rhythm of one frame sink's large updates: the times of the last kMinFramesPerSecond of
// them, in a ring, and when the current run of qualifying windows began.
class VideoDetector::ClientInfo {
 public:
  ClientInfo() : ignore_non_video_frames_(features::ShouldVideoDetectorIgnoreNonVideoFrames()) {}
  ClientInfo(const ClientInfo&) = delete;
  ClientInfo& operator=(const ClientInfo&) = delete;

  // Whether the sink shows video, once `surface`, about to be drawn at `now`, is counted.
  bool ReportDrawnAndCheckForVideo(const Surface* surface, base::TimeTicks now) {
    // A draw that does not count leaves the history alone, so small updates between large ones do
    // not break a run.
    if (!IsNewLargeUpdate(surface)) return false;
    Record(now);
    // The oldest and newest of the fifteen times may lie exactly one second apart; anything longer
    // ends the run.
    if (count_ < kMinFramesPerSecond || now - update_times_[first_index_] > base::Seconds(1)) {
      video_start_time_ = base::TimeTicks();
      return false;
    }
    // The run is dated back to the oldest update of its first good window: at 10 ms spacing, the
    // fifteenth update, at 140 ms, sets the start to 0 ms.
    if (video_start_time_.is_null()) video_start_time_ = update_times_[first_index_];
    return now - video_start_time_ >= kMinVideoDuration;
  }

 private:
  bool IsNewLargeUpdate(const Surface* surface) {
    if (!surface->HasActiveFrame()) return false;
    const uint64_t frame_index = surface->GetActiveFrameIndex();
    // The same frame drawn again is no update.
    if (frame_index <= last_frame_index_) return false;
    // Stored before the content checks, so a frame rejected below is used up too.
    last_frame_index_ = frame_index;

    const CompositorFrame& frame = surface->GetActiveFrame();
    if (ignore_non_video_frames_ && !frame.metadata.may_contain_video) return false;
    if (frame.render_pass_list.empty()) return false;
    const gfx::Rect damage = gfx::ScaleToEnclosingRect(frame.render_pass_list.back()->damage_rect,
                                                       1.f / frame.metadata.device_scale_factor);
    return damage.width() >= kMinDamageWidth && damage.height() >= kMinDamageHeight;
  }

  void Record(base::TimeTicks now) {
    if (count_ == kMinFramesPerSecond) {
      // In a full ring the newest time takes the slot of the oldest: first_index_ goes from 0 to
      // 1, and slot (1 + 14) % 15 = 0 is overwritten.
      first_index_ = (first_index_ + 1) % kMinFramesPerSecond;
      update_times_[(first_index_ + kMinFramesPerSecond - 1) % kMinFramesPerSecond] = now;
      return;
    }
    update_times_[(first_index_ + count_) % kMinFramesPerSecond] = now;
    ++count_;
  }

  const bool ignore_non_video_frames_;
  std::array<base::TimeTicks, kMinFramesPerSecond> update_times_;
  uint32_t first_index_ = 0;
  uint32_t count_ = 0;
  base::TimeTicks video_start_time_;
  uint64_t last_frame_index_ = 0;
};

VideoDetector::VideoDetector(const std::vector<FrameSinkId>& registered_frame_sink_ids,
                             SurfaceManager* surface_manager, const base::TickClock* tick_clock,
                             base::scoped_refptr<base::SequencedTaskRunner> task_runner)
    : tick_clock_(tick_clock), inactivity_timer_(tick_clock), surface_manager_(surface_manager) {
  for (const FrameSinkId& frame_sink_id : registered_frame_sink_ids)
    sink_infos_[frame_sink_id] = std::make_unique<ClientInfo>();
  surface_manager_->AddObserver(this);
  if (task_runner) inactivity_timer_.SetTaskRunner(std::move(task_runner));
}

VideoDetector::~VideoDetector() { surface_manager_->RemoveObserver(this); }

void VideoDetector::AddObserver(weft::PendingRemote<wire::VideoDetectorObserver> observer) {
  auto remote = std::make_unique<weft::Remote<wire::VideoDetectorObserver>>(std::move(observer));
  if (video_active_ && remote->is_bound()) (*remote)->OnVideoActivityStarted();
  observers_.Add(std::move(remote));
}

void VideoDetector::OnFrameSinkIdRegistered(const FrameSinkId& frame_sink_id) {
  sink_infos_[frame_sink_id] = std::make_unique<ClientInfo>();
}

void VideoDetector::OnFrameSinkIdInvalidated(const FrameSinkId& frame_sink_id) {
  // The timer keeps running: video that this sink was showing ends at the timeout unless another
  // sink qualifies first.
  sink_infos_.erase(frame_sink_id);
}

void VideoDetector::OnSurfaceWillBeDrawn(Surface* surface) {
  // Nobody listens: no history advances.
  if (observers_.empty()) return;
  auto it = sink_infos_.find(surface->surface_id().frame_sink_id());
  if (it == sink_infos_.end()) return;
  if (!it->second->ReportDrawnAndCheckForVideo(surface, tick_clock_->NowTicks())) return;

  // Must come before the early return below: each qualifying update pushes the deadline back, and
  // without that activity would end one second after it began, even with video still playing. The
  // timer is a member, so its callback cannot outlive the detector.
  inactivity_timer_.Start(
      FROM_HERE, kVideoTimeout,
      base::BindOnce(&VideoDetector::OnVideoActivityEnded, base::Unretained(this)));
  if (video_active_) return;
  video_active_ = true;
  observers_.ForEach(
      [](wire::VideoDetectorObserver* observer) { observer->OnVideoActivityStarted(); });
}

void VideoDetector::OnVideoActivityEnded() {
  video_active_ = false;
  observers_.ForEach(
      [](wire::VideoDetectorObserver* observer) { observer->OnVideoActivityEnded(); });
}

}  // namespace loom
