#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_RESOLVED_FRAME_DATA_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_RESOLVED_FRAME_DATA_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "loom/service/display/aggregation/client_frame_cost.h"
#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/aggregation/frame_color_spaces.h"
#include "loom/service/display/aggregation/frame_converted_resources.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace loom {

class CompositorRenderPass;
class CompositorRenderPassDrawQuad;
class ResolvedPassData;
class Surface;

// A quad's resource list translated into the display resource provider's ids.
struct ResolvedQuadData {
  DrawQuad::Resources remapped_resources;
  // At the first quad of a run that shares one state and holds no surface's content: one past
  // the run's last quad, 0 at every other quad. An aggregation that finds nothing of the run
  // damaged skips to there.
  uint32_t state_run_end = 0;

  friend bool operator==(const ResolvedQuadData&, const ResolvedQuadData&) = default;
};

// What one active frame fixes for one of its render passes.
struct FixedPassData {
  FixedPassData();
  FixedPassData(FixedPassData&& other);
  FixedPassData& operator=(FixedPassData&& other);
  FixedPassData(const FixedPassData&) = delete;
  FixedPassData& operator=(const FixedPassData&) = delete;
  ~FixedPassData();

  // Owned by the surface's frame.
  const CompositorRenderPass* render_pass = nullptr;
  // The render-pass and surface quads of the pass, in quad-list order. The prewalk marks
  // render-pass quads that lie over damage, hence not const.
  std::vector<DrawQuad*> embedding_quads;
  AggregatedRenderPassId remapped_id;
  // For a pass with filters and no backdrop filters: the id of the pass that applies its
  // filters ahead of the pass drawing it, where the pass is drawn ahead.
  AggregatedRenderPassId filtered_id;
  // The render-pass quads of passes reached from the root that draw this pass: how many, and
  // the first.
  uint32_t draws = 0;
  const CompositorRenderPassDrawQuad* drawn_by = nullptr;
  bool is_root = false;
  // Drawn from the root pass through render-pass quads, or the root pass itself.
  bool reached_from_root = false;
  // It or a pass it draws shows a surface, which may change while the frame does not.
  bool shows_surfaces = false;
  // One per quad, in quad-list order.
  std::vector<ResolvedQuadData> quad_data;
};

// Whether a pass of a surface whose redraw is spread over several frames is drawn ahead of its
// root pass, into a texture the renderer keeps until the root pass draws it.
enum class DrawnAhead : uint8_t {
  kNo,
  // Drawn in this frame, which still shows the surface's kept drawing.
  kNow,
  // Drawn in an earlier frame; the renderer holds it, so the pass goes in empty.
  kBefore,
};

// What one aggregation computes for a render pass; cleared when the aggregation ends.
struct AggregationPassData {
  AggregationPassData();
  AggregationPassData(AggregationPassData&& other);
  AggregationPassData& operator=(AggregationPassData&& other);
  ~AggregationPassData();

  // Empties the set, keeping its storage, and clears every flag.
  void Reset();

  // The passes drawn from this pass in this aggregation, by address.
  base::flat_set<ResolvedPassData*> embedded_passes;
  bool in_copy_request_pass = false;
  bool in_pixel_moving_filter_pass = false;
  bool in_cached_render_pass = false;
  bool has_damage_from_contributing_content = false;
  bool will_draw = false;
  // Nothing reaches the pass from its frame's root pass, but a copy of it or of a pass that
  // draws it is requested.
  bool drawn_for_copy = false;
  // The pass is in the frame being built; a surface embedded again draws it from there
  // instead of adding it a second time under the same id.
  bool copied = false;
  DrawnAhead drawn_ahead = DrawnAhead::kNo;
  // Drawn ahead, the output rect of the pass that applies its filters, which the quad drawing
  // it then draws in their place; empty where that quad applies them.
  gfx::Rect filtered_ahead_rect;
  // Drawn ahead now in part: only the quads [ahead_first_quad, ahead_end_quad) of its list, over
  // what earlier frames drew of it where `continues_ahead`. Both 0 where it is drawn whole.
  uint32_t ahead_first_quad = 0;
  uint32_t ahead_end_quad = 0;
  bool continues_ahead = false;
  // Of a root pass: its quads are drawn ahead into a texture of their own (now or before),
  // which the root pass shows in their place once all are drawn (`shows_root_ahead`).
  DrawnAhead root_drawn_ahead = DrawnAhead::kNo;
  bool shows_root_ahead = false;
  // Forgets what is drawn ahead, for the pass to be drawn with its frame or not at all.
  void ResetAhead();
  // Where the aggregator's resolutions of the pass's embedding quads start, one per quad;
  // kNoResolutions where the plan did not list the pass.
  static constexpr uint32_t kNoResolutions = std::numeric_limits<uint32_t>::max();
  uint32_t first_resolution = kNoResolutions;
};

