// The plan of an aggregation: which surfaces it draws, how often, who pays, and which clients
// are shown as they were last drawn. Every drawn instance of a surface is paid once, its first
// by its own client, each further one by the client whose quad draws it; the display's capacity
// is divided max-min among what each client would be charged. A client whose credit, its shares
// carried across frames less what its drawings cost, is in debt is not drawn: its surfaces show
// their last whole drawing, kept by the renderer, until its shares have paid for it. Nothing is
// cut but what lies past a limit no honest page reaches, so the prewalk and the copy cost at
// most that. Surfaces and quads are each walked once, however often they draw each other, and
// the plan is kept while nothing it was made from changes: a frame in which nothing changed only
// spends it again.

#include <algorithm>

#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_util.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/check.h"
#include "platform/base/check_op.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"

namespace loom {
namespace {

// Instance counts stop growing here: every instance costs at least one unit, so a count this
// high is past any capacity already.
constexpr int64_t kMostInstances = int64_t{1} << 48;

int64_t AddInstances(int64_t a, int64_t b) { return std::min(a + b, kMostInstances); }

int64_t CostOf(int64_t instances, int64_t each) {
  return base::ClampMul(instances, std::max<int64_t>(each, 1));
}

}  // namespace

int64_t SurfaceAggregator::InstanceCost(const ResolvedFrameData& frame, int64_t drawn) const {
  // An instance cut to nothing still draws its root pass, empty, and is walked.
  return std::max(drawn, frame.root_pass_cost());
}

void SurfaceAggregator::ReportDrawTimes(std::span<const ClientDrawTime> times) {
  // The times are of the frame the last plan made. A client held, or going on with a drawing
  // spread over frames, adds to its drawing before: the parts of a drawing are one drawing.
  held_clients_scratch_.clear();
  for (const auto& [client, budget] : client_budgets_) {
    if (budget.held) held_clients_scratch_.push_back(client);
  }
  const size_t held = held_clients_scratch_.size();
  for (const PlanNode& planned : plan_nodes_) {
    if (planned.continues_drawing) held_clients_scratch_.push_back(planned.client);
  }
  if (held_clients_scratch_.size() > held) {
    std::sort(held_clients_scratch_.begin(), held_clients_scratch_.end());
    held_clients_scratch_.erase(
        std::unique(held_clients_scratch_.begin(), held_clients_scratch_.end()),
        held_clients_scratch_.end());
  }
  time_scales_.Report(times, held_clients_scratch_);
}

void SurfaceAggregator::SetCostWeights(const client_frame_cost::Weights& weights) {
  // A frame resolved already was priced with the weights before.
  DCHECK(resolved_frames_.empty());
  cost_weights_ = weights;
}

SurfaceAggregator::ClientBudget& SurfaceAggregator::BudgetOf(const PlanNode& node) {
  DCHECK_NE(node.client, browser_client_id_);
  return (client_budgets_.begin() + node.budget)->second;
}

SurfaceAggregator::ClientBudget& SurfaceAggregator::ClaimOf(const PlanNode& node) {
  ClientBudget& budget = BudgetOf(node);
  budget.claimed = true;
  return budget;
}

void SurfaceAggregator::PlanDraws(ResolvedFrameData& root) {
  TRACE_EVENT0("loom", "SurfaceAggregator::PlanDraws");
  browser_client_id_ = root_surface_id_.frame_sink_id().client_id();
  cost_capacity_ = capacity_override_.value_or(
      client_frame_cost::DisplayCapacity(root.GetOutputRect().size(), frame_interval_,
                                         cost_weights_));
  // Counted in frames of at least the usual length: a faster display draws no less of a page.
  const base::TimeDelta limit_interval =
      std::max(frame_interval_, BeginFrameArgs::DefaultInterval());
  redraw_limit_ = base::ClampMul(
      capacity_override_.value_or(client_frame_cost::DisplayCapacity(
          root.GetOutputRect().size(), limit_interval, cost_weights_)),
      kRedrawLimitFrames);
  ++aggregations_planned_;
  display_area_ = root.GetOutputRect().size().GetArea();
  held_surfaces_.clear();
  holds_undrawn_frames_ = false;
  // A frame in which no surface changed is planned as the last was: only what clients spend and
  // are given is worked out again.
  if (KeptPlanHolds(root)) {
    RenewPlan();
  } else {
    MakePlan(root);
  }
  DivideAmongClaims();
  AccrueCredits();
  WalkDraws();
  SettleCredits();
}

void SurfaceAggregator::MakePlan(ResolvedFrameData& root) {
  ++plans_made_;
  plan_saw_copy_requests_ = false;
  plan_nodes_.clear();
  plan_edges_.clear();
  plan_listed_passes_.clear();
  plan_finished_.clear();
  quad_resolutions_.clear();
  DiscoverDraws(root);
  DiscoverCopiedReferences();
  AssignBudgets();
  ListInEdges();
  ClaimDemands();
  plan_basis_.time_reports = time_scales_.reports();
}

bool SurfaceAggregator::KeptPlanHolds(const ResolvedFrameData& root) {
  if (!plan_basis_.kept || plan_basis_.surfaces_changed != manager_->change_count() ||
      plan_basis_.records_changed != records_changed_ || plan_nodes_.front().frame != &root) {
    return false;
  }
  for (const PlanNode& node : plan_nodes_) {
    Surface& surface = *node.frame->surface();
    // A copy asked for now moves the manager's count.
    surface.TakeCopyOutputRequestsFromClient();
    // Animated, the frame is resolved again every aggregation.
    if (surface.HasSurfaceAnimationDamage()) return false;
  }
  for (const SurfaceId& id : reference_work_list_) {
    Surface* surface = manager_->GetSurfaceForId(id);
    if (surface && surface->HasActiveFrame()) surface->TakeCopyOutputRequestsFromClient();
  }
  return plan_basis_.surfaces_changed == manager_->change_count();
}

void SurfaceAggregator::RenewPlan() {
  // A frame priced further when it was cut asks more of its client.
  bool demands_changed = plan_basis_.time_reports != time_scales_.reports();
  for (PlanNode& node : plan_nodes_) {
    const int64_t uncut_each = InstanceCost(*node.frame, node.frame->demand());
    demands_changed |= uncut_each != node.uncut_each;
    node.uncut_each = uncut_each;
    node.prewalked = false;
    node.held = false;
    node.shown_instead = nullptr;
    node.redrawn = 0;
    node.spread = false;
    node.ahead_area = 0;
    node.instances = 0;
  }
  for (const PlanEdge& edge : plan_edges_) {
    quad_resolutions_[edge.resolution] = {
        .frame = edge.closes_cycle ? nullptr : plan_nodes_[edge.to].frame,
        .closes_cycle = edge.closes_cycle};
  }
  // The records the plan resolved stay, as when it was made.
  for (const QuadResolution& resolution : quad_resolutions_) {
    if (resolution.frame) (void)resolution.frame->MarkAsUsed();
  }
  for (const PlanNode& node : plan_nodes_) (void)node.frame->MarkAsUsed();
  for (const auto& [pass, first_resolution] : plan_listed_passes_)
    pass->aggregation().first_resolution = first_resolution;
  for (auto& [client, budget] : client_budgets_) {
    // Field by field: a whole budget built and copied stalls on its own stores.
    budget.spent = 0;
    budget.arrival = 0;
    budget.held = false;
    budget.redrawn = 0;
    budget.kept_drawing = KeptDrawing::kNone;
    if (!demands_changed) continue;
    budget.claim = {.tie_break = client};
    budget.claimed = false;
  }
  if (!demands_changed) return;
  ClaimDemands();
  plan_basis_.time_reports = time_scales_.reports();
}

uint32_t SurfaceAggregator::PlanNodeOf(ResolvedFrameData& resolved_frame) {
  if (const std::optional<uint32_t> node = resolved_frame.plan_node(plans_made_)) return *node;
  const auto node = static_cast<uint32_t>(plan_nodes_.size());
  resolved_frame.set_plan_node(plans_made_, node);
  // Copied from a blank node: zeroing one in place is a string store, slow to start.
  static constexpr PlanNode kBlank;
  PlanNode& added = plan_nodes_.emplace_back(kBlank);
  added.frame = &resolved_frame;
  added.client = resolved_frame.surface_id().frame_sink_id().client_id();
  return node;
}

void SurfaceAggregator::AddPlanEdges(uint32_t node) {
  ResolvedFrameData& frame = *plan_nodes_[node].frame;
  Surface& surface = *frame.surface();
  // Copy requests decide which passes nothing shows but a copy draws.
  surface.TakeCopyOutputRequestsFromClient();
  // Read once here, where the surface and its record are at hand: the budgets need them again.
  plan_nodes_[node].arrival = surface.GetActiveFrameArrivalCost();
  plan_nodes_[node].uncut_each = InstanceCost(frame, frame.demand());
  std::vector<ResolvedPassData>& passes = frame.resolved_passes();
  std::vector<uint8_t>& may_draw = pass_may_draw_scratch_;
  may_draw.assign(passes.size(), 0);
  // A pass draws only passes before it: one walk back reaches all that a drawn one draws.
  for (size_t i = passes.size(); i-- > 0;) {
    const ResolvedPassData& pass = passes[i];
    const bool copied = !pass.render_pass().copy_requests.empty();
    plan_saw_copy_requests_ |= copied;
    if (pass.reached_from_root() || copied) may_draw[i] = 1;
    if (!may_draw[i]) continue;
    for (const DrawQuad* quad : pass.embedding_quads()) {
      if (quad->material != DrawQuad::Material::kCompositorRenderPass) continue;
      const ResolvedPassData& drawn = frame.GetRenderPassDataById(
          CompositorRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
      may_draw[static_cast<size_t>(&drawn - passes.data())] = 1;
    }
  }
  PlanNode& planned = plan_nodes_[node];
  planned.first_edge = static_cast<uint32_t>(plan_edges_.size());
  for (size_t i = 0; i < passes.size(); ++i) {
    if (!may_draw[i]) continue;
    const std::vector<DrawQuad*>& embedding_quads = passes[i].embedding_quads();
    const auto first_resolution = static_cast<uint32_t>(quad_resolutions_.size());
    passes[i].aggregation().first_resolution = first_resolution;
    plan_listed_passes_.emplace_back(&passes[i], first_resolution);
    quad_resolutions_.resize(first_resolution + embedding_quads.size());
    for (size_t position = 0; position < embedding_quads.size(); ++position) {
      const DrawQuad* quad = embedding_quads[position];
      if (quad->material != DrawQuad::Material::kSurfaceContent) continue;
      const SurfaceDrawQuad& surface_quad = *SurfaceDrawQuad::MaterialCast(quad);
      ResolvedFrameData* embedded =
          GetResolvedFrame(manager_->GetLatestInFlightSurface(surface_quad.surface_range),
                           /*mark_as_used=*/true);
      // Nothing to draw, or a frame that draws nothing: nothing to pay either.
      const auto resolution = static_cast<uint32_t>(first_resolution + position);
      quad_resolutions_[resolution].frame = embedded;
      if (!embedded || !embedded->is_valid()) continue;
      const uint32_t to = PlanNodeOf(*embedded);
      plan_edges_.push_back({.resolution = resolution,
                             .pass = &passes[i],
                             .position = static_cast<uint32_t>(position),
                             .from = node,
                             .to = to});
    }
  }
  // The reference may have moved as nodes were added.
  plan_nodes_[node].edge_count = static_cast<uint32_t>(plan_edges_.size()) -
                                 plan_nodes_[node].first_edge;
}

void SurfaceAggregator::DiscoverDraws(ResolvedFrameData& root) {
  const uint32_t start = PlanNodeOf(root);
  if (plan_nodes_[start].state != 0) return;
  // Walked with a stack of its own: a client decides how deep its surfaces nest.
  AddPlanEdges(start);
  plan_nodes_[start].state = 1;
  plan_nodes_[start].plan_root = true;
  plan_walk_.assign(1, {start, plan_nodes_[start].first_edge});
  while (!plan_walk_.empty()) {
    auto& [node, next_edge] = plan_walk_.back();
    const PlanNode& walked = plan_nodes_[node];
    if (next_edge == walked.first_edge + walked.edge_count) {
      plan_nodes_[node].state = 2;
      plan_finished_.push_back(node);
      plan_walk_.pop_back();
      continue;
    }
    const PlanEdge& edge = plan_edges_[next_edge++];
    PlanNode& target = plan_nodes_[edge.to];
    if (target.state == 1) {
      // Back to a surface on the path: the quad closes a cycle and draws nothing.
      plan_edges_[next_edge - 1].closes_cycle = true;
      quad_resolutions_[edge.resolution] = {.frame = nullptr, .closes_cycle = true};
      continue;
    }
    if (target.state == 2) continue;
    const uint32_t to = edge.to;
    AddPlanEdges(to);
    plan_nodes_[to].state = 1;
    plan_walk_.emplace_back(to, plan_nodes_[to].first_edge);
  }
}

void SurfaceAggregator::DiscoverCopiedReferences() {
  // Surfaces only referenced draw nothing and cost nothing, unless a copy of them is asked
  // for: then they are drawn once, as the copy walks to them through references.
  reference_work_list_.clear();
  references_seen_.clear();
  // Frames mostly reference the surfaces they draw: those need no walk, and no hashing.
  planned_ids_.clear();
  for (const PlanNode& node : plan_nodes_) planned_ids_.push_back(&node.frame->surface_id());
  std::sort(planned_ids_.begin(), planned_ids_.end(),
            [](const SurfaceId* a, const SurfaceId* b) { return *a < *b; });
  const auto add_references = [this](const Surface& surface) {
    // Both in id order: each reference is searched for past the one before.
    auto planned = planned_ids_.begin();
    for (const SurfaceId& id : surface.active_referenced_surfaces()) {
      planned = surface_aggregator_util::LowerBoundFrom(
          planned, planned_ids_.end(), id,
          [](const SurfaceId* planned_id, const SurfaceId& id) { return *planned_id < id; });
      const bool is_planned = planned != planned_ids_.end() && **planned == id;
      if (!is_planned && references_seen_.insert(id).second) reference_work_list_.push_back(id);
    }
  };
  for (const PlanNode& node : plan_nodes_) add_references(*node.frame->surface());
  for (size_t i = 0; i < reference_work_list_.size(); ++i) {
    Surface* surface = manager_->GetSurfaceForId(reference_work_list_[i]);
    if (!surface || !surface->HasActiveFrame()) continue;
    const auto planned = resolved_frames_.find(surface);
    if (planned != resolved_frames_.end() && IsPlanned(planned->second)) continue;
    surface->TakeCopyOutputRequestsFromClient();
    // Resolved only when drawn: the others are walked by their ids alone.
    ResolvedFrameData* resolved_frame =
        surface->HasCopyOutputRequests() ? GetResolvedFrame(surface, /*mark_as_used=*/true)
                                         : nullptr;
    plan_saw_copy_requests_ |= resolved_frame != nullptr;
    if (resolved_frame && resolved_frame->is_valid()) {
      const size_t known = plan_nodes_.size();
      DiscoverDraws(*resolved_frame);
      for (size_t n = known; n < plan_nodes_.size(); ++n)
        add_references(*plan_nodes_[n].frame->surface());
      continue;
    }
    add_references(*surface);
  }
}

void SurfaceAggregator::AssignBudgets() {
  // Made once a plan, in client order, so that a node finds its client's by index.
  std::vector<uint32_t>& clients = budget_clients_scratch_;
  clients.clear();
  for (const PlanNode& node : plan_nodes_) {
    if (node.client != browser_client_id_) clients.push_back(node.client);
  }
  std::sort(clients.begin(), clients.end());
  clients.erase(std::unique(clients.begin(), clients.end()), clients.end());
  auto budgets = std::move(client_budgets_).extract();
  budgets.clear();
  for (const uint32_t client : clients) {
    ClientBudget& budget = budgets.emplace_back(client, ClientBudget()).second;
    budget.claim.tie_break = client;
  }
  client_budgets_.replace(std::move(budgets));
  for (PlanNode& node : plan_nodes_) {
    if (node.client == browser_client_id_) continue;
    node.budget = static_cast<uint32_t>(
        std::lower_bound(clients.begin(), clients.end(), node.client) - clients.begin());
  }
}

void SurfaceAggregator::ListInEdges() {
  // In the order they were listed.
  plan_in_edges_.assign(plan_edges_.size(), 0);
  for (PlanNode& node : plan_nodes_) node.in_edge_count = 0;
  for (const PlanEdge& edge : plan_edges_) ++plan_nodes_[edge.to].in_edge_count;
  uint32_t next = 0;
  for (PlanNode& node : plan_nodes_) {
    node.first_in_edge = next;
    next += node.in_edge_count;
    node.in_edge_count = 0;
  }
  for (uint32_t e = 0; e < plan_edges_.size(); ++e) {
    PlanNode& target = plan_nodes_[plan_edges_[e].to];
    plan_in_edges_[target.first_in_edge + target.in_edge_count++] = e;
  }
}

void SurfaceAggregator::ClaimDemands() {
  // Surfaces taken after all that draw them.
  for (auto node = plan_finished_.rbegin(); node != plan_finished_.rend(); ++node) {
    PlanNode& planned = plan_nodes_[*node];
    int64_t instances = planned.plan_root ? 1 : 0;
    const uint32_t owner = planned.client;
    const int64_t each = planned.uncut_each;
    bool first = true;
    for (uint32_t i = 0; i < planned.in_edge_count; ++i) {
      const PlanEdge& edge = plan_edges_[plan_in_edges_[planned.first_in_edge + i]];
      if (edge.closes_cycle) continue;
      const PlanNode& from = plan_nodes_[edge.from];
      instances = AddInstances(instances, from.uncut_instances);
      const PlanNode& payer = PayerOf(from, planned);
      if (payer.client == browser_client_id_ || from.uncut_instances == 0) continue;
      int64_t& demand = ClaimOf(payer).claim.demand;
      demand = base::ClampAdd(
          demand,
          time_scales_.Charge(payer.client, CostOf(from.uncut_instances - (first ? 1 : 0), each)));
      first = false;
    }
    planned.uncut_instances = instances;
    if (owner == browser_client_id_ || instances == 0) continue;
    int64_t& demand = ClaimOf(planned).claim.demand;
    demand = base::ClampAdd(demand, planned.arrival);
    demand = base::ClampAdd(demand, time_scales_.Charge(owner, each));
  }
}

void SurfaceAggregator::DivideAmongClaims() {
  claim_scratch_.clear();
  for (auto& [client, budget] : client_budgets_) {
    if (budget.claimed) claim_scratch_.push_back(&budget.claim);
  }
  const auto same_claim = [](const MaxMinClaim* claim, const MaxMinClaim& last) {
    return claim->tie_break == last.tie_break && claim->demand == last.demand;
  };
  if (cost_capacity_ == last_division_capacity_ &&
      std::equal(claim_scratch_.begin(), claim_scratch_.end(), last_division_.begin(),
                 last_division_.end(), same_claim)) {
    for (size_t i = 0; i < claim_scratch_.size(); ++i)
      claim_scratch_[i]->share = last_division_[i].share;
    return;
  }
  last_division_.clear();
  for (const MaxMinClaim* claim : claim_scratch_) last_division_.push_back(*claim);
  // Reorders the list; the copy above keeps the client order.
  (void)DivideMaxMin(cost_capacity_, claim_scratch_);
  size_t i = 0;
  for (const auto& [client, budget] : client_budgets_) {
    if (budget.claimed) last_division_[i++].share = budget.claim.share;
  }
  last_division_capacity_ = cost_capacity_;
}

void SurfaceAggregator::CarryCredits(bool claimed_only) {
  // Both in client order: one walk finds each client's credit.
  credits_scratch_.clear();
  auto carried = client_credits_.begin();
  for (const auto& [client, budget] : client_budgets_) {
    if (claimed_only && !budget.claimed) continue;
    while (carried != client_credits_.end() && carried->first < client) ++carried;
    const bool had = carried != client_credits_.end() && carried->first == client;
    credits_scratch_.emplace_back(client, had ? carried->second : 0);
  }
  auto storage = std::move(client_credits_).extract();
  client_credits_.replace(std::move(credits_scratch_));
  credits_scratch_ = std::move(storage);
}

void SurfaceAggregator::AccrueCredits() {
  // The clients that claim no share keep no credit.
  CarryCredits(/*claimed_only=*/true);
  auto next_credit = client_credits_.begin();
  for (auto& [client, budget] : client_budgets_) {
    if (!budget.claimed) continue;
    int64_t& credit = (next_credit++)->second;
    // Credit is carried across frames, but never more than a frame's share: a client quiet
    // for a while has not bought a burst beyond it.
    credit = std::min(base::ClampAdd(credit, budget.claim.share), budget.claim.share);
    budget.held = credit < 0;
  }
}

bool SurfaceAggregator::KeepsDrawing(const ResolvedFrameData& frame) const {
  // New, drawn merged until now or let go by the renderer, a surface has nothing to show but a
  // drawing of its frame.
  return frame.has_kept_drawing() &&
         (kept_drawing_query_.is_null() ||
          kept_drawing_query_.Run(frame.GetRootRenderPassData().remapped_id()));
}

bool SurfaceAggregator::ShowsKeptDrawingUnchanged(const PlanNode& planned) const {
  const ResolvedFrameData& frame = *planned.frame;
  const Surface& surface = *frame.surface();
  // What it draws of other surfaces may have changed; a copy reads a drawing made for it.
  return planned.edge_count == 0 && frame.keeps_drawing_of_frame() &&
         frame.kept_drawn_at() > color_spaces_changed_at_ && frame.drawn_ahead_ids().empty() &&
         !surface.HasCopyOutputRequests() && !surface.HasSurfaceAnimationDamage() &&
         KeepsDrawing(frame);
}

ResolvedFrameData* SurfaceAggregator::KeptPredecessor(const ResolvedFrameData& frame) {
  const Surface& surface = *frame.surface();
  if (surface.previous_frame_surface_id() == surface.surface_id()) return nullptr;
  Surface* previous = manager_->GetSurfaceForId(surface.previous_frame_surface_id());
  const auto it = previous ? resolved_frames_.find(previous) : resolved_frames_.end();
  if (it == resolved_frames_.end() || it->second.surface_id() != previous->surface_id() ||
      !it->second.is_valid() || !KeepsDrawing(it->second)) {
    return nullptr;
  }
  (void)it->second.MarkAsUsed();
  return &it->second;
}

void SurfaceAggregator::WalkDraws() {
  for (auto node = plan_finished_.rbegin(); node != plan_finished_.rend(); ++node) {
    PlanNode& planned = plan_nodes_[*node];
    ResolvedFrameData& frame = *planned.frame;
    const uint32_t owner = planned.client;
    const bool browser = owner == browser_client_id_;
    ClientBudget* owner_budget = browser ? nullptr : &BudgetOf(planned);
    // The first instance is the owner's, receiving the frame included.
    int64_t each = 0;
    if (owner_budget) {
      owner_budget->arrival = base::ClampAdd(owner_budget->arrival, planned.arrival);
      owner_budget->spent = base::ClampAdd(owner_budget->spent, planned.arrival);
      planned.held = owner_budget->held && KeepsDrawing(frame);
      // Beyond its share and its frame unchanged since its drawing was kept, it is shown so,
      // held or not: drawing it again would show the same.
      const bool unchanged =
          !planned.held && ShowsKeptDrawingUnchanged(planned) &&
          time_scales_.Charge(owner, planned.uncut_each) > owner_budget->claim.share;
      planned.held |= unchanged;
      // A held client's new surface shows the drawing kept of the surface it took over from:
      // moving to a new surface every frame buys no drawing.
      if (owner_budget->held && !planned.held) {
        planned.shown_instead = KeptPredecessor(frame);
        planned.held = planned.shown_instead != nullptr;
      }
      // Held, with its drawing shown again and none of it copied, a frame is priced only as far
      // as a share can reach, which is all the division asks; drawn, or with passes drawn ahead
      // to keep, as far as the limit.
      const int64_t limit =
          planned.held && !kept_drawing_query_.is_null() && frame.drawn_ahead_ids().empty()
              ? cost_capacity_
              : redraw_limit_;
      frame.ApplyCostBudget(std::max<int64_t>(limit - owner_budget->spent, 0));
      if (frame.over_budget() && !planned.held) TraceRedrawLimit(owner);
      each = unchanged ? 0 : InstanceCost(frame, frame.drawn_cost());
      planned.continues_drawing = frame.drawing_ahead();
      if (planned.held) {
        if (!planned.shown_instead) KeepDrawnAhead(planned);
      } else if (SpreadsRedraw(planned, *owner_budget)) {
        each = DrawAhead(planned, owner_budget->claim.share);
      } else {
        frame.EndDrawingAhead();
      }
      owner_budget->spent += each;
      // Drawn whole while its client is held, it is paid for all the same.
      if (owner_budget->held && !planned.held) {
        owner_budget->redrawn += each;
        planned.redrawn = each;
      }
    } else {
      frame.ApplyCostBudget(ResolvedFrameData::kNoBudget);
    }
    int64_t instances = planned.plan_root ? 1 : 0;
    for (uint32_t i = 0; i < planned.in_edge_count; ++i) {
      const PlanEdge& edge = plan_edges_[plan_in_edges_[planned.first_in_edge + i]];
      if (edge.closes_cycle) continue;
      const PlanNode& from = plan_nodes_[edge.from];
      const BudgetCut& cut = edge.pass->budget_cut();
      const bool drawn = from.instances > 0 && cut.within_budget &&
                         edge.position < cut.kept_embedding_quads;
      int64_t cost = 0;
      ClientBudget* payer = nullptr;
      if (drawn && !browser) {
        // The owner's first instance is paid already.
        cost = CostOf(from.instances - (instances == 0 ? 1 : 0), each);
        const PlanNode& payer_node = PayerOf(from, planned);
        if (payer_node.client != browser_client_id_) payer = &BudgetOf(payer_node);
      }
      const bool past_limit = payer && cost > 0 && cost > redraw_limit_ - payer->spent;
      if (past_limit) TraceRedrawLimit(PayerOf(from.client, owner));
      if (!drawn || past_limit) {
        quad_resolutions_[edge.resolution].frame = nullptr;
        continue;
      }
      if (payer) payer->spent += cost;
      if (planned.shown_instead) quad_resolutions_[edge.resolution].frame = planned.shown_instead;
      instances = AddInstances(instances, from.instances);
    }
    // Drawn nowhere: its first instance costs nothing after all.
    if (instances == 0 && owner_budget) owner_budget->spent -= each;
    planned.instances = instances;
  }
}

void SurfaceAggregator::TraceRedrawLimit(uint32_t client) const {
  TRACE_EVENT_INSTANT1("loom", "SurfaceAggregator::RedrawLimit", TRACE_EVENT_SCOPE_THREAD, "client",
                       client);
}

void SurfaceAggregator::SettleCredits() {
  CarryCredits(/*claimed_only=*/false);
  auto next_credit = client_credits_.begin();
  for (auto& [client, budget] : client_budgets_) {
    int64_t& credit = (next_credit++)->second;
    // Receiving frames costs the display whether or not they are drawn; drawing, the time it
    // takes.
    const int64_t drawn =
        time_scales_.Charge(client, budget.held ? budget.redrawn : budget.spent - budget.arrival);
    const int64_t charged = base::ClampAdd(budget.arrival, drawn);
    credit = base::ClampSub(credit, charged);
    // Beyond its share and in debt after this drawing: it is shown until the debt is paid, so
    // it must be kept. Within its share, it is drawn again next frame whatever it owes.
    const bool beyond_share = charged > budget.claim.share;
    budget.kept_drawing = budget.held || (beyond_share && credit < 0) ? KeptDrawing::kRedraw
                                                                      : KeptDrawing::kNone;
  }
  for (const PlanNode& planned : plan_nodes_) {
    KeptDrawing kept_drawing = KeptDrawing::kNone;
    if (planned.shown_instead) {
      // Its own frame is not drawn.
      planned.shown_instead->SetKeptDrawing(KeptDrawing::kHold, aggregations_planned_);
    } else if (planned.held) {
      kept_drawing = KeptDrawing::kHold;
    } else if (planned.spread) {
      // Drawn at last over its passes drawn ahead: kept, to be shown while the next is drawn.
      kept_drawing = KeptDrawing::kRedraw;
    } else if (planned.client != browser_client_id_) {
      kept_drawing = BudgetOf(planned).kept_drawing;
    }
    planned.frame->SetKeptDrawing(kept_drawing, aggregations_planned_);
  }
  BoundKeptDrawings();
  for (const PlanNode& planned : plan_nodes_) {
    if (!planned.held) continue;
    ResolvedFrameData& kept = planned.shown_instead ? *planned.shown_instead : *planned.frame;
    held_surfaces_.insert(kept.surface_id());
    // A surface it shows moved on: its drawing must be made again even if nothing else changes.
    for (uint32_t e = planned.first_edge; e < planned.first_edge + planned.edge_count; ++e) {
      if (plan_nodes_[plan_edges_[e].to].frame->surface()->HasUndrawnActiveFrame())
        kept.MarkKeptDrawingOutdated();
    }
    holds_undrawn_frames_ |=
        planned.frame->surface()->HasUndrawnActiveFrame() || kept.kept_drawing_outdated();
  }
}

void SurfaceAggregator::BoundKeptDrawings() {
  kept_candidates_.clear();
  for (uint32_t node = 0; node < plan_nodes_.size(); ++node) {
    const PlanNode& planned = plan_nodes_[node];
    const ResolvedFrameData& kept = planned.shown_instead ? *planned.shown_instead : *planned.frame;
    if (!kept.has_kept_drawing()) continue;
    int rank = 0;
    if (planned.held) {
      rank = 1;
    } else if (planned.client != browser_client_id_ && BudgetOf(planned).held) {
      rank = 2;
    }
    kept_candidates_.push_back({.rank = rank,
                                .drawn_at = kept.kept_drawn_at(),
                                .area = KeptAreaOf(kept.GetOutputRect()),
                                .node = node});
  }
  if (kept_candidates_.empty()) return;
  std::stable_sort(kept_candidates_.begin(), kept_candidates_.end(),
                   [](const KeptCandidate& a, const KeptCandidate& b) {
                     return a.rank != b.rank ? a.rank < b.rank : a.drawn_at > b.drawn_at;
                   });
  kept_area_of_client_.clear();
  const int64_t per_client = base::ClampMul(display_area_, kKeptDrawingAreasPerClient);
  int64_t room = base::ClampMul(display_area_, kKeptDrawingAreasInAll);
  for (const KeptCandidate& candidate : kept_candidates_) {
    int64_t& client_area = kept_area_of_client_[plan_nodes_[candidate.node].client];
    if (candidate.area <= room && candidate.area <= per_client - client_area) {
      room -= candidate.area;
      client_area += candidate.area;
      continue;
    }
    DropKeptDrawing(candidate.node, /*shown=*/candidate.rank == 0);
  }
  // Passes drawn ahead have what room the drawings leave.
  kept_area_of_client_.clear();
  for (PlanNode& planned : plan_nodes_) {
    if (planned.ahead_area == 0) continue;
    int64_t& client_area = kept_area_of_client_[planned.client];
    if (planned.ahead_area <= room && planned.ahead_area <= per_client - client_area) {
      room -= planned.ahead_area;
      client_area += planned.ahead_area;
      continue;
    }
    ForgoDrawingAhead(planned);
  }
}

void SurfaceAggregator::DropKeptDrawing(uint32_t node, bool shown) {
  PlanNode& planned = plan_nodes_[node];
  (planned.shown_instead ? planned.shown_instead : planned.frame)->DropKeptDrawing();
  planned.frame->EndDrawingAhead();
  // Not kept, the root pass draws its own quads.
  planned.frame->GetRootRenderPassData().aggregation().ResetAhead();
  if (shown) return;
  TRACE_EVENT_INSTANT1("loom", "SurfaceAggregator::KeptDrawingDropped", TRACE_EVENT_SCOPE_THREAD,
                       "client", planned.client);
  planned.held = false;
  for (uint32_t i = 0; i < planned.in_edge_count; ++i)
    quad_resolutions_[plan_edges_[plan_in_edges_[planned.first_in_edge + i]].resolution].frame =
        nullptr;
  // Not drawn after all.
  int64_t& credit = client_credits_[planned.client];
  credit = base::ClampAdd(credit, time_scales_.Charge(planned.client, planned.redrawn));
}

}  // namespace loom
