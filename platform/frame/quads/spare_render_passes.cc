#include "platform/frame/quads/spare_render_passes.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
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

// All a pass holds once it has let go of the rest: itself and its lists' storage.
size_t BytesOf(const CompositorRenderPass& pass) {
  return sizeof(CompositorRenderPass) + pass.quad_list.allocated_bytes() +
         pass.shared_quad_state_list.allocated_bytes();
}

// Whether all a pass holds beyond itself is its lists' storage, once it lets go of its copy
// requests and filters. Quads that own more (a picture's display list) come from no client; a
// pass of them is freed rather than kept.
bool HoldsOnlyLists(const CompositorRenderPass& pass) {
  return !pass.quad_list.may_own_more() && !pass.shared_quad_state_list.may_own_more();
}

// Requests are answered where they were made. Filters are the client's to size (any number of
// operations, an alpha threshold's shape of any length) and serve no later frame, so they are
// freed when the pass is kept rather than held until it is taken.
void LetGoOfAllButLists(CompositorRenderPass& pass) {
  pass.copy_requests = decltype(pass.copy_requests)();
  pass.filters = cc::FilterOperations();
  pass.backdrop_filters = cc::FilterOperations();
}

// Calls `visit(block, bytes)` for the memory of a kept pass that no one may use until it is
// taken: its lists' elements and order, and the pass but for the lists' own members, which
// the leak checker reads to find those blocks (it takes no pointer from poisoned memory, and
// nothing else left in the pass points to the heap).
template <typename Visit>
void ForEachGuardedBlock(const CompositorRenderPass& pass, Visit visit) {
  pass.quad_list.ForEachStorageBlock(visit);
  pass.shared_quad_state_list.ForEachStorageBlock(visit);
  const auto* begin = reinterpret_cast<const std::byte*>(&pass);
  const auto* end = begin + sizeof(pass);
  const auto* quads = reinterpret_cast<const std::byte*>(&pass.quad_list);
  const auto* states = reinterpret_cast<const std::byte*>(&pass.shared_quad_state_list);
  const std::byte* lists_begin = std::min(quads, states);
  const std::byte* lists_end =
      std::max(quads + sizeof(pass.quad_list), states + sizeof(pass.shared_quad_state_list));
  visit(begin, static_cast<size_t>(lists_begin - begin));
  visit(lists_end, static_cast<size_t>(end - lists_end));
}

// A kept pass is poisoned, so that the address sanitizer still reports a use of it, or of its
// quads and states, after its frame was replaced, as it would had the pass been freed.
void Poison(const CompositorRenderPass& pass) {
  ForEachGuardedBlock(
      pass, [](const void* block, size_t bytes) { ASAN_POISON_MEMORY_REGION(block, bytes); });
}

void Unpoison(const CompositorRenderPass& pass) {
  ForEachGuardedBlock(
      pass, [](const void* block, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(block, bytes); });
}

// As Create() makes it, but for the storage its lists keep.
void Empty(CompositorRenderPass& pass) {
  pass.quad_list.clear();
  pass.shared_quad_state_list.clear();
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

SpareRenderPasses::~SpareRenderPasses() {
  for (const std::unique_ptr<CompositorRenderPass>& pass : passes_) Unpoison(*pass);
}

std::unique_ptr<CompositorRenderPass> SpareRenderPasses::Take() {
  std::unique_ptr<CompositorRenderPass> pass;
  {
    base::AutoLock hold(lock_);
    if (passes_.empty()) return nullptr;
    pass = std::move(passes_.back());
    passes_.pop_back();
    Unpoison(*pass);
    bytes_ -= BytesOf(*pass);
  }
  // Emptied by the taker: the giver, which draws, has the least time to spare.
  Empty(*pass);
  return pass;
}

void SpareRenderPasses::Give(std::vector<std::unique_ptr<CompositorRenderPass>>& passes) {
  for (std::unique_ptr<CompositorRenderPass>& pass : passes) {
    if (!pass || !HoldsOnlyLists(*pass)) continue;
    LetGoOfAllButLists(*pass);
    const size_t bytes = BytesOf(*pass);
    base::AutoLock hold(lock_);
    if (passes_.size() == kMostPasses || bytes_ + bytes > kMostBytes) break;
    bytes_ += bytes;
    // Before it is in the list: from then on another thread may take it.
    Poison(*pass);
    passes_.push_back(std::move(pass));
  }
  // What did not fit is freed outside the lock.
  passes.clear();
}

size_t SpareRenderPasses::size_for_testing() const {
  base::AutoLock hold(lock_);
  return passes_.size();
}

size_t SpareRenderPasses::bytes_for_testing() const {
  base::AutoLock hold(lock_);
  return bytes_;
}

}  // namespace loom
