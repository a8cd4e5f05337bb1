#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_H_

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "absl/hash/hash.h"
#include "loom/service/display/aggregation/aggregated_frame.h"
#include "loom/service/display/aggregation/client_frame_cost.h"
#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/aggregation/client_time_scales.h"
#include "loom/service/display/aggregation/max_min_shares.h"
#include "loom/service/display/aggregation/resolved_frame_data.h"
#include "loom/service/display/aggregation/surface_aggregator_base.h"
#include "loom/service/surfaces/surface.h"
#include "platform/base/callback.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/local_surface_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_range.h"
#include "platform/frame/quads/quad_list.h"
#include "platform/gfx/content_color_usage.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"

namespace loom {

class AggregatedRenderPass;
class CompositorRenderPass;
class CompositorRenderPassDrawQuad;
class DisplayResourceProvider;
class SharedQuadState;
class SurfaceDrawQuad;
class SurfaceManager;

// A mask already expressed in the space of a destination pass's target.
struct MaskFilterInfoExt {
  gfx::MaskFilterInfo mask_filter_info;
  bool is_fast_rounded_corner = false;
};

// What the copy of a pass does with content that lies outside the root damage.
enum class UndamagedContent {
  kKept,
  kLeftOut,
  // Left out, with no root damage and the pass placed in the root target by finite translations
  // alone: whatever a further such translation places in it is undamaged.
  kLeftOutUnderTranslations,
};

// What one aggregation measures of itself.
struct AggregateStatistics {
  int prewalked_surface_count = 0;
  int copied_surface_count = 0;
  int declare_resources_count = 0;
  base::TimeDelta prewalk_time;
  base::TimeDelta copy_time;
  base::TimeDelta declare_resources_time;
};

// Turns the tree of surfaces under a display's root surface into one frame each time the
// display draws. Keeps, from one aggregation to the next, the resolved data and the resource
// child of every surface it draws, so that a surface drawn again with the same frame costs
// little and keeps its render-pass ids. Owned by the display; compositor thread only.
class SurfaceAggregator : public SurfaceAggregatorBase {
 public:
  using FrameSinkIdMap = base::flat_map<FrameSinkId, LocalSurfaceId>;

  // When the frame gets a root pass that only draws the previous root, so that the renderer
  // can read back what lies under backdrop filters.
  enum class ExtraPassForReadbackOption {
    kNone = 0,
    kAddPassForBackdropFilters = 1,
    kAlwaysAddPass = 2,
  };

  SurfaceAggregator(SurfaceManager* manager, DisplayResourceProvider* provider,
                    bool aggregate_only_damaged, bool needs_surface_damage_rect_list,
                    ExtraPassForReadbackOption extra_pass_for_readback_option =
                        ExtraPassForReadbackOption::kNone);
  SurfaceAggregator(const SurfaceAggregator&) = delete;
  SurfaceAggregator& operator=(const SurfaceAggregator&) = delete;
  ~SurfaceAggregator() override;

  // An empty frame when the root surface is missing or has nothing valid to draw.
  AggregatedFrame Aggregate(const SurfaceId& surface_id, base::TimeTicks expected_display_time,
                            gfx::OverlayTransform display_transform, const gfx::Rect& target_damage,
                            int64_t display_trace_id);

  // The surface's record, without marking it used; null when the surface is missing or has
  // no active frame.
  const ResolvedFrameData* GetLatestFrameData(const SurfaceId& surface_id);

