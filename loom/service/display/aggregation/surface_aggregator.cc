/*
 * Drives one aggregation from start to end and keeps what outlives it: resolved records, resource
 * children and the previous frame's lists. Aggregate resolves the root, plans the draws, prewalks
 * for damage, copies passes into the new frame, then settles resources and resets. These steps
 * communicate through members, some of which point into the frame being built, so each exit after
 * the root id is set goes through ResetAfterAggregate. A record is refreshed when its surface's
 * frame changes, which hands the frame's resources to the provider under a child id; the child
 * lives until ReleaseResources.
 */
#include "loom/service/display/aggregation/surface_aggregator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "loom/service/display/resources/display_resource_provider.h"
#include "loom/service/surfaces/surface_allocation_group.h"
#include "loom/service/surfaces/surface_client.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/metrics/histogram_macros.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/settings/features.h"
#include "platform/frame/settings/surface_aggregator_features.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/overlay_transform_utils.h"
#include "ui/latency/latency_info.h"

namespace loom {

SurfaceAggregator::SurfaceAggregator(SurfaceManager* manager, DisplayResourceProvider* provider,
                                     bool aggregate_only_damaged,
                                     bool needs_surface_damage_rect_list,
                                     ExtraPassForReadbackOption extra_pass_for_readback_option)
    : manager_(manager),
      provider_(provider),
      aggregate_only_damaged_(aggregate_only_damaged),
      needs_surface_damage_rect_list_(needs_surface_damage_rect_list),
      de_jelly_enabled_(DeJellyEnabled()),
      clip_prewalk_damage_(features::IsClipPrewalkDamageEnabled()),
      extra_pass_for_readback_option_(extra_pass_for_readback_option) {}

SurfaceAggregator::~SurfaceAggregator() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // With nothing held, every surface of the last frame gives its resources back.
  resource_holders_.clear();
  ProcessAddedAndRemovedSurfaces();
}

