#include "loom/service/display/aggregation/frame_color_spaces.h"

#include <algorithm>

namespace loom {

FrameColorSpaces::FrameColorSpaces() = default;
FrameColorSpaces::~FrameColorSpaces() = default;

void FrameColorSpaces::StartFrame() {
  std::swap(current_, previous_);
  current_.clear();
  new_count_ = 0;
}

void FrameColorSpaces::Add(const gfx::ColorSpace& space) {
  // Most resources of a frame share one space: the last one answers without a walk.
  if (!current_.empty() && current_.back() == space) return;
  if (!space.IsValid() || space == gfx::ColorSpace::CreateSRGB()) return;
  if (std::find(current_.begin(), current_.end(), space) != current_.end()) return;
  if (current_.size() < kMostKept) current_.push_back(space);
  if (std::find(previous_.begin(), previous_.end(), space) == previous_.end()) ++new_count_;
}

}  // namespace loom
