// Each client's draw-cost budget in one aggregation: what all of its surfaces and all their
// draws cost is summed, so that more sinks, more surfaces or more embeddings buy no more.

#include <algorithm>

#include "loom/service/display/surface_aggregator.h"
#include "platform/base/check.h"

namespace loom {

void SurfaceAggregator::StartClientBudgets() {
  browser_client_id_ = root_surface_id_.frame_sink_id().client_id();
  // The clients drawn the frame before: many clients together get no more than one display.
  const auto clients = std::max<int64_t>(static_cast<int64_t>(client_spent_.size()), 1);
  client_share_ = std::min(client_cost_budget_, display_cost_budget_ / clients);
  client_spent_.clear();
  last_spent_ = nullptr;
}

int64_t& SurfaceAggregator::SpentByAnother(uint32_t client) {
  // Only this and StartClientBudgets change the map, so the entry kept stays where it was.
  last_spent_client_ = client;
  last_spent_ = &client_spent_[client];
  return *last_spent_;
}

void SurfaceAggregator::CutToClientBudget(ResolvedFrameData& resolved_frame) {
  const Surface& surface = *resolved_frame.surface();
  const uint32_t client = surface.surface_id().frame_sink_id().client_id();
  if (client == browser_client_id_)
    return resolved_frame.ApplyCostBudget(ResolvedFrameData::kNoBudget);
  int64_t& spent = SpentBy(client);
  // What receiving the frame cost was spent from the same budget.
  spent += surface.GetActiveFrameArrivalCost();
  resolved_frame.ApplyCostBudget(std::max<int64_t>(client_share_ - spent, 0));
}

void SurfaceAggregator::SetCostWeights(const client_frame_cost::Weights& weights) {
  // A frame resolved already was priced with the weights before.
  DCHECK(resolved_frames_.empty());
  cost_weights_ = weights;
}

bool SurfaceAggregator::PayForDraw(const ResolvedFrameData& drawn, const Surface* drawn_by) {
  const uint32_t owner = drawn.surface_id().frame_sink_id().client_id();
  if (owner == browser_client_id_) return true;
  // A client showing another's surface pays for it, as often as it shows it; what the browser
  // embeds pays for itself.
  const uint32_t embedder = drawn_by ? drawn_by->surface_id().frame_sink_id().client_id() : owner;
  int64_t& spent = SpentBy(embedder == browser_client_id_ ? owner : embedder);
  if (drawn.drawn_cost() > std::max<int64_t>(client_share_ - spent, 0)) return false;
  spent += drawn.drawn_cost();
  return true;
}

}  // namespace loom