// How the display shows a surface whose client is beyond its share of the display's time.
enum class KeptDrawing : uint8_t {
  // Drawn as its client sent it, merged into the embedding pass where it may be.
  kNone,
  // Drawn whole into a pass the renderer keeps, to be shown while the client pays for it.
  kRedraw,
  // The kept pass, shown as it was last drawn whole and not drawn again.
  kHold,
};

// How much of a pass the client's cost budget lets the display draw.
struct BudgetCut {
  // The pass is drawn at all.
  bool within_budget = false;
  // Its first quads are drawn, and the render-pass and surface quads among them.
  uint32_t kept_quads = 0;
  uint32_t kept_embedding_quads = 0;
};

class ResolvedPassData {
 public:
  explicit ResolvedPassData(FixedPassData fixed_data);
  ResolvedPassData(ResolvedPassData&& other);
  ResolvedPassData& operator=(ResolvedPassData&& other);
  ResolvedPassData(const ResolvedPassData&) = delete;
  ResolvedPassData& operator=(const ResolvedPassData&) = delete;
  ~ResolvedPassData();

  const CompositorRenderPass& render_pass() const { return *fixed_.render_pass; }
  AggregatedRenderPassId remapped_id() const { return fixed_.remapped_id; }
  bool is_root() const { return fixed_.is_root; }
  bool reached_from_root() const { return fixed_.reached_from_root; }
  bool shows_surfaces() const { return fixed_.shows_surfaces; }
  AggregatedRenderPassId filtered_id() const { return fixed_.filtered_id; }
  // The one render-pass quad of a pass reached from the root that draws this pass; null where
  // none or several do.
  const CompositorRenderPassDrawQuad* drawn_by() const {
    return fixed_.draws == 1 ? fixed_.drawn_by : nullptr;
  }
  // Whether the pass goes into the aggregated frame: a pass nothing draws costs nothing.
  bool IsDrawn() const { return fixed_.reached_from_root || aggregation_.drawn_for_copy; }
  const std::vector<DrawQuad*>& embedding_quads() const { return fixed_.embedding_quads; }
  const std::vector<ResolvedQuadData>& quad_data() const { return fixed_.quad_data; }

  AggregationPassData& aggregation() { return aggregation_; }
  const AggregationPassData& aggregation() const { return aggregation_; }
  BudgetCut& budget_cut() { return budget_cut_; }
  const BudgetCut& budget_cut() const { return budget_cut_; }

 private:
  friend class ResolvedFrameData;

  FixedPassData fixed_;
  AggregationPassData aggregation_;
  BudgetCut budget_cut_;
};

// One drawn surface's active frame, resolved once for aggregation: its passes under stable
// aggregated ids, its quads' resources under the display's ids, and its damage. Rebuilt only
// when the surface's active frame changes. Compositor thread only.
class ResolvedFrameData {
 public:
  using ChildToParentMap = absl::flat_hash_map<ResourceId, ResourceId, ResourceIdHasher>;

  // `cost_weights` price the frame for the budget; they outlive the record.
  ResolvedFrameData(
      const SurfaceId& surface_id, Surface* surface,
      const client_frame_cost::Weights& cost_weights = client_frame_cost::kUnmeasuredOutputWeights);
  ResolvedFrameData(const ResolvedFrameData&) = delete;
  ResolvedFrameData& operator=(const ResolvedFrameData&) = delete;
  ~ResolvedFrameData();

