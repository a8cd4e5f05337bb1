#include "loom/service/frame_sinks/frame_arrival_cost.h"

#include <algorithm>

#include "platform/frame/quads/compositor_render_pass.h"

namespace loom {
namespace {

// The compositor thread's time in release, measured through the running service with frames
// re-sent every display frame (see the hostile client test): each part is read, validated,
// allocated, resolved for aggregation and freed again. A quad costs 85 ns in a frame of 100,000
// and 280 ns in one of 350,000, whose storage the allocator maps and faults in anew each time:
// quads are charged at the top of that range.
constexpr int64_t kArrivalCostPerPass = 1'500;
constexpr int64_t kArrivalCostPerQuad = 300;
constexpr int64_t kArrivalCostPerState = 200;
constexpr int64_t kArrivalCostPerFilter = 200;
constexpr int64_t kArrivalCostPerCopyRequest = 2'000;
constexpr int64_t kArrivalCostPerResource = 500;

}  // namespace

int64_t FrameArrivalCost(const CompositorFrame& frame) {
  int64_t cost = kArrivalCostPerResource * static_cast<int64_t>(frame.resource_list.size());
  for (const auto& pass : frame.render_pass_list) {
    cost += kArrivalCostPerPass +
            kArrivalCostPerQuad * static_cast<int64_t>(pass->quad_list.size()) +
            kArrivalCostPerState * static_cast<int64_t>(pass->shared_quad_state_list.size()) +
            kArrivalCostPerFilter *
                static_cast<int64_t>(pass->filters.size() + pass->backdrop_filters.size()) +
            kArrivalCostPerCopyRequest * static_cast<int64_t>(pass->copy_requests.size());
  }
  return cost;
}

void FrameArrivalDebt::PayForDisplayFrame() {
  owed_ = std::max<int64_t>(owed_ - budget_per_display_frame_, 0);
}

void FrameArrivalDebt::PayOnceForDisplayFrame(const BeginFrameArgs& args) {
  if (args.frame_id == last_paid_frame_id_) return;
  const bool same_source = args.frame_id.source_id == last_paid_frame_id_.source_id;
  if (same_source && args.frame_id.sequence_number < last_paid_frame_id_.sequence_number) return;
  int64_t paid = budget_per_display_frame_;
  if (!same_source && !last_paid_frame_time_.is_null() && args.interval.is_positive()) {
    const base::TimeDelta passed = args.frame_time - last_paid_frame_time_;
    // A frame no later than the last one paid for pays nothing.
    if (!passed.is_positive()) return;
    if (passed < args.interval) {
      paid = static_cast<int64_t>(static_cast<double>(paid) * (passed / args.interval));
    }
  }
  last_paid_frame_id_ = args.frame_id;
  last_paid_frame_time_ = args.frame_time;
  owed_ = std::max<int64_t>(owed_ - paid, 0);
}

}  // namespace loom