  // The next aggregation damages the whole surface, if the last one drew it.
  void SetFullDamageForSurface(const SurfaceId& surface_id);
  void SetDisplayColorSpaces(const gfx::DisplayColorSpaces& display_color_spaces);
  // Copied passes of embedded surfaces are cut to this width and height; 0 or less: no limit.
  void SetMaxRenderTargetSize(int max_size);
  // What all clients' frames together may cost the display in one frame, in the units of
  // client_frame_cost, is its capacity: the output's time for a frame, and at least several
  // full-screen layers at the root surface's size, priced by the output's weights. Each
  // aggregation divides it max-min among the clients by what each would be charged: receiving
  // its frames, and every drawn instance of a surface, the first by the surface's own client,
  // each further one by the client whose quad draws it. A client asking more than its share is
  // drawn whole less often, never partly: between its drawings the display shows the last one.
  // Only what lies past kRedrawLimitFrames capacities of one client's frames, frames of 60 Hz
  // at the least, is left out. The browser's frames are never held. A test may fix the
  // capacity instead.
  static constexpr int64_t kRedrawLimitFrames = 8;
  // The drawings kept of clients beyond their share are bounded, in areas of the display, per
  // client and in all. Past the bound the oldest goes: drawn, it is not kept; held, it is not
  // shown until its client's shares pay for its next drawing. A drawing its client paid for
  // goes last, so a held client's surfaces drawn for want of a kept drawing never push out
  // another's. Passes drawn ahead of a root pass are bounded alike per client, and have what
  // room the drawings leave of the bound in all.
  static constexpr int64_t kKeptDrawingAreasPerClient = 2;
  static constexpr int64_t kKeptDrawingAreasInAll = 4;
  void OverrideCostCapacityForTesting(std::optional<int64_t> capacity) {
    capacity_override_ = capacity;
  }
  int64_t cost_capacity() const { return cost_capacity_; }
  // What one client's frames may cost in one aggregation before the rest is left out.
  int64_t redraw_limit() const { return redraw_limit_; }
  // What a renderer may draw of one client's content in the frame, priced as drawn: twice the
  // redraw limit, which bounds what each client pays, while content another client pays to show
  // again is drawn as its owner's. No plan made, no limit.
  int64_t most_priced_drawing_per_client() const {
    return redraw_limit_ > 0 ? base::ClampMul(redraw_limit_, int64_t{2})
                             : std::numeric_limits<int64_t>::max();
  }
  // How often the display draws: the capacity holds a frame's time.
  void SetFrameInterval(base::TimeDelta interval) {
    frame_interval_ = interval.is_positive() ? interval : BeginFrameArgs::DefaultInterval();
  }
  // Asks the renderer whether it still holds the drawing of a kept pass. With it, a held
  // surface's pass goes into the frame empty, its drawing shown again, and a surface whose
  // drawing the renderer let go is drawn again; without it, a held pass carries its quads.
  void SetKeptDrawingQuery(base::RepeatingCallback<bool(AggregatedRenderPassId)> query) {
    kept_drawing_query_ = std::move(query);
  }
  // What the output took to draw the frame aggregated last, by client: a client whose content
  // takes longer than its price says, beside the rest, is charged the time it takes.
  void ReportDrawTimes(std::span<const ClientDrawTime> times);
  const ClientTimeScales& time_scales() const { return time_scales_; }
  // How the display's output prices a frame for those budgets; set before the first
  // aggregation.
  void SetCostWeights(const client_frame_cost::Weights& weights);
  const client_frame_cost::Weights& cost_weights() const { return cost_weights_; }
  bool HasFrameAnnotator() const;
  // Replaces (and destroys) the annotator held before.
  void SetFrameAnnotator(std::unique_ptr<FrameAnnotator> frame_annotator);
  void DestroyFrameAnnotator();

  const FrameSinkIdMap& previous_contained_frame_sinks() const {
    return previous_contained_frame_sinks_;
  }
  bool last_frame_had_jelly() const { return last_frame_had_jelly_; }
  // Whether the last aggregation showed the surface's kept drawing instead of its frame: that
  // frame is not presented yet.
  bool ShowedKeptDrawingOf(const SurfaceId& surface_id) const {
    return held_surfaces_.contains(surface_id);
  }
  // Whether the last aggregation held a frame never drawn: it waits for its client's shares,
  // which accrue an aggregation at a time.
  bool holds_undrawn_frames() const { return holds_undrawn_frames_; }
  void set_output_is_secure(bool secure) { output_is_secure_ = secure; }
  void set_take_copy_requests(bool take) { take_copy_requests_ = take; }

  // SurfaceAggregatorBase:
  const SurfaceIndexMap& previous_contained_surfaces() const override {
    return previous_contained_surfaces_;
  }
  bool NotifySurfaceDamageAndCheckForDisplayDamage(const SurfaceId& surface_id) override;
  void ReleaseResources(const SurfaceId& surface_id) override;

 private:
  // Both halves mixed: the ids' own hash keeps the client in its high bits, which a hash
  // table's small mask drops.
  struct MixedFrameSinkIdHash {
    size_t operator()(const FrameSinkId& id) const {
      return absl::HashOf(id.client_id(), id.sink_id());
    }
  };
  struct PrewalkResult {
    base::flat_set<SurfaceId> undrawn_surfaces;
    bool video_capture_enabled = false;
    bool may_contain_video = false;
    gfx::ContentColorUsage content_color_usage = gfx::ContentColorUsage::kSRGB;
  };

  // The record of the aggregation under way; there is none outside an aggregation.
  AggregateStatistics& stats() {
    if (!stats_) [[unlikely]]
      NoStatistics();
    return *stats_;
  }
  // Ends the process; out of line, so that stats() stays small enough to inline.
  static void NoStatistics();

  // Resolution of surfaces into records (surface_aggregator.cc).
  // The surface's record, brought up to its active frame; neither marked used nor paid for.
  ResolvedFrameData* Resolve(Surface* surface);
  ResolvedFrameData* GetResolvedFrame(Surface* surface, bool mark_as_used);
  ResolvedFrameData* GetResolvedFrame(const SurfaceId& surface_id);
  // What a surface quad's range resolved to in this aggregation's plan.
  struct QuadResolution {
    // Null where the plan left the quad out: no surface, or no client paying for the draw.
    ResolvedFrameData* frame = nullptr;
    // Back to a surface on the walk's path: the quad draws nothing.
    bool closes_cycle = false;
  };
  // That of the embedding quad at `position` in `pass`; a quad the plan never met resolves to
  // nothing.
  QuadResolution ResolutionOf(const ResolvedPassData& pass, size_t position) const {
    const uint32_t first = pass.aggregation().first_resolution;
    return first == AggregationPassData::kNoResolutions ? QuadResolution()
                                                        : quad_resolutions_[first + position];
  }
  void ProcessResolvedFrame(ResolvedFrameData& resolved_frame);
  int ChildIdForSurface(Surface* surface);