  // Rebuilds the record from the surface's active or interpolated frame, and cuts it to
  // `cost_budget` as ApplyCostBudget does. Returns the child ids of the resources the frame's
  // quads use; none when the frame is invalid. The set is
  // kept by the record and holds until the next update. `map_version` is the provider's
  // version of `child_to_parent_map`: while it stays the same, ids mapped for an earlier
  // frame need no lookup; without it, every id is looked up.
  const base::flat_set<ResourceId>& UpdateForActiveFrame(
      const ChildToParentMap& child_to_parent_map,
      AggregatedRenderPassId::Generator& render_pass_id_generator, int64_t cost_budget,
      std::optional<uint64_t> map_version = std::nullopt);
  void SetInvalid();
  // Cuts what costs more than `cost_budget`: in drawing order from the root pass, then the
  // passes nothing draws, what comes after the first part beyond the budget is left out. The
  // same frame cut to another budget marks the cut changed until the aggregation ends.
  // Requires a valid record.
  void ApplyCostBudget(int64_t cost_budget);
  // A budget that never cuts, and costs nothing: what is drawn is not walked.
  static constexpr int64_t kNoBudget = std::numeric_limits<int64_t>::max();

  // True when the record was not used yet in this aggregation; marks it used.
  bool MarkAsUsed();
  // Clears the aggregation data of every pass; returns whether the record was used and
  // clears the mark.
  bool CheckIfUsedAndReset();

  // These require a valid record.
  bool WillDraw() const;
  ResolvedPassData& GetRootRenderPassData();
  const ResolvedPassData& GetRootRenderPassData() const;
  // Only for the ids of a valid frame's render-pass quads.
  ResolvedPassData& GetRenderPassDataById(CompositorRenderPassId render_pass_id);
  const ResolvedPassData& GetRenderPassDataById(CompositorRenderPassId render_pass_id) const;
  // With per-quad damage: the root pass's damage united with what its quads carry.
  const gfx::Rect& GetDamageRect(bool include_per_quad_damage) const;
  const gfx::Rect& GetOutputRect() const;
  // What drawing the pass's own quads costs, the passes it draws not included.
  int64_t OwnCostOf(const ResolvedPassData& resolved_pass) const;
  // What applying the pass's filters where it is drawn costs.
  int64_t FiltersCostOf(const ResolvedPassData& resolved_pass) const;
  // What a pass of `output_rect` costs besides its quads.
  int64_t PassCostOf(const gfx::Rect& output_rect) const;