AggregatedFrame SurfaceAggregator::Aggregate(const SurfaceId& surface_id,
                                             base::TimeTicks expected_display_time,
                                             gfx::OverlayTransform display_transform,
                                             const gfx::Rect& target_damage,
                                             int64_t display_trace_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Set before anything is resolved: ProcessResolvedFrame tells the browser's frames by comparing
  // their client with the root's. It survives the reset, so a surface resolved between
  // aggregations is compared with the last root.
  root_surface_id_ = surface_id;
  Surface* surface = manager_->GetSurfaceForId(surface_id);
  if (!surface) {
    ResetAfterAggregate();
    return AggregatedFrame();
  }
  // Opened before the root is resolved, so that the time and count of its resources are recorded
  // too.
  stats_.emplace();
  const base::TimeTicks prewalk_start = base::TimeTicks::Now();

  // Marked used, or ResetAfterAggregate would erase the root's record and with it what the next
  // aggregation could reuse.
  ResolvedFrameData* resolved_frame = GetResolvedFrame(surface, /*mark_as_used=*/true);
  if (!resolved_frame || !resolved_frame->is_valid()) {
    ResetAfterAggregate();
    return AggregatedFrame();
  }
  // Must precede the prewalk and the copy: both find what a surface quad draws in the resolutions
  // the plan leaves behind.
  PlanDraws(*resolved_frame);

  display_trace_id_ = display_trace_id;
  expected_display_time_ = expected_display_time;
  const CompositorFrame& root_frame = surface->GetActiveOrInterpolatedFrame();
  TRACE_EVENT_WITH_FLOW2("loom,benchmark", "Graphics.Pipeline",
                         TRACE_ID_GLOBAL(root_frame.metadata.begin_frame_ack.trace_id),
                         TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                         "SurfaceAggregation", "display_trace", display_trace_id_);

  AggregatedFrame frame;
  frame.top_controls_height = root_frame.metadata.top_controls_visible_height;
  // This pointer and the next refer to the local frame, so they hold only until
  // ResetAfterAggregate clears them, before the frame is returned.
  dest_pass_list_ = &frame.render_passes;
  surface_damage_rect_list_ = &frame.surface_damage_rects;
  const gfx::Size root_size = root_frame.render_pass_list.back()->output_rect.size();
  root_surface_transform_ =
      gfx::OverlayTransformToTransform(display_transform, gfx::SizeF(root_size));
  // Keeps the lists of the frame sinks referenced last time, emptied, to reuse their storage;
  // an empty list refers to nothing, like a missing one.
  absl::erase_if(referenced_ranges_by_frame_sink_,
                 [](const auto& entry) { return entry.second.empty(); });
  // A list thus goes one aggregation after its last use: a sink referenced in the first
  // aggregation but not in the second has its list emptied at the start of the second and erased
  // at the start of the third.
  for (auto& entry : referenced_ranges_by_frame_sink_) entry.second.clear();

  ResolvedPassData& root_pass_data = resolved_frame->GetRootRenderPassData();
  // The root has no embedding pass to take this mark from, so it is set by hand before the prewalk
  // reads the pass.
  root_pass_data.aggregation().will_draw = true;
  PrewalkResult prewalk;
  const gfx::Rect prewalk_damage = PrewalkSurface(*resolved_frame, nullptr, gfx::Rect(), prewalk);

  root_damage_rect_ = prewalk_damage;
  // The union is a bounding box, and prewalk_damage stays apart for narrowing the root pass later.
  // With prewalk damage of 10x10 at (0,0) and target damage of 10x10 at (50,50), root_damage_rect_
  // is 60x60 at (0,0), while the narrowed root pass reports at most the first 10x10.
  root_damage_rect_.Union(target_damage);
  const bool color_usage_changed = prewalk.content_color_usage != root_content_color_usage_;
  // A change of colour usage makes every pixel stale, so the damage becomes the whole root as the
  // target sees it: a 100x50 root under a quarter turn covers 50x100 there.
  if (color_usage_changed) {
    root_damage_rect_ = cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(
        root_surface_transform_, gfx::Rect(root_size));
    root_content_color_usage_ = prewalk.content_color_usage;
  }
  // Compares with the sinks of the last aggregation, so it has to run before the lists are swapped
  // below. A sink that merely disappeared does not trigger the notification.
  if (CollectContainedFrameSinks()) manager_->AggregatedFrameSinksChanged();

  frame.color_usage = prewalk.content_color_usage;
  frame.has_copy_requests = take_copy_requests_ && has_copy_requests_;
  frame.video_capture_enabled = prewalk.video_capture_enabled;
  frame.may_contain_video = prewalk.may_contain_video;

  // One reading ends the prewalk, with what follows from it, and starts the copy.
  const base::TimeTicks copy_start = base::TimeTicks::Now();
  stats().prewalk_time = copy_start - prewalk_start;
  // The push and the pop must stay paired: ResetAfterAggregate does not clear this path, and a
  // root left on it would look like a cycle to the next walk.
  referenced_surfaces_.push_back(root_surface_id_);
  CopyPasses(*resolved_frame);
  referenced_surfaces_.pop_back();
  // Surfaces that are only referenced come once the drawn ones are copied, so that a surface
  // reached both ways is copied once, where it is drawn. Their passes go first: the root's
  // stay last.
  const auto drawn_passes = static_cast<std::ptrdiff_t>(frame.render_passes.size());
  CopyUndrawnSurfaces(prewalk);
  // With drawn passes A and Root followed by a referenced pass X, the list A, Root, X becomes X,
  // A, Root. The use of back() below relies on this.
  std::rotate(frame.render_passes.begin(), frame.render_passes.begin() + drawn_passes,
              frame.render_passes.end());
  stats().copy_time = base::TimeTicks::Now() - copy_start;
  RecordStatHistograms();

  // Like the earlier exits, this one leaves the previous lists and the resource holders untouched:
  // they go on describing the last aggregation that produced a frame.
  if (frame.render_passes.empty()) {
    ResetAfterAggregate();
    return AggregatedFrame();
  }

  const AggregationPassData& root_aggregation = root_pass_data.aggregation();
  // The narrowing is skipped where more than the prewalk's damage may need redrawing: after a
  // colour change, where the last frame's ink has to be wiped, and for a root pass that is cached,
  // copied or under a pixel-moving filter. It comes before the extra passes are added, since
  // back() may be another pass afterwards.
  if (!color_usage_changed && !last_frame_had_delegated_ink_ &&
      !root_aggregation.in_cached_render_pass && !root_aggregation.in_copy_request_pass &&
      !root_aggregation.in_pixel_moving_filter_pass) {
    frame.render_passes.back()->damage_rect.Intersect(prewalk_damage);
  }
  if (de_jelly_enabled_) HandleDeJelly();
  AddColorConversionPass();
  AddRootReadbackPass();

  // Before anything is released, while every surface met is surely alive.
  TakeLatencyInfo(frame);
  // After the swap at the end of the last ProcessAddedAndRemovedSurfaces, this vector holds an
  // older list, which must go before it is filled again.
  resource_holders_.clear();
  for (const auto& [surface_id, frame_index] : contained_surfaces_)
    resource_holders_.push_back(surface_id);
  // In id order already; the plan's surfaces are mostly among them.
  const size_t contained = resource_holders_.size();
  // Reads records through the plan's pointers, so it has to come before ResetAfterAggregate, which
  // may erase the records of surfaces not used.
  for (const PlanNode& node : plan_nodes_) {
    if (!node.prewalked) resource_holders_.push_back(node.frame->surface_id());
  }
  // The walk that releases resources needs id order. Writing ids as numbers, contained 2, 5 with
  // 3, 5 added from the plan sorts to 2, 3, 5, 5 and ends as 2, 3, 5; without additions the order
  // holds already.
  if (resource_holders_.size() > contained) {
    std::sort(resource_holders_.begin(), resource_holders_.end());
    resource_holders_.erase(std::unique(resource_holders_.begin(), resource_holders_.end()),
                            resource_holders_.end());
  }
  ProcessAddedAndRemovedSurfaces();
  // Swapped before the reset, which clears contained_surfaces_: by then that map holds the
  // outdated entries, and the new ones are safely in the previous map.
  std::swap(previous_contained_surfaces_, contained_surfaces_);
  std::swap(previous_contained_frame_sinks_, contained_frame_sinks_);
  // Read before the reset, which clears has_copy_requests_ and drops the plan; the result is put
  // back afterwards.
  const bool keeps_plan = !plan_saw_copy_requests_ && !has_copy_requests_;
  ResetAfterAggregate();
  // After everything this aggregation resolved and dropped.
  plan_basis_.kept = keeps_plan;
  // The reset raises records_changed_ for each record it erases. Counts taken before it would
  // already be out of date, and the next aggregation would make its plan anew for nothing.
  plan_basis_.surfaces_changed = manager_->change_count();
  plan_basis_.records_changed = records_changed_;

  // Taken before the move below empties the pointer. The next aggregation reads it to decide
  // whether the root's damage may be narrowed.
  last_frame_had_delegated_ink_ = delegated_ink_metadata_ != nullptr;
  if (delegated_ink_metadata_) frame.ink_metadata = std::move(delegated_ink_metadata_);
  if (frame_annotator_) frame_annotator_->Annotate(&frame);
  return frame;
}