  // The plan of what this aggregation draws and who pays (surface_aggregator_budget.cc): every
  // surface reachable from `root` through quads that may be drawn, resolved once, with the
  // quads between them; what each client asks for, its share of the capacity, and the cut.
  void PlanDraws(ResolvedFrameData& root);
  // Makes the plan anew: its surfaces, quads and budgets, and what each client asks.
  void MakePlan(ResolvedFrameData& root);
  // Whether the plan of the last aggregation holds for `root` still: nothing it was made from
  // changed since. Takes the copies asked of the plan's surfaces meanwhile.
  bool KeptPlanHolds(const ResolvedFrameData& root);
  // Readies the kept plan to spend another frame: what the last frame spent and decided goes.
  void RenewPlan();
  // Adds the surfaces reached from `root` to the plan, depth first.
  void DiscoverDraws(ResolvedFrameData& root);
  // The plan's node of a record, made when missing.
  uint32_t PlanNodeOf(ResolvedFrameData& resolved_frame);
  bool IsPlanned(const ResolvedFrameData& resolved_frame) const {
    return resolved_frame.plan_node(plans_made_).has_value();
  }
  // Lists a node's outgoing quads, once.
  void AddPlanEdges(uint32_t node);
  // Referenced surfaces that hold copy requests are drawn for them, as roots of the plan.
  void DiscoverCopiedReferences();
  // A budget for each client but the browser that owns a surface of the plan.
  void AssignBudgets();
  // Groups the plan's edges by the surface they draw.
  void ListInEdges();
  // What each client would be charged uncut, claimed from its budget.
  void ClaimDemands();
  // Divides the capacity among the claimed budgets, or takes the shares of the last division
  // when it was asked the same.
  void DivideAmongClaims();
  // Carries each client's credit into this frame: a client in debt is held.
  void AccrueCredits();
  // Leaves in `client_credits_` the clients of the budgets, or of those claimed, in client
  // order: each with the credit it had, or none.
  void CarryCredits(bool claimed_only);
  // Whether the surface has a drawing kept that a held frame can show again.
  bool KeepsDrawing(const ResolvedFrameData& frame) const;
  // The record of the surface `frame`'s took over from, when it has a drawing kept; marked
  // used.
  ResolvedFrameData* KeptPredecessor(const ResolvedFrameData& frame);
  // Spends each client's frames and the instances it pays for, and decides which surfaces are
  // held; what lies past the redraw limit is left out.
  void WalkDraws();
  void TraceRedrawLimit(uint32_t client) const;
  // Charges each client what this frame cost it, and decides whether its drawing must be kept.
  void SettleCredits();
  // Drops the kept drawings past the bounds, oldest first.
  void BoundKeptDrawings();
  void DropKeptDrawing(uint32_t node, bool shown);
  // The client paying for draws by a quad of `embedder`'s frame of a surface of `owner`.
  uint32_t PayerOf(uint32_t embedder, uint32_t owner) const {
    return embedder == browser_client_id_ ? owner : embedder;
  }
  struct ClientBudget;
  struct PlanNode;
  // The budget of the node's client, which is not the browser.
  ClientBudget& BudgetOf(const PlanNode& node);
  // The same, marked as claiming a share.
  ClientBudget& ClaimOf(const PlanNode& node);
  // Its surface's frame and what it draws are as when its drawing was kept, and the renderer
  // holds that drawing.
  bool ShowsKeptDrawingUnchanged(const PlanNode& planned) const;
  // The redraws spread over frames (surface_aggregator_spread.cc). A surface shown from its
  // kept drawing whose new frame costs more than its client's share is drawn pass by pass,
  // each pass into a texture the renderer keeps, and its root pass last: the other clients'
  // frames wait for one share or one pass of it, not for the whole.
  bool SpreadsRedraw(const PlanNode& planned, const ClientBudget& budget) const;
  // Drawing what is priced `cost` takes no more of the client's time than `allowance`.
  bool FitsAllowance(const PlanNode& planned, int64_t cost, int64_t allowance) const;
  // Draws ahead the passes not drawn yet that `allowance` pays for, at least one, and holds
  // the surface; with none left, or the rest fitting with the root pass, draws the root pass
  // over them. Returns what is drawn. A pass the client's next frame changes is drawn again.
  int64_t DrawAhead(PlanNode& planned, int64_t allowance);
  // With every other pass drawn ahead: draws the root pass over them where it fits, or a part
  // of its quads ahead, adding to `drawn`. Returns what the frame costs once the drawing is
  // complete, the root pass drawn or showing its quads drawn ahead; none while it is not.
  std::optional<int64_t> DrawRootAhead(PlanNode& planned, int64_t& drawn, bool taken,
                                       int64_t root_cost, int64_t allowance);
  // Draws ahead the next quads of `pass`, back to front, into the texture `id`: as many as
  // `allowance` pays for, at least one. Returns what they cost.
  int64_t DrawPartAhead(PlanNode& planned, ResolvedPassData& pass, AggregatedRenderPassId id,
                        int64_t allowance);
  // The root pass's quads drawn ahead stay in the frame, for the renderer to keep them.
  void KeepRootAhead(PlanNode& planned);
  // What the root pass costs where it shows its quads drawn ahead.
  int64_t ShowRootAheadCostOf(const ResolvedFrameData& frame) const;
  // While the client is held, the passes drawn ahead stay in the frame, so the renderer keeps
  // them.
  void KeepDrawnAhead(PlanNode& planned);
  // Past the bound on kept passes: what was to be drawn ahead is not, and the surface's next
  // drawing is made whole.
  void ForgoDrawingAhead(PlanNode& planned);
  // Marks `pass` drawn ahead, now or before, and counts its kept texture in `planned`.
  void MarkDrawnAhead(PlanNode& planned, ResolvedPassData& pass, DrawnAhead drawn_ahead);
  // A pass's area as its kept texture holds it.
  int64_t KeptAreaOf(const gfx::Rect& output_rect) const;
  // Drawn ahead, the output rect of the pass that applies the pass's filters ahead of the pass
  // drawing it; empty where that pass applies them itself.
  gfx::Rect FilteredAheadRectOf(const ResolvedPassData& pass) const;
  // What the renderer keeps of a pass drawn ahead: the pass, or its filtered pass of
  // `filtered_rect` where there is one.
  int64_t AheadAreaOf(const ResolvedPassData& pass, const gfx::Rect& filtered_rect) const;
  // The renderer holds what was drawn ahead of the pass.
  bool KeepsDrawnAhead(const ResolvedPassData& pass) const;
  // What drawing the pass costs in a spread drawing, filters applied ahead moved to the passes
  // they filter.
  int64_t AheadCostOf(const ResolvedFrameData& frame, const ResolvedPassData& pass) const;
  // What applying the pass's filters ahead costs, where they are.
  int64_t FiltersAheadCostOf(const ResolvedFrameData& frame, const ResolvedPassData& pass) const;
  // The node whose client pays for draws of `owner` by a quad of `embedder`'s frame.
  const PlanNode& PayerOf(const PlanNode& embedder, const PlanNode& owner) const {
    return embedder.client == browser_client_id_ ? owner : embedder;
  }
  // What one instance of the frame costs when `drawn` of it is drawn.
  int64_t InstanceCost(const ResolvedFrameData& frame, int64_t drawn) const;
  bool IsRootSurface(const Surface* surface) const;
  // The frame is held and the renderer holds its drawing: its passes need no content.
  bool ShowsKeptDrawingOnly(const ResolvedFrameData& frame) const {
    return frame.kept_drawing() == KeptDrawing::kHold && !kept_drawing_query_.is_null();
  }
  // Gives back the resources of the surfaces that held them after the last aggregation and
  // no longer do.
  void ProcessAddedAndRemovedSurfaces();
  void TakeLatencyInfo(AggregatedFrame& frame);
  void RecordStatHistograms();
  void ResetAfterAggregate();

