#include "loom/service/display/aggregation/resolved_frame_data.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "loom/service/surfaces/surface.h"
#include "platform/base/check.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/frame/resources/transferable_resource.h"

namespace loom {

namespace {

// What a draw of `quad` adds to its price for converting: a scaled texture converts at each
// draw; video, whose price counts that already, takes it back when drawn from its copy.
int64_t DrawConversionCost(const DrawQuad& quad, FrameConvertedResources::Conversion conversion,
                           const client_frame_cost::PassQuadCosts& quad_costs) {
  switch (conversion) {
    case FrameConvertedResources::Conversion::kNone:
      return 0;
    case FrameConvertedResources::Conversion::kFromCopy:
      return quad.material == DrawQuad::Material::kYuvVideoContent
                 ? -quad_costs.ConversionOfQuadOfState(quad)
                 : 0;
    case FrameConvertedResources::Conversion::kEachDraw:
      return quad_costs.ConversionOfQuadOfState(quad);
  }
  return 0;
}

// In entries kept in id order, the first of `id` or after it.
template <typename Entries>
auto FirstAtOrAfter(Entries& entries, AggregatedRenderPassId id) {
  return std::lower_bound(
      entries.begin(), entries.end(), id,
      [](const auto& entry, AggregatedRenderPassId id) { return entry.id < id; });
}

}  // namespace

const std::optional<gfx::Rect>& GetQuadDamageRect(const DrawQuad* quad) {
  static const std::optional<gfx::Rect> kNoDamage;
  switch (quad->material) {
    case DrawQuad::Material::kTextureContent:
      return TextureDrawQuad::MaterialCast(quad)->damage_rect;
    case DrawQuad::Material::kYuvVideoContent:
      return YUVVideoDrawQuad::MaterialCast(quad)->damage_rect;
    default:
      return kNoDamage;
  }
}

// Maps the child's resource ids to the display's for one frame, and lists the child ids it
// mapped. Quads draw the same few resources over and over, frame after frame, so the last
// answer for each of a small number of slots is kept, from one frame to the next while the map
// stays the same version: most quads need no hash lookup. An id is listed on its first use in
// the frame, and again only after its slot was taken by another.
class ResolvedFrameData::ResourceMapping {
 public:
  ResourceMapping(const ChildToParentMap& child_to_parent_map, ResourceSlots& slots, uint64_t frame,
                  std::vector<ResourceId>& referenced_resources)
      : child_to_parent_map_(child_to_parent_map),
        slots_(slots),
        frame_(frame),
        referenced_resources_(referenced_resources) {}

  // False when the child never sent `id`. Inline: it runs for every resource of every quad.
  [[nodiscard, gnu::always_inline]] bool Map(ResourceId& id) {
    ResourceSlot& slot = slots_[id.GetUnsafeValue() % slots_.size()];
    if (slot.filled && slot.child_id == id) {
      if (slot.frame != frame_) {
        referenced_resources_.push_back(id);
        slot.frame = frame_;
      }
      id = slot.parent_id;
      return true;
    }
    return MapFromMap(slot, id);
  }

 private:
  // Out of line, so that the quads' loop keeps its registers for the slots' answers.
  [[nodiscard, gnu::noinline]] bool MapFromMap(ResourceSlot& slot, ResourceId& id) {
    auto it = child_to_parent_map_.find(id);
    if (it == child_to_parent_map_.end()) return false;
    referenced_resources_.push_back(id);
    slot = {true, frame_, id, it->second};
    id = it->second;
    return true;
  }

