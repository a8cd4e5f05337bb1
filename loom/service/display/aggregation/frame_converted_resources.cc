#include "loom/service/display/aggregation/frame_converted_resources.h"

#include <algorithm>
#include <utility>

#include "loom/service/display/aggregation/client_frame_cost.h"

namespace loom {
namespace {

bool Converted(const TransferableResource& resource) {
  return resource.color_space.IsValid() && resource.color_space != gfx::ColorSpace::CreateSRGB();
}

int64_t ClampedArea(const gfx::Size& size) {
  constexpr int kSide = client_frame_cost::kCostLargestSide;
  return int64_t{std::clamp(size.width(), 0, kSide)} * std::clamp(size.height(), 0, kSide);
}

}  // namespace

FrameConvertedResources::FrameConvertedResources() = default;
FrameConvertedResources::~FrameConvertedResources() = default;

void FrameConvertedResources::StartFrame(const std::vector<TransferableResource>& resources) {
  std::swap(current_, previous_);
  current_.clear();
  new_.clear();
  for (const TransferableResource& resource : resources) {
    if (!Converted(resource)) continue;
    current_.push_back(resource.id);
    if (!std::binary_search(previous_.begin(), previous_.end(), resource.id))
      new_.push_back({resource.id, ClampedArea(resource.size)});
  }
  std::sort(current_.begin(), current_.end());
  std::sort(new_.begin(), new_.end(), [](const New& a, const New& b) { return a.id < b.id; });
}

int64_t FrameConvertedResources::TakeNewPixels(ResourceId id) {
  auto it = std::lower_bound(new_.begin(), new_.end(), id,
                             [](const New& entry, ResourceId id) { return entry.id < id; });
  if (it == new_.end() || it->id != id) return 0;
  return std::exchange(it->pixels, 0);
}

}  // namespace loom
