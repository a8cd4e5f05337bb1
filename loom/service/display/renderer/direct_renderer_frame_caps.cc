#include "loom/service/display/renderer/direct_renderer_frame_caps.h"

#include <algorithm>
#include <utility>

#include "platform/base/trace_event/trace_event.h"

namespace loom {
namespace {

void TraceRefusal(const char* name, const FrameCapAllowance::Client& client) {
  TRACE_EVENT_INSTANT1("loom", name, TRACE_EVENT_SCOPE_THREAD, "client",
                       client ? static_cast<int64_t>(*client) : int64_t{-1});
}

}  // namespace

DirectRendererFrameCaps::DirectRendererFrameCaps() = default;
DirectRendererFrameCaps::~DirectRendererFrameCaps() = default;

int64_t DirectRendererFrameCaps::PassBudgetPixels(const gfx::Size& device_viewport_size) {
  constexpr int64_t kScreens = 4;
  constexpr int64_t kLeastPixels = int64_t{4096} * 4096;
  return std::max(kScreens * device_viewport_size.GetArea(), kLeastPixels);
}

int64_t DirectRendererFrameCaps::FilterBudgetPixels(const gfx::Size& device_viewport_size) {
  // Eight: a stack of full-screen layers that each blur what lies behind them, as dialogs over
  // dialogs do, is drawn whole.
  constexpr int64_t kScreens = 8;
  constexpr int64_t kLeastPixels = int64_t{1024} * 1024;
  return std::max(kScreens * device_viewport_size.GetArea(), kLeastPixels);
}

void DirectRendererFrameCaps::BeginPassAdmission(const gfx::Size& device_viewport_size) {
  candidates_.clear();
  backings_.Reset({kMostPassBackingsPerClient, PassBudgetPixels(device_viewport_size)});
}

void DirectRendererFrameCaps::AddPassCandidate(const AggregatedRenderPass& pass, int64_t pixels) {
  candidates_.push_back({pixels, candidates_.size(), pass.id, pass.client_id});
}

void DirectRendererFrameCaps::AdmitPasses() {
  // Of passes alike in size, the outer first: refused, an inner one leaves out a part of what
  // its client shows, an outer one all that it draws, its client's root the client whole.
  std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
    return a.pixels != b.pixels ? a.pixels < b.pixels : a.position > b.position;
  });
  std::vector<AggregatedRenderPassId> refused;
  for (const Candidate& candidate : candidates_) {
    // Each backing costs a target switch, a clear and a sampling however small it is: tiny
    // passes cannot pass the limit by their number either.
    if (backings_.Spend(candidate.client, {1, candidate.pixels})) continue;
    TraceRefusal("DirectRenderer::PassBackingRefused", candidate.client);
    refused.push_back(candidate.id);
  }
  refused_passes_ = base::flat_set<AggregatedRenderPassId>(std::move(refused));
}

void DirectRendererFrameCaps::BeginFilters(const AggregatedRenderPassList& render_passes,
                                           const gfx::Size& device_viewport_size) {
  filters_.Reset({kMostFilterOperationsPerClient, FilterBudgetPixels(device_viewport_size)});
  std::vector<std::pair<AggregatedRenderPassId, FrameCapAllowance::Client>> pass_clients;
  pass_clients.reserve(render_passes.size());
  for (const std::unique_ptr<AggregatedRenderPass>& pass : render_passes)
    pass_clients.emplace_back(pass->id, pass->client_id);
  // Sorted once rather than inserted one by one: a client may send thousands of passes.
  pass_clients_ =
      base::flat_map<AggregatedRenderPassId, FrameCapAllowance::Client>(std::move(pass_clients));
}

bool DirectRendererFrameCaps::SpendFilterPixels(AggregatedRenderPassId render_pass_id,
                                                int64_t pixels, int64_t operations) {
  // Each filtered result or backdrop copy is a surface, a read-back and a draw however small
  // it is: tiny ones cannot pass the limit by their number either.
  auto found = pass_clients_.find(render_pass_id);
  const FrameCapAllowance::Client client =
      found == pass_clients_.end() ? FrameCapAllowance::Client() : found->second;
  if (filters_.Spend(client, {operations, pixels})) return true;
  TraceRefusal("DirectRenderer::FilterRefused", client);
  return false;
}

}  // namespace loom