  int64_t cost_budget() const { return cost_budget_; }
  // What drawing the root pass alone costs, priced once a frame.
  int64_t root_pass_cost() const { return root_pass_cost_; }
  bool over_budget() const { return over_budget_; }
  // What drawing the kept part once costs; nothing under kNoBudget.
  int64_t drawn_cost() const { return drawn_cost_; }
  // What drawing the whole frame once costs, or, where it was never priced whole, more than
  // the largest budget it did not fit: what its client would be charged uncut, as far as any
  // budget asked. Nothing under kNoBudget alone.
  int64_t demand() const { return whole_cost_ ? *whole_cost_ : least_demand_; }
  // This aggregation cut the frame drawn before to another part of it.
  bool cut_changed() const { return cut_changed_; }
  // This frame or the one before was cut: the client's damage may miss what the cut hides or
  // shows.
  bool cut_may_hide_damage() const { return over_budget_ || previous_over_budget_; }
  // Set once an aggregation, for the surfaces it plans to draw.
  // `aggregation` counts aggregations: a drawing kept is as old as the one that drew it.
  void SetKeptDrawing(KeptDrawing kept_drawing, uint64_t aggregation) {
    previous_kept_drawing_ = kept_drawing_;
    kept_drawing_ = kept_drawing;
    if (kept_drawing != KeptDrawing::kHold) kept_drawing_outdated_ = false;
    if (kept_drawing == KeptDrawing::kRedraw) {
      kept_drawn_at_ = aggregation;
      kept_frame_index_ = frame_index_;
    }
  }
  // The drawing kept is of the frame the surface has now.
  bool keeps_drawing_of_frame() const {
    return has_kept_drawing() && kept_frame_index_ == frame_index_ && !kept_drawing_outdated_;
  }
  // Held while a surface its drawing shows had a frame the drawing lacks: the drawing must be
  // made again, though the frame itself does not change.
  void MarkKeptDrawingOutdated() { kept_drawing_outdated_ = true; }
  bool kept_drawing_outdated() const { return kept_drawing_outdated_; }
  // Past the bound on kept drawings: drawn, it is not kept; held, it is not shown.
  void DropKeptDrawing() { kept_drawing_ = KeptDrawing::kNone; }
  uint64_t kept_drawn_at() const { return kept_drawn_at_; }
  // The passes drawn ahead of the root pass whose kept drawing is still what the frame draws,
  // in id order; kept across the surface's frames, since a pass keeps its id from frame to
  // frame.
  std::vector<AggregatedRenderPassId>& drawn_ahead_ids() { return drawn_ahead_ids_; }
  const std::vector<AggregatedRenderPassId>& drawn_ahead_ids() const { return drawn_ahead_ids_; }
  // How often the client's new frames changed passes drawn ahead, or the renderer let them go,
  // before the root pass was drawn over them; at most kMostDrawnAheadLosses.
  int drawn_ahead_losses() const { return drawn_ahead_losses_; }
  static constexpr int kMostDrawnAheadLosses = 16;
  // Passes drawn ahead were lost before the root pass was drawn over them.
  void NoteDrawnAheadLoss() {
    drawn_ahead_losses_ = std::min(drawn_ahead_losses_ + 1, kMostDrawnAheadLosses);
  }
  // Some passes are drawn ahead and the root pass is still to be drawn over them: the
  // surface's active frame is held until it is.
  void ContinueDrawingAhead() { drawing_ahead_ = true; }
  bool drawing_ahead() const { return drawing_ahead_; }
  // The root pass was drawn over the passes drawn ahead, which stay kept.
  void CompleteDrawingAhead() {
    drawn_ahead_losses_ = 0;
    drawing_ahead_ = false;
    part_drawn_ahead_ = PartDrawnAhead();
  }
  // Drawn as the client sent it, nothing is kept ahead.
  void EndDrawingAhead() {
    drawn_ahead_ids_.clear();
    filters_drawn_ahead_.clear();
    drawn_ahead_losses_ = 0;
    drawing_ahead_ = false;
    part_drawn_ahead_ = PartDrawnAhead();
  }
  // No room to keep passes drawn ahead: the next drawing is made in one step.
  void ForgoDrawingAhead() {
    drawn_ahead_ids_.clear();
    filters_drawn_ahead_.clear();
    drawn_ahead_losses_ = kMostDrawnAheadLosses;
    drawing_ahead_ = false;
    part_drawn_ahead_ = PartDrawnAhead();
  }
  // The one pass whose quads are drawn ahead a few at a time, as it alone costs more than a
  // share: its last `drawn` quads of the first `end` are in the texture `id`.
  struct PartDrawnAhead {
    AggregatedRenderPassId id;
    uint32_t end = 0;
    uint32_t drawn = 0;
  };
  PartDrawnAhead& part_drawn_ahead() { return part_drawn_ahead_; }
  // The id of the pass the root pass's quads are drawn ahead into, made on first use; null
  // before.
  AggregatedRenderPassId root_ahead_id() const;
  AggregatedRenderPassId MakeRootAheadId(AggregatedRenderPassId::Generator& generator);
  // What drawing `quad` of `pass` costs, read with `quad_costs` of that pass; sets `drawn` to
  // the pass a render-pass quad draws, whose own cost is not included.
  int64_t QuadCostOf(const ResolvedPassData& pass, const DrawQuad& quad,
                     client_frame_cost::PassQuadCosts& quad_costs,
                     const ResolvedPassData** drawn) const;
  // Holds the surface's active frame while a drawing of it is spread, and lets it go once the
  // drawing is done. Called once an aggregation is over: letting go activates a newer frame.
  void UpdateActiveFrameHold();
  // The record's node in the plan of aggregation `aggregation`, if that plan has one.
  std::optional<uint32_t> plan_node(uint64_t aggregation) const {
    return planned_in_ == aggregation ? std::optional<uint32_t>(plan_node_) : std::nullopt;
  }
  void set_plan_node(uint64_t aggregation, uint32_t node) {
    planned_in_ = aggregation;
    plan_node_ = node;
  }
  KeptDrawing kept_drawing() const { return kept_drawing_; }
  // The last aggregation that planned the surface had the renderer keep a drawing of it.
  bool has_kept_drawing() const { return kept_drawing_ != KeptDrawing::kNone; }
  // The last aggregation that planned the surface held it: what the display shows of it is
  // older than the client's damage tells.
  bool was_held() const { return previous_kept_drawing_ == KeptDrawing::kHold; }

