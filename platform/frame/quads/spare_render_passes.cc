#include "platform/frame/quads/spare_render_passes.h"

#include <optional>
#include <utility>

#include "platform/base/no_destructor.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {
namespace {

// About what a pass holds however it was filled: itself, and its lists' slots and entries.
size_t BytesOf(const CompositorRenderPass& pass) {
  constexpr size_t kEntry = 2 * sizeof(void*);
  return sizeof(CompositorRenderPass) +
         pass.quad_list.capacity() * (pass.quad_list.slot_size() + kEntry) +
         pass.shared_quad_state_list.capacity() *
             (pass.shared_quad_state_list.slot_size() + kEntry);
}

// As Create() makes it, but for the storage its lists keep.
void Empty(CompositorRenderPass& pass) {
  pass.quad_list.clear();
  pass.shared_quad_state_list.clear();
  pass.copy_requests.clear();
  pass.SetAll(CompositorRenderPassId(), gfx::Rect(), gfx::Rect(), gfx::Transform(),
              cc::FilterOperations(), cc::FilterOperations(), std::nullopt, SubtreeCaptureId(),
              gfx::Size(), SharedElementResourceId(), /*has_transparent_background=*/true,
              /*cache_render_pass=*/false, /*has_damage_from_contributing_content=*/false,
              /*generate_mipmap=*/false, /*has_per_quad_damage=*/false);
}

}  // namespace

// static
SpareRenderPasses& SpareRenderPasses::Get() {
  static base::NoDestructor<SpareRenderPasses> spares;
  return *spares;
}

SpareRenderPasses::SpareRenderPasses() = default;
SpareRenderPasses::~SpareRenderPasses() = default;

std::unique_ptr<CompositorRenderPass> SpareRenderPasses::Take() {
  std::unique_ptr<CompositorRenderPass> pass;
  {
    base::AutoLock hold(lock_);
    if (passes_.empty()) return nullptr;
    pass = std::move(passes_.back());
    passes_.pop_back();
    bytes_ -= BytesOf(*pass);
  }
  // Emptied by the taker: the giver, which draws, has the least time to spare.
  Empty(*pass);
  return pass;
}

void SpareRenderPasses::Give(std::vector<std::unique_ptr<CompositorRenderPass>>& passes) {
  for (std::unique_ptr<CompositorRenderPass>& pass : passes) {
    if (!pass) continue;
    // Requests are answered where they were made.
    pass->copy_requests.clear();
    const size_t bytes = BytesOf(*pass);
    base::AutoLock hold(lock_);
    if (passes_.size() == kMostPasses || bytes_ + bytes > kMostBytes) break;
    bytes_ += bytes;
    passes_.push_back(std::move(pass));
  }
  // What did not fit is freed outside the lock.
  passes.clear();
}

size_t SpareRenderPasses::size_for_testing() const {
  base::AutoLock hold(lock_);
  return passes_.size();
}

}  // namespace loom