  // The prewalk (surface_aggregator_prewalk.cc).
  gfx::Rect PrewalkSurface(ResolvedFrameData& resolved_frame, ResolvedPassData* embedder_pass,
                           const gfx::Rect& damage_from_parent, PrewalkResult& result);
  // `surface_damage_in_root`: the surface's own damage, in the space of its root pass.
  gfx::Rect PrewalkRenderPass(ResolvedFrameData& resolved_frame, ResolvedPassData& resolved_pass,
                              const gfx::Rect& surface_damage_in_root,
                              const gfx::Rect& damage_from_parent,
                              const gfx::Transform& transform_to_root_pass,
                              const ResolvedPassData* embedder_pass, PrewalkResult& result);
  gfx::Rect PrewalkSurfaceQuad(ResolvedFrameData& resolved_frame, ResolvedPassData& resolved_pass,
                               const SurfaceDrawQuad& quad, const QuadResolution& resolution,
                               const gfx::Rect& damage_under, PrewalkResult& result);
  void PrewalkReferencedSurfaces(const Surface& surface, PrewalkResult& result);
  gfx::Rect DamageRectForSurface(const ResolvedFrameData& resolved_frame,
                                 bool include_per_quad_damage) const;
  // The cost budget cut this frame or the one drawn before it, in this surface or the one it
  // took over from, or that one was held: the client's damage may not cover what the display
  // showed of it.
  bool CutMayHideDamage(const ResolvedFrameData& resolved_frame) const;
  // Records the surface as contained in this aggregation.
  void AddContainedSurface(Surface& surface);
  // Fills `contained_frame_sinks_` from `contained_surfaces_`; whether it holds a frame sink
  // that the last aggregation did not.
  [[nodiscard]] bool CollectContainedFrameSinks();
  void MarkAndPropagateCopyRequestPasses(ResolvedPassData& resolved_pass);
  static bool CanPotentiallyMergePass(const SurfaceDrawQuad& quad);
  // Logs the surface to the debug stream while its source there is active.
  void DebugLogSurface(const Surface& surface, bool will_draw);
  bool IsOnPath(const SurfaceId& surface_id) const;