void SurfaceAggregator::SetFullDamageForSurface(const SurfaceId& surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = previous_contained_surfaces_.find(surface_id);
  // No drawn frame has index 0, so the next aggregation takes the whole surface as damaged.
  if (it != previous_contained_surfaces_.end()) it->second = 0;
}

void SurfaceAggregator::SetDisplayColorSpaces(
    const gfx::DisplayColorSpaces& display_color_spaces) {
  // Setting equal spaces again must not move the stamp, or drawings that are still right would
  // count as outdated.
  if (display_color_spaces == display_color_spaces_) return;
  display_color_spaces_ = display_color_spaces;
  // With 7 as the count of planned aggregations, a drawing kept in the 7th is in the old spaces
  // and one made in the 8th is in the new.
  color_spaces_changed_at_ = aggregations_planned_;
}

void SurfaceAggregator::SetMaxRenderTargetSize(int max_size) { max_render_target_size_ = max_size; }

bool SurfaceAggregator::HasFrameAnnotator() const { return frame_annotator_ != nullptr; }

void SurfaceAggregator::SetFrameAnnotator(std::unique_ptr<FrameAnnotator> frame_annotator) {
  frame_annotator_ = std::move(frame_annotator);
}

void SurfaceAggregator::DestroyFrameAnnotator() { frame_annotator_.reset(); }

