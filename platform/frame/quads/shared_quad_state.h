#ifndef PLATFORM_FRAME_QUADS_SHARED_QUAD_STATE_H_
#define PLATFORM_FRAME_QUADS_SHARED_QUAD_STATE_H_

#include <cstddef>
#include <optional>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/skia/sk_blend_mode.h"

namespace base::trace_event {
class TracedValue;
}

namespace loom {

// What a run of consecutive quads of one layer have in common: where they go in the pass's
// target, how they are clipped, masked and blended.
class LOOM_PLATFORM_EXPORT SharedQuadState {
 public:
  // Inline: readers build one for every run of quads. Provided, not defaulted: every member has
  // its own initialiser, and a value-initialised state is then not zeroed whole first.
  SharedQuadState() {}
  SharedQuadState(const SharedQuadState& other);
  SharedQuadState& operator=(const SharedQuadState& other);
  ~SharedQuadState() = default;

  // Leaves `is_fast_rounded_corner`, `de_jelly_delta_y` and `overlay_damage_index` alone.
  void SetAll(const gfx::Transform& quad_to_target_transform, const gfx::Rect& quad_layer_rect,
              const gfx::Rect& visible_quad_layer_rect, const gfx::MaskFilterInfo& mask_filter_info,
              const std::optional<gfx::Rect>& clip_rect, bool are_contents_opaque, float opacity,
              SkBlendMode blend_mode, int sorting_context_id);

  void AsValueInto(base::trace_event::TracedValue* value) const;

  friend bool operator==(const SharedQuadState&, const SharedQuadState&) = default;

  gfx::Transform quad_to_target_transform;
  // The layer's bounds in its own space, and the part of it that is visible.
  gfx::Rect quad_layer_rect;
  gfx::Rect visible_quad_layer_rect;
  gfx::MaskFilterInfo mask_filter_info;
  // In target space.
  std::optional<gfx::Rect> clip_rect;
  bool are_contents_opaque = true;
  float opacity = 1.0f;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  // Non-zero for layers that share a 3-D rendering context.
  int sorting_context_id = 0;
  bool is_fast_rounded_corner = false;
  float de_jelly_delta_y = 0.0f;
  // Position of this state's damage in the frame's surface damage rect list.
  std::optional<size_t> overlay_damage_index;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_SHARED_QUAD_STATE_H_