  // The copy (surface_aggregator_copy.cc).
  void CopyPasses(ResolvedFrameData& resolved_frame);
  void CopyUndrawnSurfaces(PrewalkResult& result);
  void CopyQuadsToPass(const ResolvedFrameData& resolved_frame,
                       const ResolvedPassData& resolved_pass, AggregatedRenderPass* dest_pass,
                       float parent_device_scale_factor, const gfx::Transform& target_transform,
                       const std::optional<gfx::Rect>& clip_rect,
                       const std::optional<gfx::Rect>& dest_root_target_clip_rect,
                       const Surface* surface, const MaskFilterInfoExt& mask_filter_info);
  // Appends a copy of `quad` under `dest_state`, drawing `remapped_resources`, for what its run
  // leaves out: a pass, a texture shown as black, or a rarer kind. Returns the state the run's
  // next quads take. Inline in the copy's loop.
  [[gnu::always_inline]] inline SharedQuadState* CopyQuad(
      const DrawQuad& quad, const DrawQuad::Resources& remapped_resources,
      SharedQuadState* dest_state, const ResolvedFrameData& resolved_frame,
      const AggregationPassData& pass_data, const gfx::Transform& target_transform,
      const std::optional<gfx::Rect>& dest_root_target_clip_rect, AggregatedRenderPass* dest_pass);
  void HandleSurfaceQuad(const CompositorRenderPass& source_pass, const SurfaceDrawQuad* quad,
                         const QuadResolution& resolution, float parent_device_scale_factor,
                         const gfx::Transform& target_transform,
                         const std::optional<gfx::Rect>& clip_rect,
                         const std::optional<gfx::Rect>& dest_root_target_clip_rect,
                         AggregatedRenderPass* dest_pass, UndamagedContent undamaged,
                         const MaskFilterInfoExt& mask_filter_info);
  void EmitDefaultBackgroundColorQuad(const SurfaceDrawQuad* quad,
                                      const gfx::Transform& target_transform,
                                      const std::optional<gfx::Rect>& clip_rect,
                                      AggregatedRenderPass* dest_pass,
                                      const MaskFilterInfoExt& mask_filter_info);
  void EmitGutterQuadsIfNecessary(const gfx::Rect& primary_rect, const gfx::Rect& fallback_rect,
                                  const SharedQuadState* primary_shared_quad_state,
                                  const gfx::Transform& target_transform,
                                  const std::optional<gfx::Rect>& clip_rect,
                                  SkColor background_color, AggregatedRenderPass* dest_pass,
                                  const MaskFilterInfoExt& mask_filter_info);
  // Clips the content to `source_pass`, the embedding pass, and to `embedder_clip_rect`.
  void EmitSurfaceContent(ResolvedFrameData& resolved_frame,
                          const CompositorRenderPass& source_pass, float parent_device_scale_factor,
                          const SurfaceDrawQuad* quad, const gfx::Transform& target_transform,
                          const std::optional<gfx::Rect>& embedder_clip_rect,
                          const std::optional<gfx::Rect>& dest_root_target_clip_rect,
                          AggregatedRenderPass* dest_pass, UndamagedContent undamaged,
                          const MaskFilterInfoExt& mask_filter_info);
  // Draws an embedded root pass that is not merged through a render-pass quad.
  void EmitRootPassQuad(ResolvedPassData& root_resolved_pass, const SurfaceDrawQuad* quad,
                        const gfx::Transform& scaled_quad_to_target, float x_scale,
                        float y_scale, const gfx::Transform& target_transform,
                        const std::optional<gfx::Rect>& clip_rect,
                        AggregatedRenderPass* dest_pass,
                        const MaskFilterInfoExt& mask_filter_info, bool root_was_copied);
  // Appends one copied pass of an embedded surface's frame.
  void CopyPass(ResolvedPassData& resolved_pass, const ResolvedFrameData& resolved_frame,
                Surface::CopyRequestsMap& copy_requests, const gfx::Transform& to_root_target,
                const std::optional<gfx::Rect>& dest_root_target_clip_rect);
  // Draws the pass holding `drawn`'s filters applied ahead in place of `quad`, which draws
  // `drawn`, under a state of its own; returns a state for the quads after it, as `dest_state`.
  SharedQuadState* DrawFilteredAhead(const CompositorRenderPassDrawQuad& quad,
                                     const ResolvedPassData& drawn,
                                     const DrawQuad::Resources& remapped_resources,
                                     const SharedQuadState& dest_state,
                                     AggregatedRenderPass* dest_pass);
  // After the copy of a pass drawn ahead, the pass that applies its filters ahead.
  // A pass's output rect as the renderer's target holds it.
  gfx::Rect KeptOutputRectOf(const CompositorRenderPass& source) const;
  // The pass the root pass's quads are drawn ahead into: those drawn now, or empty where the
  // renderer holds them.
  void AppendRootDrawnAhead(const ResolvedPassData& root, const ResolvedFrameData& resolved_frame,
                            const gfx::Transform& transform_to_root_target,
                            std::optional<uint32_t> client_id,
                            const std::optional<gfx::Rect>& dest_root_target_clip_rect);
  // The root pass shows its quads drawn ahead.
  void AppendRootAheadQuad(AggregatedRenderPassId ahead_id, AggregatedRenderPass* root);
  void AppendFilteredAheadPass(const ResolvedPassData& resolved_pass,
                               const gfx::Transform& transform_to_root_target,
                               std::optional<uint32_t> client_id);
  // A pass with room for the shared quad states and quads of `resolved_pass` and of the
  // surfaces' root passes that may be merged into it (which draw nothing there when nothing
  // is damaged and the pass leaves out undamaged content), so that its lists do not grow.
  std::unique_ptr<AggregatedRenderPass> MakePassFor(const ResolvedPassData& resolved_pass);
  // A pass with room for the part of a pass drawn ahead now.
  static std::unique_ptr<AggregatedRenderPass> MakePartPass(const AggregationPassData& data);
  void AddMergeableListSizes(const ResolvedPassData& resolved_pass, size_t& shared_quad_states,
                             size_t& quads);
  // The copied passes drawn from `resolved_pass`, itself included, get full damage.
  void FullyDamageCopiedPasses(const ResolvedPassData& resolved_pass);
  // Narrows a copied pass's damage to the frame's damage unless the pass must be redrawn whole.
  void ClipPassDamageToRootDamage(const ResolvedPassData& resolved_pass,
                                  AggregatedRenderPass& pass) const;
  // Whether quads copied into a pass with these flags are left out where they lie outside the
  // root damage.
  bool IgnoresUndamaged(const AggregationPassData& pass_data) const;
  // What copying `resolved_pass` into a pass placed by `dest_to_root_target`, under
  // `target_transform`, does with undamaged content.
  UndamagedContent UndamagedContentOf(const ResolvedPassData& resolved_pass,
                                      const gfx::Transform& dest_to_root_target,
                                      const gfx::Transform& target_transform) const;
  // The root damage in the space of what `to_root_target` draws; nullopt when that transform
  // has no inverse. `translates` says it is known to be the identity or a translation.
  std::optional<gfx::Rect> RootDamageInSpaceOf(const gfx::Transform& to_root_target,
                                               bool translates = false) const;
  void AddSurfaceDamageToDamageList(const gfx::Rect& default_damage_rect,
                                    const gfx::Transform& parent_target_transform,
                                    const std::optional<gfx::Rect>& dest_root_target_clip_rect,
                                    const gfx::Transform& dest_transform_to_root_target,
                                    const ResolvedFrameData* resolved_frame);
  void AddRenderPassFilterDamageToDamageList(
      const ResolvedFrameData& resolved_frame, const CompositorRenderPassDrawQuad* quad,
      const gfx::Transform& parent_target_transform,
      const std::optional<gfx::Rect>& dest_root_target_clip_rect,
      const gfx::Transform& dest_transform_to_root_target);
  // Extra root passes (surface_aggregator_extra_passes.cc).
  void AddRenderPassHelper(AggregatedRenderPassId render_pass_id, const gfx::Rect& output_rect,
                           const gfx::Rect& damage_rect,
                           gfx::ContentColorUsage content_color_usage,
                           bool has_transparent_background, bool is_color_conversion_pass,
                           const gfx::Transform& quad_state_to_target_transform,
                           bool quad_state_contents_opaque, SkBlendMode quad_state_blend_mode,
                           AggregatedRenderPassId quad_pass_id);
  void AddColorConversionPass();
  void AddRootReadbackPass();
  // Draws the root pass, which kept its own orientation, rotated by the display transform.
  void AddDisplayTransformPass();
  // De-jelly (surface_aggregator_de_jelly.cc).
  void HandleDeJelly();
  void SetLastFrameHadJelly(bool had_jelly);
  // Each takes the run of quads sharing the current quad's state and leaves `quad` after it.
  void CreateDeJellyNormalQuads(QuadList::Iterator* quad, const QuadList::Iterator& end,
                                AggregatedRenderPass* root_pass, float skew);
  void CreateDeJellyRenderPassQuads(QuadList::Iterator* quad, const QuadList::Iterator& end,
                                    const gfx::Rect& jelly_clip,
                                    AggregatedRenderPass* render_pass);
  void AppendDeJellyRenderPass(float skew, const gfx::Rect& jelly_clip, float opacity,
                               SkBlendMode blend_mode, AggregatedRenderPass* root_pass,
                               std::unique_ptr<AggregatedRenderPass> render_pass);
  // Keeps the newest ink metadata of the frame, in root target space.
  void TransformAndStoreDelegatedInkMetadata(const gfx::Transform& transform,
                                             std::unique_ptr<gfx::DelegatedInkMetadata> metadata);
  // numerator / denominator, or 1 where that is not a usable scale.
  static float ContentScale(float numerator, float denominator);
  const DrawQuad* FindQuadWithOverlayDamage(const CompositorRenderPass& source_pass,
                                            const Surface* surface, size_t* overlay_damage_index);