  const ChildToParentMap& child_to_parent_map_;
  ResourceSlots& slots_;
  const uint64_t frame_;
  std::vector<ResourceId>& referenced_resources_;
};

FixedPassData::FixedPassData() = default;
FixedPassData::FixedPassData(FixedPassData&& other) = default;
FixedPassData& FixedPassData::operator=(FixedPassData&& other) = default;
FixedPassData::~FixedPassData() = default;

AggregationPassData::AggregationPassData() = default;
AggregationPassData::AggregationPassData(AggregationPassData&& other) = default;
AggregationPassData& AggregationPassData::operator=(AggregationPassData&& other) = default;
AggregationPassData::~AggregationPassData() = default;

void AggregationPassData::Reset() {
  // Keeps the set's storage: the same passes are embedded again in the next aggregation.
  embedded_passes.clear();
  in_copy_request_pass = false;
  in_pixel_moving_filter_pass = false;
  in_cached_render_pass = false;
  has_damage_from_contributing_content = false;
  will_draw = false;
  drawn_for_copy = false;
  copied = false;
  ResetAhead();
  first_resolution = kNoResolutions;
}

void AggregationPassData::ResetAhead() {
  drawn_ahead = DrawnAhead::kNo;
  filtered_ahead_rect = gfx::Rect();
  ahead_first_quad = 0;
  ahead_end_quad = 0;
  continues_ahead = false;
  root_drawn_ahead = DrawnAhead::kNo;
  shows_root_ahead = false;
}

ResolvedPassData::ResolvedPassData(FixedPassData fixed_data) : fixed_(std::move(fixed_data)) {}
ResolvedPassData::ResolvedPassData(ResolvedPassData&& other) = default;
ResolvedPassData& ResolvedPassData::operator=(ResolvedPassData&& other) = default;
ResolvedPassData::~ResolvedPassData() = default;

ResolvedFrameData::ResolvedFrameData(const SurfaceId& surface_id, Surface* surface,
                                     const client_frame_cost::Weights& cost_weights)
    : surface_id_(surface_id), surface_(surface), cost_weights_(cost_weights) {}

ResolvedFrameData::~ResolvedFrameData() {
  if (held_surface_) held_surface_->ReleaseActiveFrame();
}

void ResolvedFrameData::UpdateActiveFrameHold() {
  if (drawing_ahead_ == static_cast<bool>(held_surface_)) return;
  if (held_surface_) {
    held_surface_->ReleaseActiveFrame();
    held_surface_ = nullptr;
    return;
  }
  held_surface_ = surface_->GetWeakPtr();
  surface_->HoldActiveFrame();
}

const base::flat_set<ResourceId>& ResolvedFrameData::UpdateForActiveFrame(
    const ChildToParentMap& child_to_parent_map,
    AggregatedRenderPassId::Generator& render_pass_id_generator, int64_t cost_budget,
    std::optional<uint64_t> map_version) {
  cost_budget_ = cost_budget;
  previous_over_budget_ = over_budget_;
  const CompositorFrame& frame = surface_->GetActiveOrInterpolatedFrame();
  const CompositorRenderPassList& passes = frame.render_pass_list;
  std::vector<ResourceId> referenced_resources = std::move(used_resources_).extract();
  referenced_resources.clear();
  referenced_resources.reserve(frame.resource_list.size());

  pass_by_id_.clear();
  std::move(resolved_passes_.rbegin(), resolved_passes_.rend(), std::back_inserter(spare_passes_));
  resolved_passes_.clear();
  pass_by_id_.reserve(passes.size());
  // Pointers to the records are kept: the list must not grow while it is filled.
  resolved_passes_.reserve(passes.size());
  damage_rect_ = passes.back()->damage_rect;

  // Answers read from another version of the map, or from a map of unknown version, may no
  // longer hold.
  if (!map_version || map_version != resource_slots_map_version_) resource_slots_.fill({});
  resource_slots_map_version_ = map_version;
  ResourceMapping resource_mapping(child_to_parent_map, resource_slots_, ++resource_frame_,
                                   referenced_resources);
  whole_cost_.reset();
  least_demand_ = 0;
  // Priced as it is resolved, in the same pass over the quads: a frame that fits its budget
  // then needs no walk. Every part of a frame is paid once whatever the order, so the sum is
  // what a walk through all of it spends.
  const bool priced = cost_budget_ != kNoBudget;
  color_spaces_.StartFrame();
  if (priced) {
    for (const TransferableResource& resource : frame.resource_list)
      color_spaces_.Add(resource.color_space);
  }
  converted_resources_.StartFrame(frame.resource_list);
  converted_pixels_ = 0;
  int64_t whole_cost = 0;
  for (size_t i = 0; i < passes.size(); ++i) {
    const CompositorRenderPass& render_pass = *passes[i];
    AggregatedIds& ids = aggregated_pass_ids_[render_pass.id];
    if (ids.pass.is_null()) ids.pass = render_pass_id_generator.GenerateNextId();
    const bool filtered = !render_pass.filters.IsEmpty() && render_pass.backdrop_filters.IsEmpty();
    if (filtered && ids.filtered.is_null())
      ids.filtered = render_pass_id_generator.GenerateNextId();

    ResolvedPassData& resolved_pass = AppendEmptyPass();
    FixedPassData& pass_data = resolved_pass.fixed_;
    pass_data.render_pass = &render_pass;
    pass_data.remapped_id = ids.pass;
    pass_data.filtered_id = filtered ? ids.filtered : AggregatedRenderPassId();
    pass_data.is_root = i == passes.size() - 1;
    const bool pricing = priced && whole_cost < kLargestPricedCost;
    if (!ResolvePass(render_pass, resource_mapping, pass_data, pricing ? &whole_cost : nullptr) ||
        !pass_by_id_.try_emplace(render_pass.id, &resolved_pass).second) {
      SetInvalid();
      return used_resources_;
    }
  }
  spare_passes_.clear();
  new_color_spaces_cost_ =
      client_frame_cost::NewColorSpacesCost(color_spaces_.new_count(), cost_weights_);
  new_conversions_cost_ = client_frame_cost::ConvertedPixelsCost(converted_pixels_, cost_weights_);
  const int64_t frame_cost = new_color_spaces_cost_ + new_conversions_cost_;
  whole_cost = std::min(whole_cost, kLargestPricedCost - frame_cost) + frame_cost;
  if (priced && whole_cost < kLargestPricedCost) whole_cost_ = whole_cost;

  MarkPassesReachedFromRoot();
  ForgetChangedPassesDrawnAhead(surface_->GetActiveFrameIndex());
  frame_index_ = surface_->GetActiveFrameIndex();
  root_pass_cost_ = client_frame_cost::PassCost(*passes.back(), cost_weights_);
  PruneAggregatedPassIds();
  SpendCostBudget();
  valid_ = true;
  // Quads mostly name their resources in order, which leaves nothing to sort.
  if (!std::is_sorted(referenced_resources.begin(), referenced_resources.end()))
    std::sort(referenced_resources.begin(), referenced_resources.end());
  referenced_resources.erase(std::unique(referenced_resources.begin(), referenced_resources.end()),
                             referenced_resources.end());
  used_resources_.replace(std::move(referenced_resources));
  return used_resources_;
}

ResolvedPassData& ResolvedFrameData::AppendEmptyPass() {
  if (spare_passes_.empty()) return resolved_passes_.emplace_back(FixedPassData());
  ResolvedPassData& pass = resolved_passes_.emplace_back(std::move(spare_passes_.back()));
  spare_passes_.pop_back();
  pass.fixed_.embedding_quads.clear();
  pass.fixed_.reached_from_root = false;
  pass.fixed_.shows_surfaces = false;
  pass.fixed_.draws = 0;
  pass.fixed_.drawn_by = nullptr;
  // Quad data is kept: ResolvePass writes every record, so a frame of the same size as the
  // last one needs no fill.
  pass.aggregation().Reset();
  pass.budget_cut() = BudgetCut();
  return pass;
}

bool ResolvedFrameData::ResolvePass(const CompositorRenderPass& render_pass,
                                    ResourceMapping& resource_mapping, FixedPassData& pass_data,
                                    int64_t* whole_cost) {
  // Sized once and filled by index: an append per quad tests the room each time. Only records
  // beyond the last frame's are built; every one is written below.
  pass_data.quad_data.resize(render_pass.quad_list.size());
  ResolvedQuadData* const quad_data = pass_data.quad_data.data();
  client_frame_cost::PassQuadCosts quad_costs(render_pass.output_rect, cost_weights_);
  int64_t pass_cost =
      whole_cost ? client_frame_cost::PassCost(render_pass, cost_weights_) : int64_t{0};
  // The record of the quad walked, and of the first quad of the open run: the positions are
  // asked only where a run ends.
  ResolvedQuadData* record = quad_data;
  ResolvedQuadData* run_first = nullptr;
  const SharedQuadState* run_state = nullptr;
  auto end_run = [quad_data, &record, &run_first, &run_state] {
    if (run_state) run_first->state_run_end = static_cast<uint32_t>(record - quad_data);
    run_state = nullptr;
  };
  for (const DrawQuad* quad : render_pass.quad_list.elements()) {
    // Each quad is priced under its own state, told to the prices once a run and for each
    // surface's quad, which ends a run.
    if (quad->material == DrawQuad::Material::kSurfaceContent) {
      end_run();
      quad_costs.Use(*quad->shared_quad_state);
    } else if (quad->shared_quad_state != run_state) {
      end_run();
      run_first = record;
      run_state = quad->shared_quad_state;
      quad_costs.Use(*run_state);
    }
    if (quad->material == DrawQuad::Material::kCompositorRenderPass) {
      // Only passes earlier in the list may be drawn, which also rules out cycles.
      const auto drawn =
          pass_by_id_.find(CompositorRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
      if (drawn == pass_by_id_.end()) return false;
      pass_data.embedding_quads.push_back(const_cast<DrawQuad*>(quad));
      pass_data.shows_surfaces |= drawn->second->shows_surfaces();
      // What a draw of a pass costs grows with the pass's filters; once over the budget the
      // walk is needed anyway, which stops at the cut.
      if (whole_cost && *whole_cost + pass_cost > cost_budget_) {
        *whole_cost = kLargestPricedCost;
        whole_cost = nullptr;
      }
      if (whole_cost) {
        pass_cost += client_frame_cost::PassDrawCost(*quad, drawn->second->render_pass(),
                                                     render_pass.output_rect, cost_weights_);
      }
    } else if (quad->material == DrawQuad::Material::kSurfaceContent) {
      pass_data.embedding_quads.push_back(const_cast<DrawQuad*>(quad));
      pass_data.shows_surfaces = true;
    } else if (quad->material == DrawQuad::Material::kYuvVideoContent &&
               cost_budget_ != kNoBudget) {
      color_spaces_.Add(YUVVideoDrawQuad::MaterialCast(quad)->video_color_space);
    }
    // The count comes from the client; one beyond the list's room would read past it.
    if (quad->resources.count > DrawQuad::Resources::kMaxResourceIdCount) return false;
    int64_t conversion_cost = 0;
    if (converted_resources_.MayConvert(*quad)) {
      const FrameConvertedResources::Conversion conversion =
          converted_resources_.ConversionOf(*quad);
      if (conversion == FrameConvertedResources::Conversion::kFromCopy) {
        converted_pixels_ =
            base::ClampAdd(converted_pixels_, converted_resources_.TakeCopyPixels(*quad));
      }
      conversion_cost = DrawConversionCost(*quad, conversion, quad_costs);
    }
    record->state_run_end = 0;
    DrawQuad::Resources& remapped = record->remapped_resources;
    remapped = quad->resources;
    // Most quads that draw a resource draw one: mapped with no loop, whose registers the
    // quads' loop would otherwise save and restore around it.
    if (remapped.count == 1) {
      if (!resource_mapping.Map(remapped.ids[0])) return false;
    } else {
      for (ResourceId& id : remapped) {
        if (!resource_mapping.Map(id)) return false;
      }
    }
    if (whole_cost) pass_cost += quad_costs.OfQuadOfState(*quad) + conversion_cost;
    ++record;
  }
  end_run();
  // Walked apart: only a root pass that sends per-quad damage asks.
  if (pass_data.is_root && render_pass.has_per_quad_damage) {
    for (const DrawQuad* quad : render_pass.quad_list.elements()) {
      if (const std::optional<gfx::Rect>& quad_damage = GetQuadDamageRect(quad))
        damage_rect_.Union(*quad_damage);
    }
  }
  // No pass holds quads enough to overflow its own sum; the frame's stops at the limit.
  if (whole_cost) *whole_cost = std::min(*whole_cost, kLargestPricedCost - pass_cost) + pass_cost;
  return true;
}

void ResolvedFrameData::PruneAggregatedPassIds() {
  absl::erase_if(aggregated_pass_ids_,
                 [this](const auto& entry) { return !pass_by_id_.contains(entry.first); });
}

void ResolvedFrameData::MarkPassesReachedFromRoot() {
  resolved_passes_.back().fixed_.reached_from_root = true;
  has_unreached_passes_ = false;
  // A pass draws only passes before it: one walk back from the root reaches them all.
  for (auto pass = resolved_passes_.rbegin(); pass != resolved_passes_.rend(); ++pass) {
    if (!pass->reached_from_root()) {
      has_unreached_passes_ = true;
      continue;
    }
    for (const DrawQuad* quad : pass->embedding_quads()) {
      if (quad->material != DrawQuad::Material::kCompositorRenderPass) continue;
      const auto* pass_quad = CompositorRenderPassDrawQuad::MaterialCast(quad);
      FixedPassData& drawn = GetRenderPassDataById(pass_quad->render_pass_id).fixed_;
      drawn.reached_from_root = true;
      if (drawn.draws++ == 0) drawn.drawn_by = pass_quad;
    }
  }
}

void ResolvedFrameData::ApplyCostBudget(int64_t cost_budget) {
  CHECK(valid_);
  if (cost_budget == cost_budget_) return;
  const bool was_over_budget = over_budget_;
  const int64_t was_drawn = drawn_cost_;
  cost_budget_ = cost_budget;
  SpendCostBudget();
  // Kept parts are a prefix in a fixed order: the same cost is the same cut.
  cut_changed_ |= was_over_budget != over_budget_ || (over_budget_ && was_drawn != drawn_cost_);
}

void ResolvedFrameData::SpendCostBudget() {
  // Once walked whole, a frame that fits needs no walk: what it costs is known.
  over_budget_ = cost_budget_ != kNoBudget && (!whole_cost_ || *whole_cost_ > cost_budget_);
  if (!over_budget_) {
    drawn_cost_ = cost_budget_ == kNoBudget ? 0 : *whole_cost_;
    for (ResolvedPassData& resolved_pass : resolved_passes_) {
      resolved_pass.budget_cut() = {
          .within_budget = true,
          .kept_quads = static_cast<uint32_t>(resolved_pass.render_pass().quad_list.size()),
          .kept_embedding_quads = static_cast<uint32_t>(resolved_pass.embedding_quads().size())};
    }
    return;
  }
  for (ResolvedPassData& resolved_pass : resolved_passes_) resolved_pass.budget_cut() = BudgetCut();
  int64_t left = cost_budget_;
  // The root pass is always drawn, if with nothing in it, so that its embedder draws something.
  ResolvedPassData& root = resolved_passes_.back();
  root.budget_cut().within_budget = true;
  left -= client_frame_cost::PassCost(root.render_pass(), cost_weights_) + new_color_spaces_cost_ +
          new_conversions_cost_;
  bool within = left >= 0 && SpendOnPassTree(root, left);
  // A copy request draws a pass that nothing shows: those are paid for too.
  for (ResolvedPassData& resolved_pass : resolved_passes_) {
    if (!within) break;
    if (resolved_pass.budget_cut().within_budget) continue;
    const int64_t cost = client_frame_cost::PassCost(resolved_pass.render_pass(), cost_weights_);
    within = cost <= left;
    if (!within) break;
    left -= cost;
    resolved_pass.budget_cut().within_budget = true;
    within = SpendOnPassTree(resolved_pass, left);
  }
  over_budget_ = !within;
  drawn_cost_ = cost_budget_ - std::max<int64_t>(left, 0);
  if (within) {
    whole_cost_ = drawn_cost_;
  } else {
    least_demand_ = std::max(least_demand_, cost_budget_ + 1);
  }
}

bool ResolvedFrameData::SpendOnPassTree(ResolvedPassData& start, int64_t& left) {
  budget_walk_.assign(1, &start);
  while (!budget_walk_.empty()) {
    BudgetCut& cut = budget_walk_.back()->budget_cut();
    const CompositorRenderPass& pass = budget_walk_.back()->render_pass();
    const size_t quad_count = pass.quad_list.size();
    client_frame_cost::PassQuadCosts quad_costs(pass.output_rect, cost_weights_);
    // The pass's quads up to the end or to one that draws a pass not paid for yet, which is
    // walked first.
    ResolvedPassData* newly_drawn = nullptr;
    // Counted in locals, which stay in registers, and stored once the pass stops.
    uint32_t kept_quads = cut.kept_quads;
    uint32_t kept_embedding_quads = cut.kept_embedding_quads;
    auto store_cut = [&] {
      cut.kept_quads = kept_quads;
      cut.kept_embedding_quads = kept_embedding_quads;
    };
    while (!newly_drawn && kept_quads < quad_count) {
      const DrawQuad& quad = *pass.quad_list.ElementAt(kept_quads);
      ResolvedPassData* drawn = nullptr;
      int64_t cost = DrawCostOf(quad, pass.output_rect, quad_costs, &drawn);
      if (drawn && !drawn->budget_cut().within_budget) {
        newly_drawn = drawn;
        cost += client_frame_cost::PassCost(drawn->render_pass(), cost_weights_);
      }
      if (cost > left) {
        store_cut();
        return false;
      }
      left -= cost;
      ++kept_quads;
      if (quad.material == DrawQuad::Material::kCompositorRenderPass ||
          quad.material == DrawQuad::Material::kSurfaceContent) {
        ++kept_embedding_quads;
      }
    }
    store_cut();
    if (!newly_drawn) {
      budget_walk_.pop_back();
      continue;
    }
    newly_drawn->budget_cut().within_budget = true;
    budget_walk_.push_back(newly_drawn);
  }
  return true;
}

void ResolvedFrameData::SetInvalid() {
  frame_index_ = surface_->GetActiveFrameIndex();
  pass_by_id_.clear();
  resolved_passes_.clear();
  spare_passes_.clear();
  valid_ = false;
}

bool ResolvedFrameData::MarkAsUsed() {
  const bool first_use = !used_;
  used_ = true;
  return first_use;
}

bool ResolvedFrameData::CheckIfUsedAndReset() {
  for (ResolvedPassData& pass : resolved_passes_) {
    const AggregationPassData& data = pass.aggregation();
    if (data.drawn_ahead == DrawnAhead::kNow && !data.filtered_ahead_rect.IsEmpty())
      NoteFiltersDrawnAhead(pass);
    pass.aggregation().Reset();
  }
  cut_changed_ = false;
  const bool was_used = used_;
  used_ = false;
  return was_used;
}

bool ResolvedFrameData::WillDraw() const { return GetRootRenderPassData().aggregation().will_draw; }

ResolvedPassData& ResolvedFrameData::GetRootRenderPassData() {
  CHECK(valid_);
  return resolved_passes_.back();
}

const ResolvedPassData& ResolvedFrameData::GetRootRenderPassData() const {
  CHECK(valid_);
  return resolved_passes_.back();
}

ResolvedPassData& ResolvedFrameData::GetRenderPassDataById(CompositorRenderPassId render_pass_id) {
  return *pass_by_id_.at(render_pass_id);
}

const ResolvedPassData& ResolvedFrameData::GetRenderPassDataById(
    CompositorRenderPassId render_pass_id) const {
  return *pass_by_id_.at(render_pass_id);
}

const gfx::Rect& ResolvedFrameData::GetDamageRect(bool include_per_quad_damage) const {
  return include_per_quad_damage ? damage_rect_ : GetRootRenderPassData().render_pass().damage_rect;
}

void ResolvedFrameData::ForgetChangedPassesDrawnAhead(uint64_t new_frame_index) {
  if (new_frame_index == frame_index_) return;
  // Its quads may have changed under the part drawn.
  part_drawn_ahead_ = PartDrawnAhead();
  if (drawn_ahead_ids_.empty()) return;
  const size_t before = drawn_ahead_ids_.size();
  // Built in the storage of the last list built, which then holds this one's for the next.
  std::vector<AggregatedRenderPassId>& stays = drawn_ahead_scratch_;
  stays.clear();
  // Only the frame right after the one they were drawn from tells what changed since.
  if (new_frame_index == frame_index_ + 1) {
    // In drawing order: a pass drawing a pass that changed changed too.
    for (const ResolvedPassData& pass : resolved_passes_) {
      const CompositorRenderPass& render_pass = pass.render_pass();
      if (!std::binary_search(drawn_ahead_ids_.begin(), drawn_ahead_ids_.end(),
                              pass.remapped_id()) ||
          !render_pass.damage_rect.IsEmpty() || render_pass.has_damage_from_contributing_content ||
          !FiltersAheadStay(pass)) {
        continue;
      }
      const bool draws_changed = std::any_of(
          pass.embedding_quads().begin(), pass.embedding_quads().end(), [&](const DrawQuad* quad) {
            if (quad->material != DrawQuad::Material::kCompositorRenderPass) return false;
            const AggregatedRenderPassId drawn =
                pass_by_id_.at(CompositorRenderPassDrawQuad::MaterialCast(quad)->render_pass_id)
                    ->remapped_id();
            return !std::binary_search(stays.begin(), stays.end(), drawn);
          });
      if (draws_changed) continue;
      stays.insert(std::upper_bound(stays.begin(), stays.end(), pass.remapped_id()),
                   pass.remapped_id());
    }
  }
  std::swap(drawn_ahead_ids_, stays);
  std::erase_if(filters_drawn_ahead_, [this](const FiltersDrawnAhead& noted) {
    return !std::binary_search(drawn_ahead_ids_.begin(), drawn_ahead_ids_.end(), noted.id);
  });
  // Lost before the root pass was drawn over them; once it was, they served their drawing.
  if (drawing_ahead_ && drawn_ahead_ids_.size() < before) NoteDrawnAheadLoss();
}

ResolvedFrameData::FiltersDrawnAhead::FiltersDrawnAhead() = default;
ResolvedFrameData::FiltersDrawnAhead::FiltersDrawnAhead(
    AggregatedRenderPassId id, const cc::FilterOperations& filters,
    const CompositorRenderPassDrawQuad& drawn_by)
    : id(id),
      filters(filters),
      rect(drawn_by.rect),
      tex_coord_rect(drawn_by.tex_coord_rect),
      filters_scale(drawn_by.filters_scale),
      filters_origin(drawn_by.filters_origin) {}
ResolvedFrameData::FiltersDrawnAhead::FiltersDrawnAhead(FiltersDrawnAhead&&) = default;
ResolvedFrameData::FiltersDrawnAhead& ResolvedFrameData::FiltersDrawnAhead::operator=(
    FiltersDrawnAhead&&) = default;
ResolvedFrameData::FiltersDrawnAhead::~FiltersDrawnAhead() = default;

void ResolvedFrameData::NoteFiltersDrawnAhead(const ResolvedPassData& pass) {
  const AggregatedRenderPassId id = pass.remapped_id();
  FiltersDrawnAhead noted(id, pass.render_pass().filters, *pass.drawn_by());
  const auto at = FirstAtOrAfter(filters_drawn_ahead_, id);
  if (at != filters_drawn_ahead_.end() && at->id == id) {
    *at = std::move(noted);
  } else {
    filters_drawn_ahead_.insert(at, std::move(noted));
  }
}

bool ResolvedFrameData::FiltersAheadStay(const ResolvedPassData& pass) const {
  const AggregatedRenderPassId id = pass.remapped_id();
  const auto at = FirstAtOrAfter(filters_drawn_ahead_, id);
  // Drawn now by its parent, which applies its filters itself.
  const CompositorRenderPassDrawQuad* quad = pass.drawn_by();
  if (at == filters_drawn_ahead_.end() || at->id != id || !quad) return true;
  return at->filters == pass.render_pass().filters && at->rect == quad->rect &&
         at->tex_coord_rect == quad->tex_coord_rect && at->filters_scale == quad->filters_scale &&
         at->filters_origin == quad->filters_origin;
}

int64_t ResolvedFrameData::OwnCostOf(const ResolvedPassData& resolved_pass) const {
  const CompositorRenderPass& pass = resolved_pass.render_pass();
  client_frame_cost::PassQuadCosts quad_costs(pass.output_rect, cost_weights_);
  int64_t cost = client_frame_cost::PassCost(pass, cost_weights_);
  for (const DrawQuad* quad : pass.quad_list) {
    ResolvedPassData* drawn = nullptr;
    cost = base::ClampAdd(cost, DrawCostOf(*quad, pass.output_rect, quad_costs, &drawn));
  }
  return cost;
}

AggregatedRenderPassId ResolvedFrameData::root_ahead_id() const {
  const auto it = aggregated_pass_ids_.find(GetRootRenderPassData().render_pass().id);
  return it == aggregated_pass_ids_.end() ? AggregatedRenderPassId() : it->second.root_ahead;
}

AggregatedRenderPassId ResolvedFrameData::MakeRootAheadId(
    AggregatedRenderPassId::Generator& generator) {
  AggregatedIds& ids = aggregated_pass_ids_[GetRootRenderPassData().render_pass().id];
  if (ids.root_ahead.is_null()) ids.root_ahead = generator.GenerateNextId();
  return ids.root_ahead;
}

int64_t ResolvedFrameData::QuadCostOf(const ResolvedPassData& pass, const DrawQuad& quad,
                                      client_frame_cost::PassQuadCosts& quad_costs,
                                      const ResolvedPassData** drawn) const {
  ResolvedPassData* drawn_pass = nullptr;
  const int64_t cost = DrawCostOf(quad, pass.render_pass().output_rect, quad_costs, &drawn_pass);
  *drawn = drawn_pass;
  return cost;
}

int64_t ResolvedFrameData::FiltersCostOf(const ResolvedPassData& resolved_pass) const {
  return client_frame_cost::FiltersCost(resolved_pass.render_pass(), cost_weights_);
}

int64_t ResolvedFrameData::PassCostOf(const gfx::Rect& output_rect) const {
  return client_frame_cost::PassCost(output_rect, cost_weights_);
}

int64_t ResolvedFrameData::DrawCostOf(const DrawQuad& quad, const gfx::Rect& pass_rect,
                                      client_frame_cost::PassQuadCosts& quad_costs,
                                      ResolvedPassData** drawn) const {
  int64_t cost = quad_costs.Of(quad);
  if (converted_resources_.MayConvert(quad))
    cost += DrawConversionCost(quad, converted_resources_.ConversionOf(quad), quad_costs);
  if (quad.material == DrawQuad::Material::kCompositorRenderPass) {
    *drawn = pass_by_id_.at(CompositorRenderPassDrawQuad::MaterialCast(&quad)->render_pass_id);
    cost +=
        client_frame_cost::PassDrawCost(quad, (*drawn)->render_pass(), pass_rect, cost_weights_);
  }
  return cost;
}

const gfx::Rect& ResolvedFrameData::GetOutputRect() const {
  return GetRootRenderPassData().render_pass().output_rect;
}

}  // namespace loom