// Not a pure read: a changed frame is processed here, which may create a resource child and moves
// records_changed_, so that the kept plan no longer holds. The pointer is good until the record is
// dropped, at the latest by the next reset if no aggregation uses it.
const ResolvedFrameData* SurfaceAggregator::GetLatestFrameData(const SurfaceId& surface_id) {
  return GetResolvedFrame(manager_->GetSurfaceForId(surface_id), /*mark_as_used=*/false);
}

// True when the surface was in the last frame, or lies in a range that frame referenced, where its
// arrival may change what a quad shows. Ranges are filed by the sinks they name, so one list is
// searched rather than all of them.
bool SurfaceAggregator::NotifySurfaceDamageAndCheckForDisplayDamage(const SurfaceId& surface_id) {
  if (previous_contained_surfaces_.contains(surface_id)) {
    // A drawn surface whose new frame uses no resources can give the old ones back now.
    Surface* surface = manager_->GetSurfaceForId(surface_id);
    if (surface && surface->GetActiveOrInterpolatedFrame().resource_list.empty())
      ReleaseResources(surface_id);
    return true;
  }
  auto it = referenced_ranges_by_frame_sink_.find(surface_id.frame_sink_id());
  if (it == referenced_ranges_by_frame_sink_.end()) return false;
  for (const SurfaceRange& range : it->second) {
    if (range.IsInRangeInclusive(surface_id)) return true;
  }
  return false;
}

// Does nothing for a surface without a child, so repeated calls are harmless. The entry goes
// before the child is destroyed, so nothing run by DestroyChild can find the dying id here; the
// surface gets a new child when it is next processed.
void SurfaceAggregator::ReleaseResources(const SurfaceId& surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = surface_id_to_resource_child_id_.find(surface_id);
  if (it == surface_id_to_resource_child_id_.end()) return;
  const int child_id = it->second;
  surface_id_to_resource_child_id_.erase(it);
  provider_->DestroyChild(child_id);
}

// Records are keyed by the surface's address and reused while its frame stays the same. Null
// covers both a missing surface and one without an active frame, so callers can pass a failed
// lookup straight in.
ResolvedFrameData* SurfaceAggregator::Resolve(Surface* surface) {
  if (!surface || !surface->HasActiveFrame()) return nullptr;
  auto it = resolved_frames_.find(surface);
  // A new surface at the address of a destroyed one starts a record of its own.
  if (it != resolved_frames_.end() && it->second.surface_id() != surface->surface_id()) {
    resolved_frames_.erase(it);
    ++records_changed_;
    it = resolved_frames_.end();
  }
  if (it == resolved_frames_.end())
    it = resolved_frames_.try_emplace(surface, surface->surface_id(), surface, cost_weights_).first;

  ResolvedFrameData& resolved_frame = it->second;
  // An animation changes the interpolated frame while the active index stands still, so the index
  // alone would leave the record stale.
  if (resolved_frame.frame_index() != surface->GetActiveFrameIndex() ||
      surface->HasSurfaceAnimationDamage()) {
    const base::TimeTicks start = base::TimeTicks::Now();
    ProcessResolvedFrame(resolved_frame);
    // Outside an aggregation there is no statistics record to add to.
    if (stats_) stats_->declare_resources_time += base::TimeTicks::Now() - start;
  }
  return &resolved_frame;
}