  const SurfaceId& surface_id() const { return surface_id_; }
  Surface* surface() const { return surface_; }
  bool is_valid() const { return valid_; }
  // Some pass is not reached from the root pass.
  bool has_unreached_passes() const { return has_unreached_passes_; }
  uint64_t frame_index() const { return frame_index_; }
  std::vector<ResolvedPassData>& resolved_passes() { return resolved_passes_; }
  const std::vector<ResolvedPassData>& resolved_passes() const { return resolved_passes_; }

 private:
  class ResourceMapping;
  // A child id and the display id it maps to, with the last frame that used it.
  struct ResourceSlot {
    bool filled = false;
    uint64_t frame = 0;
    ResourceId child_id;
    ResourceId parent_id;
  };
  using ResourceSlots = std::array<ResourceSlot, 64>;
  // What a pass applying another's filters ahead draws besides that pass's pixels.
  struct FiltersDrawnAhead {
    FiltersDrawnAhead();
    FiltersDrawnAhead(AggregatedRenderPassId id, const cc::FilterOperations& filters,
                      const CompositorRenderPassDrawQuad& drawn_by);
    FiltersDrawnAhead(FiltersDrawnAhead&&);
    FiltersDrawnAhead& operator=(FiltersDrawnAhead&&);
    ~FiltersDrawnAhead();
    // Of the pass filtered.
    AggregatedRenderPassId id;
    cc::FilterOperations filters;
    gfx::Rect rect;
    gfx::RectF tex_coord_rect;
    gfx::Vector2dF filters_scale;
    gfx::PointF filters_origin;
  };
  // Whether the pass is filtered as it was when its filters were applied ahead, if they were.
  bool FiltersAheadStay(const ResolvedPassData& pass) const;
  // Notes how the pass, drawn ahead now with its filters applied ahead, is filtered.
  void NoteFiltersDrawnAhead(const ResolvedPassData& pass);

  // Fills `pass_data` for one pass; false when the pass makes the frame invalid. Adds what
  // the pass and its quads cost to `whole_cost` unless null, or sets it to
  // kLargestPricedCost once the frame is over its budget.
  [[nodiscard]] bool ResolvePass(const CompositorRenderPass& render_pass,
                                 ResourceMapping& resource_mapping, FixedPassData& pass_data,
                                 int64_t* whole_cost);
  // A pass record for the next pass of the frame being resolved, emptied, in the storage of
  // one of the last frame's where there is one left.
  ResolvedPassData& AppendEmptyPass();
  void PruneAggregatedPassIds();
  // Of the passes drawn ahead, keeps those the frame of `new_frame_index` leaves as they were,
  // where this record's frame is the one before it.
  void ForgetChangedPassesDrawnAhead(uint64_t new_frame_index);
  // Sets each pass's `reached_from_root` and `has_unreached_passes_`.
  void MarkPassesReachedFromRoot();
  // Sets the passes' cuts, `over_budget_` and `drawn_cost_` for `cost_budget_`.
  void SpendCostBudget();
  // What drawing `quad` of a pass of `pass_rect` costs, read with `quad_costs` of that pass;
  // sets `drawn` to the pass a render-pass quad draws. The passes it draws are not included.
  int64_t DrawCostOf(const DrawQuad& quad, const gfx::Rect& pass_rect,
                     client_frame_cost::PassQuadCosts& quad_costs, ResolvedPassData** drawn) const;
  // Spends on the pass's quads and the passes they draw, in drawing order; false at the cut.
  [[nodiscard]] bool SpendOnPassTree(ResolvedPassData& start, int64_t& left);

