#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_UTIL_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_UTIL_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/aggregation/resolved_frame_data.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/surfaces/surface.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

class AggregatedRenderPass;
class CopyOutputRequest;
class SharedQuadState;

// What the parts of the surface aggregator share while they copy passes and quads.
namespace surface_aggregator_util {

// A pass that must be redrawn whole: its damage is not narrowed to the frame's.
bool NeedsFullRedraw(const AggregationPassData& data);

// The client a pass of `surface` is counted against in the renderer's per-frame caps: none when
// the surface is the browser's, a client id of the root surface's.
std::optional<uint32_t> ClientOfPass(const SurfaceId& surface, const SurfaceId& root_surface);

// The identity or a translation by finite offsets.
bool TranslatesFinitely(const gfx::Transform& transform);

// a × b; most transforms met while copying are the identity or translations, which cost no
// 4x4 product.
gfx::Transform Concat(const gfx::Transform& a, const gfx::Transform& b);

// a × b, bit for bit the 4x4 product, which a product of finite translations needs no sum for.
gfx::Transform Product(const gfx::Transform& a, const gfx::Transform& b);

// `rect` through the inverse of `translation`, the identity or a translation, when that moves
// by whole pixels: every edge moves by the same whole number, which is all that inverting and
// projecting come to. nullopt for other offsets, and where an edge would leave the int range.
// Inline: asked for every run of quads copied.
inline std::optional<gfx::Rect> MovedByInverseWholeTranslation(const gfx::Transform& translation,
                                                               const gfx::Rect& rect) {
  constexpr double kLargestOffset = 1 << 30;
  const double dx = translation.rc(0, 3);
  const double dy = translation.rc(1, 3);
  // Written so that NaN fails too.
  if (!(std::abs(dx) <= kLargestOffset && std::abs(dy) <= kLargestOffset)) return std::nullopt;
  const int x = static_cast<int>(dx);
  const int y = static_cast<int>(dy);
  if (x != dx || y != dy) return std::nullopt;
  int left;
  int top;
  // The far edges are only checked: the rect keeps its size.
  int right;
  int bottom;
  if (__builtin_sub_overflow(rect.x(), x, &left) || __builtin_sub_overflow(rect.y(), y, &top) ||
      __builtin_sub_overflow(rect.right(), x, &right) ||
      __builtin_sub_overflow(rect.bottom(), y, &bottom)) {
    return std::nullopt;
  }
  return gfx::Rect(left, top, rect.width(), rect.height());
}

// The first of the sorted [first, last) not less than `value`, found by steps that double from
// `first` and a binary search within the last: next to `first`, as the next of a sorted list of
// lookups mostly is, it costs a comparison or two, and far off no more than a binary search.
template <typename Iterator, typename Value, typename Less>
Iterator LowerBoundFrom(Iterator first, Iterator last, const Value& value, Less less) {
  std::ptrdiff_t step = 1;
  while (first != last && less(*first, value)) {
    if (last - first <= step) return std::lower_bound(first + 1, last, value, less);
    if (!less(first[step], value)) return std::lower_bound(first + 1, first + step, value, less);
    first += step;
    step *= 2;
  }
  return first;
}

// A transform that places many states, with its shape asked once for all their products.
class Placement {
 public:
  // `translates` says the transform is known to be the identity or a translation already.
  explicit Placement(const gfx::Transform& transform, bool translates = false);

  const gfx::Transform& transform() const { return transform_; }
  // Sets `identity`, which holds the identity, to transform() × b, as Concat does. Returns
  // whether the product is known to be the identity or a translation.
  bool SetToConcat(const gfx::Transform& b, gfx::Transform& identity) const;

 private:
  const gfx::Transform& transform_;
  const bool translates_;
  // The identity: a translation by zero.
  const bool by_zero_;
  // A translation by finite offsets, asked once for all the products.
  const bool finite_;
};

// Moves the requests filed under `pass_id`, in order, to the end of `destination`.
void MoveCopyRequestsOfPass(CompositorRenderPassId pass_id, Surface::CopyRequestsMap& copy_requests,
                            std::vector<std::unique_ptr<CopyOutputRequest>>& destination);

// Marks the passes that nothing reaches from the root pass of `resolved_frame` but that a copy
// draws: those with requests, in `copy_requests` or still on the pass, and what they draw.
void MarkPassesDrawnForCopies(ResolvedFrameData& resolved_frame,
                              const Surface::CopyRequestsMap& copy_requests);

// Appends a copy of `source` placed by `target` × `quad_to_target_transform`, its clip mapped
// into the target and narrowed by `added_clip_rect`, under `mask_filter_info`, or under its own
// mask placed by `target` when that is null. Sets
// `*translates`, unless null, to whether the state's transform is known to be the identity or
// a translation.
SharedQuadState* AppendTransformedSharedQuadState(
    const SharedQuadState& source, const gfx::Transform& quad_to_target_transform,
    const Placement& target, const gfx::Rect& quad_layer_rect,
    const gfx::Rect& visible_quad_layer_rect, const std::optional<gfx::Rect>& added_clip_rect,
    const MaskFilterInfoExt* mask_filter_info, AggregatedRenderPass* dest_pass,
    bool* translates = nullptr);

}  // namespace surface_aggregator_util
}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_UTIL_H_