// The mark protects the record through one reset, which clears it again; each aggregation has to
// mark anew what it wants kept.
ResolvedFrameData* SurfaceAggregator::GetResolvedFrame(Surface* surface, bool mark_as_used) {
  ResolvedFrameData* resolved_frame = Resolve(surface);
  if (resolved_frame && mark_as_used) (void)resolved_frame->MarkAsUsed();
  return resolved_frame;
}

ResolvedFrameData* SurfaceAggregator::GetResolvedFrame(const SurfaceId& surface_id) {
  return GetResolvedFrame(manager_->GetSurfaceForId(surface_id), /*mark_as_used=*/true);
}

// The order matters: the client's resources are referenced and received first, since the map from
// the child's ids to the display's is read after that to translate the frame. The ids found in use
// are then declared, which lets the provider return the rest.
void SurfaceAggregator::ProcessResolvedFrame(ResolvedFrameData& resolved_frame) {
  ++records_changed_;
  Surface* surface = resolved_frame.surface();
  const CompositorFrame& frame = surface->GetActiveOrInterpolatedFrame();
  const int child_id = ChildIdForSurface(surface);
  if (SurfaceClient* client = surface->client().get()) client->RefResources(frame.resource_list);
  provider_->ReceiveFromChild(child_id, frame.resource_list);
  if (stats_) stats_->declare_resources_count += static_cast<int>(frame.resource_list.size());
  // Priced up to the capacity, the most a share can be; the plan prices further what it draws.
  // The browser's frames are never priced.
  const bool browser = surface->surface_id().frame_sink_id().client_id() ==
                       root_surface_id_.frame_sink_id().client_id();
  const base::flat_set<ResourceId>& used_resources = resolved_frame.UpdateForActiveFrame(
      provider_->GetChildToParentMap(child_id), render_pass_id_generator_,
      browser ? ResolvedFrameData::kNoBudget : std::max<int64_t>(cost_capacity_, 0),
      provider_->GetChildToParentMapVersion(child_id));
  // An invalid frame uses nothing, which gives every resource of the child back.
  provider_->DeclareUsedResourcesFromChild(child_id, used_resources);
}

// One child serves a surface across its frames, so resources carried over from frame to frame stay
// under the same id. The callback given to the provider is the counterpart of RefResources in
// ProcessResolvedFrame.
int SurfaceAggregator::ChildIdForSurface(Surface* surface) {
  auto it = surface_id_to_resource_child_id_.find(surface->surface_id());
  if (it != surface_id_to_resource_child_id_.end()) return it->second;
  const int child_id = provider_->CreateChild(
      base::BindRepeating(&SurfaceClient::UnrefResources, surface->client()),
      surface->surface_id());
  surface_id_to_resource_child_id_.emplace(surface->surface_id(), child_id);
  return child_id;
}

float SurfaceAggregator::ContentScale(float numerator, float denominator) {
  // Sizes and scale factors come from clients; a zero would make the scale infinite.
  const float scale = numerator / denominator;
  // 3 / 2 gives 1.5, while 3 / 0 (infinite), 0 / 0 (not a number), 0 / 2 and -1 / 2 all give 1.
  return std::isfinite(scale) && scale > 0.f ? scale : 1.f;
}

bool SurfaceAggregator::IsRootSurface(const Surface* surface) const {
  return surface->surface_id() == root_surface_id_;
}

