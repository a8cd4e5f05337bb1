#include "loom/service/display/direct_renderer_frame_caps.h"

#include <algorithm>
#include <utility>

#include "platform/base/numerics/clamped_math.h"
#include "platform/cc/base/math_util.h"

namespace loom {

DirectRendererFrameCaps::DirectRendererFrameCaps() = default;
DirectRendererFrameCaps::~DirectRendererFrameCaps() = default;

int64_t DirectRendererFrameCaps::PassBudgetPixels(const gfx::Size& device_viewport_size) {
  constexpr int64_t kScreens = 4;
  constexpr int64_t kLeastPixels = int64_t{4096} * 4096;
  return std::max(kScreens * device_viewport_size.GetArea(), kLeastPixels);
}

int64_t DirectRendererFrameCaps::FilterBudgetPixels(const gfx::Size& device_viewport_size) {
  constexpr int64_t kScreens = 4;
  constexpr int64_t kLeastPixels = int64_t{1024} * 1024;
  return std::max(kScreens * device_viewport_size.GetArea(), kLeastPixels);
}

void DirectRendererFrameCaps::BeginPassAdmission(const gfx::Size& device_viewport_size) {
  candidates_.clear();
  pass_shares_.Reset({kMostPassBackingsPerFrame, PassBudgetPixels(device_viewport_size)});
}

void DirectRendererFrameCaps::AddPassCandidate(const AggregatedRenderPass& pass, int64_t pixels) {
  candidates_.push_back({pixels, pass.id, pass.client_id});
  // Each backing costs a target switch, a clear and a sampling however small it is: tiny
  // passes cannot take the frame by their number either.
  pass_shares_.AddDemand(pass.client_id, {1, pixels});
}

void DirectRendererFrameCaps::AdmitPasses() {
  pass_shares_.Divide();
  std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
    return a.pixels != b.pixels ? a.pixels < b.pixels : a.id < b.id;
  });
  std::vector<AggregatedRenderPassId> refused;
  for (const Candidate& candidate : candidates_) {
    if (!pass_shares_.Spend(candidate.client, {1, candidate.pixels}))
      refused.push_back(candidate.id);
  }
  refused_passes_ = base::flat_set<AggregatedRenderPassId>(std::move(refused));
}

void DirectRendererFrameCaps::ShareFilters(const AggregatedRenderPassList& render_passes,
                                           const gfx::Size& device_viewport_size) {
  filter_shares_.Reset({kMostFilterOperationsPerFrame, FilterBudgetPixels(device_viewport_size)});
  std::vector<std::pair<AggregatedRenderPassId, FrameCapShares::Client>> pass_clients;
  pass_clients.reserve(render_passes.size());
  for (const std::unique_ptr<AggregatedRenderPass>& pass : render_passes) {
    pass_clients.emplace_back(pass->id, pass->client_id);
    if (!pass->filters.IsEmpty())
      filter_shares_.AddDemand(pass->client_id, {1, FilterPixelsAskedBy(*pass)});
    if (!pass->backdrop_filters.IsEmpty())
      filter_shares_.AddDemand(pass->client_id, {1, FilterPixelsAskedBy(*pass)});
  }
  filter_shares_.Divide();
  // Sorted once rather than inserted one by one: a client may send thousands of passes.
  pass_clients_ =
      base::flat_map<AggregatedRenderPassId, FrameCapShares::Client>(std::move(pass_clients));
}

// The pass's size on the display, twice over: a filter reads and writes about that much. A
// client whose filters outgrow the guess spends the rest from what no share holds.
int64_t DirectRendererFrameCaps::FilterPixelsAskedBy(const AggregatedRenderPass& pass) {
  const gfx::Rect shown =
      cc::MathUtil::MapEnclosingClippedRect(pass.transform_to_root_target, pass.output_rect);
  return base::ClampMul(shown.size().GetArea(), int64_t{2});
}

bool DirectRendererFrameCaps::SpendFilterPixels(AggregatedRenderPassId render_pass_id,
                                                int64_t pixels, int64_t operations) {
  // Each filtered result or backdrop copy is a surface, a read-back and a draw however small
  // it is: tiny ones cannot take the frame by their number either.
  auto client = pass_clients_.find(render_pass_id);
  return filter_shares_.Spend(
      client == pass_clients_.end() ? FrameCapShares::Client() : client->second,
      {operations, pixels});
}

}  // namespace loom