  const SurfaceId surface_id_;
  Surface* const surface_;
  const client_frame_cost::Weights& cost_weights_;
  bool valid_ = false;
  bool has_unreached_passes_ = false;
  uint64_t frame_index_ = 0;
  std::vector<ResolvedPassData> resolved_passes_;
  // Hashed: a sorted map's inserts cost a frame of passes listed against their ids' order the
  // square of their number.
  absl::flat_hash_map<CompositorRenderPassId, ResolvedPassData*, CompositorRenderPassIdHasher>
      pass_by_id_;
  struct AggregatedIds {
    AggregatedRenderPassId pass;
    AggregatedRenderPassId filtered;
    AggregatedRenderPassId root_ahead;
  };
  absl::flat_hash_map<CompositorRenderPassId, AggregatedIds, CompositorRenderPassIdHasher>
      aggregated_pass_ids_;
  gfx::Rect damage_rect_;
  // What UpdateForActiveFrame returns; its storage goes round to hold the ids as the next
  // frame's quads name them.
  base::flat_set<ResourceId> used_resources_;
  // Ids mapped for this surface's frames, kept while the map they were read from stays at
  // `resource_slots_map_version_`; `resource_frame_` counts the frames resolved.
  ResourceSlots resource_slots_;
  std::optional<uint64_t> resource_slots_map_version_;
  uint64_t resource_frame_ = 0;
  // The last frame's passes while the new frame's are built in their storage.
  std::vector<ResolvedPassData> spare_passes_;
  bool used_ = false;
  int64_t cost_budget_ = kNoBudget;
  bool over_budget_ = false;
  bool previous_over_budget_ = false;
  bool cut_changed_ = false;
  KeptDrawing kept_drawing_ = KeptDrawing::kNone;
  KeptDrawing previous_kept_drawing_ = KeptDrawing::kNone;
  uint64_t kept_drawn_at_ = 0;
  uint64_t kept_frame_index_ = 0;
  bool kept_drawing_outdated_ = false;
  std::vector<AggregatedRenderPassId> drawn_ahead_ids_;
  std::vector<AggregatedRenderPassId> drawn_ahead_scratch_;
  // How the passes drawn ahead with their filters applied ahead were filtered, in id order: a
  // later frame that filters one otherwise draws it again.
  std::vector<FiltersDrawnAhead> filters_drawn_ahead_;
  int drawn_ahead_losses_ = 0;
  bool drawing_ahead_ = false;
  PartDrawnAhead part_drawn_ahead_;
  // The surface whose active frame this record holds; the hold ends with the record.
  base::WeakPtr<Surface> held_surface_;
  // Aggregations are counted from 1: none planned the record yet.
  uint64_t planned_in_ = 0;
  uint32_t plan_node_ = 0;
  int64_t drawn_cost_ = 0;
  int64_t root_pass_cost_ = 0;
  // What the whole frame costs, once a walk went through all of it or the frame was priced as
  // it was resolved. The walk stops at the budget, which a quad's least cost makes a few
  // thousand quads at most.
  std::optional<int64_t> whole_cost_;
  // Where the whole cost is unknown: one more than the largest budget the frame went past.
  int64_t least_demand_ = 0;
  // The colour spaces of the frame's resources and video quads; those the frame before did not
  // name are paid for with the root pass, which is always drawn.
  FrameColorSpaces color_spaces_;
  int64_t new_color_spaces_cost_ = 0;
  // Resources converted once, on the first frame that draws them, paid for with the root pass
  // too.
  FrameConvertedResources converted_resources_;
  int64_t converted_pixels_ = 0;
  int64_t new_conversions_cost_ = 0;
  // A frame priced at this or more while resolved is left to the walk.
  static constexpr int64_t kLargestPricedCost = std::numeric_limits<int64_t>::max() / 2;
  // Scratch of SpendOnPassTree: the passes being walked, outermost first.
  std::vector<ResolvedPassData*> budget_walk_;
};

// The damage rect a texture or YUV video quad carries itself; empty for other kinds.
const std::optional<gfx::Rect>& GetQuadDamageRect(const DrawQuad* quad);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_RESOLVED_FRAME_DATA_H_