  SurfaceManager* const manager_;
  DisplayResourceProvider* const provider_;
  const bool aggregate_only_damaged_;
  const bool needs_surface_damage_rect_list_;
  const bool de_jelly_enabled_;
  const bool clip_prewalk_damage_;
  const ExtraPassForReadbackOption extra_pass_for_readback_option_;
  bool output_is_secure_ = false;
  bool take_copy_requests_ = true;
  gfx::DisplayColorSpaces display_color_spaces_;
  // The last aggregation before the display's colour spaces changed: a drawing kept then is
  // in the spaces before.
  uint64_t color_spaces_changed_at_ = 0;
  int max_render_target_size_ = 0;
  std::optional<int64_t> capacity_override_;
  base::TimeDelta frame_interval_ = BeginFrameArgs::DefaultInterval();
  // Every resolved frame prices itself with these.
  client_frame_cost::Weights cost_weights_ = client_frame_cost::kUnmeasuredOutputWeights;
  // The capacity of the aggregation under way, or the last one, and the browser's client.
  int64_t cost_capacity_ = 0;
  int64_t redraw_limit_ = 0;
  uint32_t browser_client_id_ = 0;
  uint64_t aggregations_planned_ = 0;
  // Stamps the records of the plan's surfaces with their nodes; moves when a plan is made anew.
  uint64_t plans_made_ = 0;
  // Moves when a record is processed again or dropped: pointers into records hold while it
  // stays.
  uint64_t records_changed_ = 0;
  // What the plan kept from the last aggregation was made from: it is spent again while none of
  // it moves. No plan is kept that saw a copy request, which a copy takes.
  struct PlanBasis {
    bool kept = false;
    uint64_t surfaces_changed = 0;
    uint64_t records_changed = 0;
    uint64_t time_reports = 0;
  };
  PlanBasis plan_basis_;
  bool plan_saw_copy_requests_ = false;
  int64_t display_area_ = 0;
  // What each client asks for, is given and has spent in the aggregation under way; kept to
  // reuse its storage.
  struct ClientBudget {
    MaxMinClaim claim;
    int64_t spent = 0;
    // What receiving its frames cost, within `spent`.
    int64_t arrival = 0;
    // In debt: its surfaces with a drawing kept are held, the others drawn, within `spent`,
    // for `redrawn`.
    bool held = false;
    int64_t redrawn = 0;
    // How its surfaces not held are drawn.
    KeptDrawing kept_drawing = KeptDrawing::kNone;
    // Asks for a share: only those are divided among and carry credit into the frame.
    bool claimed = false;
  };
  base::flat_map<uint32_t, ClientBudget> client_budgets_;
  std::vector<uint32_t> held_clients_scratch_;
  ClientTimeScales time_scales_;
  // Each client's shares less what its drawings cost, carried from one aggregation to the next
  // for the clients the last one planned.
  base::flat_map<uint32_t, int64_t> client_credits_;
  base::flat_map<uint32_t, int64_t>::container_type credits_scratch_;
  base::RepeatingCallback<bool(AggregatedRenderPassId)> kept_drawing_query_;
  base::flat_set<SurfaceId> held_surfaces_;
  bool holds_undrawn_frames_ = false;
  std::vector<MaxMinClaim*> claim_scratch_;
  // The claims and capacity of the last division, with the shares it gave, in client order.
  std::vector<MaxMinClaim> last_division_;
  int64_t last_division_capacity_ = -1;
  std::vector<uint32_t> budget_clients_scratch_;
  // The plan: a node per surface, an edge per quad that may draw one.
  struct PlanNode {
    ResolvedFrameData* frame = nullptr;
    uint32_t client = 0;
    // Its client's in `client_budgets_`; none for the browser's.
    uint32_t budget = 0;
    // What receiving its surface's frame cost, and what drawing it whole once would.
    int64_t arrival = 0;
    int64_t uncut_each = 0;
    uint32_t first_edge = 0;
    uint32_t edge_count = 0;
    // Where its incoming edges start in `plan_in_edges_`.
    uint32_t first_in_edge = 0;
    uint32_t in_edge_count = 0;
    // 0: its edges are not listed yet; 1: on the walk's path; 2: walked.
    uint8_t state = 0;
    // Where a walk started: drawn once whatever draws it.
    bool plan_root = false;
    // How often it is drawn uncut; saturates.
    int64_t uncut_instances = 0;
    // The rest is what one aggregation finds and decides, cleared for each (RenewPlan).
    // The prewalk met it: its surface is contained in the frame.
    bool prewalked = false;
    // Shown as it was last drawn, or as `shown_instead`, the surface it took over from, was.
    bool held = false;
    ResolvedFrameData* shown_instead = nullptr;
    // Drawn while its client is held, for want of a kept drawing, or drawn ahead: what that
    // cost.
    int64_t redrawn = 0;
    // Its redraw is spread: passes drawn ahead now, or its root pass over them.
    bool spread = false;
    // What it draws now goes on with a drawing spread over the frames before.
    bool continues_drawing = false;
    // What the passes drawn ahead of its root pass keep.
    int64_t ahead_area = 0;
    // How often it is drawn as the plan cuts it; saturates.
    int64_t instances = 0;
  };
  struct PlanEdge {
    // The quad's in `quad_resolutions_`.
    uint32_t resolution = 0;
    const ResolvedPassData* pass = nullptr;
    // Among the pass's embedding quads.
    uint32_t position = 0;
    uint32_t from = 0;
    uint32_t to = 0;
    // Back to a surface on the walk's path: the quad draws nothing.
    bool closes_cycle = false;
  };
  std::vector<PlanNode> plan_nodes_;
  // Scratch of BoundKeptDrawings.
  struct KeptCandidate {
    // 0: drawn and paid for; 1: held; 2: drawn while held.
    int rank = 0;
    uint64_t drawn_at = 0;
    int64_t area = 0;
    uint32_t node = 0;
  };
  std::vector<KeptCandidate> kept_candidates_;
  base::flat_map<uint32_t, int64_t> kept_area_of_client_;
  std::vector<PlanEdge> plan_edges_;
  // The passes the plan listed, with where their quads' resolutions start: the marks go when an
  // aggregation ends.
  std::vector<std::pair<ResolvedPassData*, uint32_t>> plan_listed_passes_;
  std::vector<uint32_t> plan_in_edges_;
  // Nodes in the order the walk finished them: every edge but those closing cycles goes from
  // a later node to an earlier one.
  std::vector<uint32_t> plan_finished_;
  std::vector<std::pair<uint32_t, uint32_t>> plan_walk_;
  // The ids of the plan's surfaces, in id order, so that references to them need no hashing.
  std::vector<const SurfaceId*> planned_ids_;
  // Bytes, not bits: each is read and written by itself.
  std::vector<uint8_t> pass_may_draw_scratch_;
  std::vector<SurfaceId> reference_work_list_;
  absl::flat_hash_set<SurfaceId, SurfaceIdHash> references_seen_;
  // The surfaces whose resources the display holds after an aggregation, in id order: those
  // drawn and those the plan resolved, which a later frame may draw without resolving again.
  std::vector<SurfaceId> resource_holders_;
  std::vector<SurfaceId> previous_resource_holders_;
  AggregatedRenderPassId color_conversion_render_pass_id_;
  AggregatedRenderPassId readback_render_pass_id_;
  AggregatedRenderPassId display_transform_render_pass_id_;
  base::flat_map<SurfaceId, int> surface_id_to_resource_child_id_;
  // The surfaces on the path from the root to the one being walked or copied, root first: a
  // surface already on it is a cycle. A few entries, searched in order.
  std::vector<SurfaceId> referenced_surfaces_;
  SurfaceId root_surface_id_;
  gfx::Transform root_surface_transform_;
  std::optional<AggregateStatistics> stats_;
  SurfaceIndexMap previous_contained_surfaces_;
  SurfaceIndexMap contained_surfaces_;
  // The surfaces behind `contained_surfaces_`, in the same (id) order, so that taking their
  // latency info needs no lookup by id.
  std::vector<Surface*> contained_surface_list_;
  FrameSinkIdMap previous_contained_frame_sinks_;
  FrameSinkIdMap contained_frame_sinks_;
  AggregatedRenderPassList* dest_pass_list_ = nullptr;
  base::TimeTicks expected_display_time_;
  int64_t display_trace_id_ = -1;
  // One per embedding quad of each pass the plan listed, at the pass's `first_resolution`: the
  // prewalk and the copy find a quad's by its position, with no lookup.
  std::vector<QuadResolution> quad_resolutions_;
  gfx::Rect root_damage_rect_;
  std::vector<gfx::Rect>* surface_damage_rect_list_ = nullptr;
  gfx::ContentColorUsage root_content_color_usage_ = gfx::ContentColorUsage::kSRGB;
  bool has_copy_requests_ = false;
  bool has_pixel_moving_backdrop_filter_ = false;
  // The ranges the frames of the last aggregation referenced, by the frame sinks they name.
  absl::flat_hash_map<FrameSinkId, std::vector<SurfaceRange>, MixedFrameSinkIdHash>
      referenced_ranges_by_frame_sink_;
  std::unique_ptr<FrameAnnotator> frame_annotator_;
  base::flat_set<SurfaceId> new_frame_surfaces_;
  bool last_frame_had_jelly_ = false;
  bool last_frame_had_color_conversion_pass_ = false;
  bool last_frame_had_readback_pass_ = false;
  std::unique_ptr<gfx::DelegatedInkMetadata> delegated_ink_metadata_;
  bool last_frame_had_delegated_ink_ = false;
  bool added_zero_damage_rect_ = false;
  std::map<const Surface*, ResolvedFrameData> resolved_frames_;
  AggregatedRenderPassId::Generator render_pass_id_generator_;
  // Scratch of CopyUndrawnSurfaces, kept to reuse its storage.
  std::vector<SurfaceId> undrawn_work_list_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_H_