// Releases what was held after the last aggregation and is not held now. With 1, 3, 5 before and
// 1, 4, 5 now, 3 is released; 4 needs nothing here, as its child was made when it was resolved.
// Both lists must be sorted, because the walk never steps back.
void SurfaceAggregator::ProcessAddedAndRemovedSurfaces() {
  // Both lists are in id order, and mostly hold the same surfaces: one walk finds the rest.
  auto held = resource_holders_.begin();
  for (const SurfaceId& surface_id : previous_resource_holders_) {
    while (held != resource_holders_.end() && *held < surface_id) ++held;
    if (held == resource_holders_.end() || *held != surface_id) ReleaseResources(surface_id);
  }
  // The current list becomes the one to compare with next time; the vector left in
  // resource_holders_ is stale until it is cleared.
  std::swap(previous_resource_holders_, resource_holders_);
}

void SurfaceAggregator::TakeLatencyInfo(AggregatedFrame& frame) {
  // In the order of their ids, which decides what is kept when there are too many records.
  for (Surface* surface : contained_surface_list_) {
    surface->allocation_group()->TakeAggregatedLatencyInfoUpTo(surface, &frame.latency_infos);
    // Once the gathered records fail the check, the remaining surfaces are not asked for theirs;
    // what was gathered so far stays in the frame.
    if (!ui::LatencyInfo::Verify(frame.latency_infos, "SurfaceAggregator::Aggregate")) break;
  }
}

void SurfaceAggregator::NoStatistics() {
  NOTREACHED() << "statistics are kept only during an aggregation";
}

// Reports the statistics and closes them: after this call stats() would end the process, so
// nothing may be measured later in the aggregation.
void SurfaceAggregator::RecordStatHistograms() {
  CHECK(stats_) << "statistics are kept only during an aggregation";
  UMA_HISTOGRAM_COUNTS_100("Compositing.SurfaceAggregator.PrewalkedSurfaceCount",
                           stats_->prewalked_surface_count);
  UMA_HISTOGRAM_COUNTS_100("Compositing.SurfaceAggregator.CopiedSurfaceCount",
                           stats_->copied_surface_count);
  UMA_HISTOGRAM_COUNTS_1000("Compositing.SurfaceAggregator.DeclareResourceCount",
                            stats_->declare_resources_count);
  UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Compositing.SurfaceAggregator.PrewalkUs",
                                          stats_->prewalk_time, base::Microseconds(5),
                                          base::Milliseconds(10), 50);
  UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Compositing.SurfaceAggregator.CopyUs",
                                          stats_->copy_time, base::Microseconds(5),
                                          base::Milliseconds(10), 50);
  // Resolving the root falls within the prewalk time as well, so these times overlap and do not
  // add up to a total.
  UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Compositing.SurfaceAggregator.DeclareResourcesUs",
                                          stats_->declare_resources_time, base::Microseconds(5),
                                          base::Milliseconds(10), 50);
  stats_.reset();
}

void SurfaceAggregator::ResetAfterAggregate() {
  // An aggregation that ended early recorded nothing; its statistics go with it, and it keeps
  // no plan.
  stats_.reset();
  // Aggregate sets this again after a finished frame; an exit that forgets to do so costs a new
  // plan, never a wrong one.
  plan_basis_.kept = false;
  surface_damage_rect_list_ = nullptr;
  dest_pass_list_ = nullptr;
  added_zero_damage_rect_ = false;
  expected_display_time_ = base::TimeTicks();
  display_trace_id_ = -1;
  has_copy_requests_ = false;
  has_pixel_moving_backdrop_filter_ = false;
  new_frame_surfaces_.clear();
  // The plan stays, to be spent again if nothing changes.
  planned_ids_.clear();
  contained_surfaces_.clear();
  contained_surface_list_.clear();
  contained_frame_sinks_.clear();
  // A record lives on only if this aggregation used it. Each erasure moves records_changed_,
  // because the kept plan points into records and must not be spent again once one of them is
  // gone.
  for (auto it = resolved_frames_.begin(); it != resolved_frames_.end();) {
    if (!it->second.CheckIfUsedAndReset()) {
      it = resolved_frames_.erase(it);
      ++records_changed_;
      continue;
    }
    it->second.UpdateActiveFrameHold();
    ++it;
  }
}

}  // namespace loom
