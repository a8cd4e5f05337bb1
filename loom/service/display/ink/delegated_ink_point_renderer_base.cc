/*
 * Keeps incoming ink points in one trail per pointer and picks out those to draw for the current
 * metadata. Points come in through the bound pipe, and SetDelegatedInkMetadata then finds the
 * pointer whose trail holds the metadata's point. FilterPoints and PredictPoints work from that
 * choice, in that order, and read metadata_ without a null check, so a caller makes sure first
 * that it is set.
 */
#include "loom/service/display/ink/delegated_ink_point_renderer_base.h"

#include <cmath>
#include <utility>

#include "platform/base/trace_event/trace_event.h"

namespace loom {
namespace {

bool IsFinite(const gfx::PointF& point) {
  return std::isfinite(point.x()) && std::isfinite(point.y());
}

// The diameter and area go on to the stroke width, clip and damage rectangle, and the point and
// timestamp are compared with stored points, so one bad value rejects the whole metadata.
bool IsUsable(const gfx::DelegatedInkMetadata& metadata) {
  const gfx::RectF& area = metadata.presentation_area();
  return IsFinite(metadata.point()) && std::isfinite(metadata.diameter()) &&
         std::isfinite(area.x()) && std::isfinite(area.y()) && std::isfinite(area.width()) &&
         std::isfinite(area.height()) && !metadata.timestamp().is_inf();
}

}  // namespace

DelegatedInkPointRendererBase::DelegatedInkPointRendererBase() { trails_.max_load_factor(1.0f); }

DelegatedInkPointRendererBase::~DelegatedInkPointRendererBase() = default;

void DelegatedInkPointRendererBase::InitMessagePipeline(
    weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> pending_receiver) {
  // With no pipe bound yet, metadata and trails already held survive the call.
  if (receiver_.is_bound()) {
    receiver_.reset();
    metadata_.reset();
    trails_.clear();
  }
  receiver_.Bind(std::move(pending_receiver));
}

DelegatedInkTrailData& DelegatedInkPointRendererBase::TrailOf(int32_t pointer_id) {
  // An unknown id gets a new, empty trail here, which is why StoreDelegatedInkPoint checks the
  // limit first.
  return trails_[pointer_id];
}

void DelegatedInkPointRendererBase::StoreDelegatedInkPoint(gfx::DelegatedInkPoint point) {
  if (!IsFinite(point.point()) || point.timestamp().is_inf()) return;
  if (!trails_.contains(point.pointer_id()) && trails_.size() >= kMaximumTrails) return;
  TRACE_EVENT_WITH_FLOW1(
      "delegated_ink_trails", "DelegatedInkPointRendererImpl::StoreDelegatedInkPoint",
      TRACE_ID_GLOBAL(point.trace_id()), TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT,
      "point", point.ToString());
  TrailOf(point.pointer_id()).AddPoint(point);
}

void DelegatedInkPointRendererBase::ResetPrediction() {
  // The stored points stay; the trails lose their prediction state and metrics.
  for (auto& [pointer_id, trail] : trails_) trail.Reset();
  TRACE_EVENT_INSTANT0("delegated_ink_trails", "Delegated ink prediction reset.",
                       TRACE_EVENT_SCOPE_THREAD);
}

void DelegatedInkPointRendererBase::SetDelegatedInkMetadata(
    std::unique_ptr<gfx::DelegatedInkMetadata> metadata) {
  if (!metadata || !IsUsable(*metadata)) {
    // pointer_id_ is left alone, so the next usable metadata tries the same pointer first.
    metadata_.reset();
    return;
  }
  TRACE_EVENT_WITH_FLOW1("delegated_ink_trails",
                         "DelegatedInkPointRendererBase::SetDelegatedInkMetadata",
                         TRACE_ID_GLOBAL(metadata->trace_id()), TRACE_EVENT_FLAG_FLOW_IN,
                         "metadata", metadata->ToString());
  metadata_ = std::move(metadata);
  // The current pointer wins while its trail matches, so the choice does not jump when two trails
  // hold the same point. Otherwise the first match counts, in the map's unspecified order.
  if (pointer_id_ && TrailOf(*pointer_id_).ContainsMatchingPoint(metadata_.get())) return;
  pointer_id_.reset();
  for (auto& [pointer_id, trail] : trails_) {
    if (trail.ContainsMatchingPoint(metadata_.get())) {
      pointer_id_ = pointer_id;
      return;
    }
  }
}

std::vector<gfx::DelegatedInkPoint> DelegatedInkPointRendererBase::FilterPoints() {
  if (trails_.empty()) return {};
  // Every trail is pruned, even when no pointer is chosen, so the others do not hold on to old
  // points.
  for (auto& [pointer_id, trail] : trails_) trail.ErasePointsOlderThanMetadata(metadata_.get());
  if (!pointer_id_) return {};
  DelegatedInkTrailData& trail = TrailOf(*pointer_id_);
  // Comes after the pruning, so the metrics get just the points that are about to be returned.
  trail.UpdateMetrics(metadata_.get());
  std::vector<gfx::DelegatedInkPoint> points;
  points.reserve(trail.points().size());
  for (const auto& [timestamp, position] : trail.points()) {
    points.emplace_back(position, timestamp, *pointer_id_);
    TRACE_EVENT_WITH_FLOW1("delegated_ink_trails", "Filtering to draw point",
                           TRACE_ID_GLOBAL(points.back().trace_id()), TRACE_EVENT_FLAG_FLOW_IN,
                           "point", points.back().ToString());
  }
  return points;
}

void DelegatedInkPointRendererBase::PredictPoints(std::vector<gfx::DelegatedInkPoint>* points) {
  // The trail takes its target time from the last point, so an empty vector must not reach it.
  if (!pointer_id_ || points->empty()) return;
  TrailOf(*pointer_id_).PredictPoints(points, metadata_.get());
}

}  // namespace loom
