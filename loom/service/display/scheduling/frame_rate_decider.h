#ifndef LOOM_SERVICE_DISPLAY_SCHEDULING_FRAME_RATE_DECIDER_H_
#define LOOM_SERVICE_DISPLAY_SCHEDULING_FRAME_RATE_DECIDER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/time/time.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"

namespace loom {

class SurfaceManager;

// Chooses the frame interval a display should run at from the frame sinks it draws: a display
// showing only a 30 fps video can refresh at 30 Hz. Slowing down waits until the same interval
// was computed on several aggregations in a row; speeding up happens at once.
class FrameRateDecider : public SurfaceObserver {
 public:
  class Client {
   public:
    virtual ~Client() = default;
    virtual void SetPreferredFrameInterval(base::TimeDelta interval) = 0;
    // base::TimeDelta::Max() means no preference. `type` may be null.
    virtual base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(
        const FrameSinkId& id, wire::CompositorFrameSinkType* type) = 0;
  };

  // Brackets one aggregation.
  class ScopedAggregate {
   public:
    explicit ScopedAggregate(FrameRateDecider* decider);
    ScopedAggregate(const ScopedAggregate&) = delete;
    ScopedAggregate& operator=(const ScopedAggregate&) = delete;
    ~ScopedAggregate();

   private:
    FrameRateDecider* const decider_;
  };

  // `hw_support_for_multiple_refresh_rates`: the display or its begin-frame source can run at
  // several rates. `supports_set_frame_rate`: the output surface takes a frame rate directly.
  FrameRateDecider(SurfaceManager* surface_manager, Client* client,
                   bool hw_support_for_multiple_refresh_rates, bool supports_set_frame_rate);
  FrameRateDecider(const FrameRateDecider&) = delete;
  FrameRateDecider& operator=(const FrameRateDecider&) = delete;
  ~FrameRateDecider() override;

  void SetSupportedFrameIntervals(std::vector<base::TimeDelta> supported_intervals);

  bool multiple_refresh_rates_supported() const;
  const std::vector<base::TimeDelta>& supported_intervals() const { return supported_intervals_; }
  bool set_frame_rate_supported() const { return set_frame_rate_supported_; }

  // SurfaceObserver:
  void OnSurfaceWillBeDrawn(Surface* surface) override;

 private:
  void StartAggregation();
  void EndAggregation();
  void UpdatePreferredFrameIntervalIfNeeded();
  // The supported interval closest to `min_interval` from below, or one nearly equal to it.
  base::TimeDelta PickSupportedInterval(base::TimeDelta min_interval) const;
  void SetPreferredInterval(base::TimeDelta new_preferred_interval);
  bool ShouldToggleFrameInterval(int num_fixed, int num_layer_trees_without_preference) const;

  bool aggregating_ = false;
  base::flat_map<SurfaceId, uint64_t> current_frame_indices_;
  // Frame sinks whose surface showed another frame than in the previous aggregation.
  base::flat_set<FrameSinkId> updated_frame_sinks_;
  base::flat_set<FrameSinkId> drawn_frame_sinks_;
  base::flat_map<SurfaceId, uint64_t> previous_frame_indices_;
  // Ascending.
  std::vector<base::TimeDelta> supported_intervals_;
  // Consecutive updates that computed the same interval.
  size_t frames_since_interval_change_ = 0;
  base::TimeDelta last_computed_interval_;
  // The interval last sent to the client.
  base::TimeDelta current_preferred_interval_;
  size_t min_frames_to_toggle_ = 6;
  // Assumed for a frame sink without preference.
  base::TimeDelta no_preference_interval_ = base::Microseconds(41666);
  SurfaceManager* const surface_manager_;
  Client* const client_;
  const bool hw_multiple_refresh_rates_;
  const bool set_frame_rate_supported_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SCHEDULING_FRAME_RATE_DECIDER_H_
