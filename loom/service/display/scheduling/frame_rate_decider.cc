/*
 * Turns the preferences of the frame sinks drawn in an aggregation into one frame interval for the
 * client. Drawings reported between StartAggregation and EndAggregation fill two sets: sinks
 * drawn, and sinks showing another frame than before. When the bracket ends, the drawn set decides
 * whether an interval is chosen at all, and the updated set decides which one. The result goes
 * through SetPreferredInterval, which delays slowdowns. A zero interval stands for no preference.
 */
#include "loom/service/display/scheduling/frame_rate_decider.h"

#include <algorithm>
#include <utility>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

namespace {

constexpr base::TimeDelta kMaxDifference = base::Microseconds(500);

// Max and Min are compared exactly, so no difference is formed from them. The bound is exclusive:
// 16666 and 16900 µs count as equal, values exactly 500 µs apart do not.
bool AreAlmostEqual(base::TimeDelta a, base::TimeDelta b) {
  if (a.is_max() || a.is_min() || b.is_max() || b.is_min()) return a == b;
  return (a - b).magnitude() < kMaxDifference;
}

}  // namespace

FrameRateDecider::ScopedAggregate::ScopedAggregate(FrameRateDecider* decider) : decider_(decider) {
  decider_->StartAggregation();
}

// Ending the bracket runs the decision, so the client may be called from this destructor.
FrameRateDecider::ScopedAggregate::~ScopedAggregate() { decider_->EndAggregation(); }

FrameRateDecider::FrameRateDecider(SurfaceManager* surface_manager, Client* client,
                                   bool hw_support_for_multiple_refresh_rates,
                                   bool supports_set_frame_rate)
    : supported_intervals_{base::Microseconds(16666)},
      surface_manager_(surface_manager),
      client_(client),
      hw_multiple_refresh_rates_(hw_support_for_multiple_refresh_rates),
      set_frame_rate_supported_(supports_set_frame_rate) {
  // OnSurfaceWillBeDrawn is reached through this registration, which the destructor removes, so
  // the manager must outlive the decider.
  surface_manager_->AddObserver(this);
}

FrameRateDecider::~FrameRateDecider() { surface_manager_->RemoveObserver(this); }

void FrameRateDecider::SetSupportedFrameIntervals(
    std::vector<base::TimeDelta> supported_intervals) {
  supported_intervals_ = std::move(supported_intervals);
  std::sort(supported_intervals_.begin(), supported_intervals_.end());
  // Evaluates the sets left by the last aggregation again; this run can also count toward the
  // delay in SetPreferredInterval.
  UpdatePreferredFrameIntervalIfNeeded();
}

bool FrameRateDecider::multiple_refresh_rates_supported() const {
  return set_frame_rate_supported_ || supported_intervals_.size() > 1;
}

void FrameRateDecider::OnSurfaceWillBeDrawn(Surface* surface) {
  if (!aggregating_ || !multiple_refresh_rates_supported()) return;
  const uint64_t frame_index = surface->HasActiveFrame() ? surface->GetActiveFrameIndex() : 0;
  const SurfaceId& surface_id = surface->surface_id();
  // A surface drawn twice in one aggregation keeps the index of its first drawing.
  current_frame_indices_.try_emplace(surface_id, frame_index);

  // A surface absent from the previous aggregation counts as updated. Two surfaces of one sink add
  // a single entry.
  auto previous = previous_frame_indices_.find(surface_id);
  if (previous == previous_frame_indices_.end() || previous->second != frame_index)
    updated_frame_sinks_.insert(surface_id.frame_sink_id());
  drawn_frame_sinks_.insert(surface_id.frame_sink_id());
}

void FrameRateDecider::StartAggregation() {
  aggregating_ = true;
  // Cleared at the start, not the end, so the sets stay available to SetSupportedFrameIntervals
  // between aggregations.
  updated_frame_sinks_.clear();
  drawn_frame_sinks_.clear();
}

void FrameRateDecider::EndAggregation() {
  aggregating_ = false;
  // This aggregation becomes the baseline for the next. Surfaces it did not draw are forgotten.
  std::swap(previous_frame_indices_, current_frame_indices_);
  current_frame_indices_.clear();
  UpdatePreferredFrameIntervalIfNeeded();
}

void FrameRateDecider::UpdatePreferredFrameIntervalIfNeeded() {
  if (!multiple_refresh_rates_supported()) return;

  int num_fixed = 0;
  int num_layer_trees_without_preference = 0;
  for (const FrameSinkId& frame_sink_id : drawn_frame_sinks_) {
    auto type = wire::CompositorFrameSinkType::kUnspecified;
    const base::TimeDelta interval =
        client_->GetPreferredFrameIntervalForFrameSinkId(frame_sink_id, &type);
    if (type == wire::CompositorFrameSinkType::kVideo ||
        type == wire::CompositorFrameSinkType::kMediaStream) {
      ++num_fixed;
    } else if (type == wire::CompositorFrameSinkType::kLayerTree && interval.is_max()) {
      ++num_layer_trees_without_preference;
    }
  }
  // Tested before the check for updates, so a video that disappears resets the interval even if
  // nothing else shows a new frame.
  if (!ShouldToggleFrameInterval(num_fixed, num_layer_trees_without_preference)) {
    TRACE_EVENT_INSTANT0(
        "loom",
        "FrameRateDecider::UpdatePreferredFrameIntervalIfNeeded - not enough frame sinks to toggle",
        TRACE_EVENT_SCOPE_THREAD);
    SetPreferredInterval(base::TimeDelta());
    return;
  }
  // Without a new frame the interval and the count of equal results both stay as they are.
  if (updated_frame_sinks_.empty()) return;

  base::TimeDelta min_interval;
  bool all_same = true;
  bool first = true;
  for (const FrameSinkId& frame_sink_id : updated_frame_sinks_) {
    base::TimeDelta interval =
        client_->GetPreferredFrameIntervalForFrameSinkId(frame_sink_id, nullptr);
    if (interval.is_max()) interval = no_preference_interval_;
    if (first) {
      min_interval = interval;
      first = false;
      continue;
    }
    if (!AreAlmostEqual(interval, min_interval)) all_same = false;
    min_interval = std::min(min_interval, interval);
  }

  TRACE_EVENT_INSTANT1("loom", "FrameRateDecider::UpdatePreferredFrameIntervalIfNeeded",
                       TRACE_EVENT_SCOPE_THREAD, "min_frame_sink_interval",
                       min_interval.InMillisecondsF());
  // An agreed interval is sent unrounded, even if it is not in supported_intervals_.
  if (all_same && set_frame_rate_supported_) {
    SetPreferredInterval(min_interval);
    return;
  }
  SetPreferredInterval(PickSupportedInterval(min_interval));
}

base::TimeDelta FrameRateDecider::PickSupportedInterval(base::TimeDelta min_interval) const {
  base::TimeDelta result;
  if (min_interval.is_zero()) return result;
  base::TimeDelta best = base::TimeDelta::Max();
  // For 40000 with 16666 and 33333 supported, the differences are 23334 and 6667, so 33333 wins.
  // If every supported interval is clearly longer than the request, the result stays zero.
  for (base::TimeDelta supported : supported_intervals_) {
    const base::TimeDelta diff = min_interval - supported;
    if (AreAlmostEqual(supported, min_interval) || (diff.is_positive() && diff < best)) {
      result = supported;
      best = diff.magnitude();
    }
  }
  return result;
}

void FrameRateDecider::SetPreferredInterval(base::TimeDelta new_preferred_interval) {
  TRACE_EVENT_INSTANT1("loom", "FrameRateDecider::SetPreferredInterval", TRACE_EVENT_SCOPE_THREAD,
                       "new_preferred_interval", new_preferred_interval.InMillisecondsF());
  // The first 33333 after another value leaves the count at 0; the seventh in a row brings it to
  // 6, which passes the check below.
  if (AreAlmostEqual(new_preferred_interval, last_computed_interval_))
    ++frames_since_interval_change_;
  else
    frames_since_interval_change_ = 0;
  last_computed_interval_ = new_preferred_interval;

  // Zero is below any positive interval, so returning to it is immediate, while leaving it waits
  // even for a short interval.
  if (AreAlmostEqual(current_preferred_interval_, new_preferred_interval)) return;
  // A lower rate only once it held for a while; a higher one at once.
  if (new_preferred_interval >= current_preferred_interval_ &&
      frames_since_interval_change_ < min_frames_to_toggle_) {
    return;
  }
  current_preferred_interval_ = new_preferred_interval;
  client_->SetPreferredFrameInterval(new_preferred_interval);
}

bool FrameRateDecider::ShouldToggleFrameInterval(int num_fixed,
                                                 int num_layer_trees_without_preference) const {
  if (num_fixed == 0) return false;
  if (hw_multiple_refresh_rates_) return num_fixed > 0;
  // Two videos, or a video and a layer tree without preference, are enough; one video alone is
  // not.
  return num_fixed + num_layer_trees_without_preference > 1;
}

}  // namespace loom
