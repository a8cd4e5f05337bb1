#ifndef PLATFORM_FRAME_QUADS_RENDER_PASS_INTERNAL_H_
#define PLATFORM_FRAME_QUADS_RENDER_PASS_INTERNAL_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/quad_list.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/transform.h"

namespace base::trace_event {
class TracedValue;
}

namespace loom {

// What the client's and the display's render passes share: an offscreen target with its
// quads, their shared quad states, filters and copy requests. The pass ids differ in type and
// live in the subclasses.
class LOOM_PLATFORM_EXPORT RenderPassInternal {
 public:
  RenderPassInternal(const RenderPassInternal&) = delete;
  RenderPassInternal& operator=(const RenderPassInternal&) = delete;

  // Appended at the end; quads appended by copy afterwards point at it. Inline: readers make
  // one for every run of quads.
  SharedQuadState* CreateAndAppendSharedQuadState() {
    return shared_quad_state_list.AllocateAndConstruct<SharedQuadState>();
  }

  // In the pass's own space.
  gfx::Rect output_rect;
  gfx::Rect damage_rect;
  gfx::Transform transform_to_root_target;
  cc::FilterOperations filters;
  // Applied to what lies behind the pass, within `backdrop_filter_bounds` when set.
  cc::FilterOperations backdrop_filters;
  std::optional<gfx::RRectF> backdrop_filter_bounds;
  bool has_transparent_background = true;
  // Whether the pass's output should be kept for later frames.
  bool cache_render_pass = false;
  bool has_damage_from_contributing_content = false;
  bool generate_mipmap = false;
  // Whether quads carry damage rects of their own.
  bool has_per_quad_damage = false;

  std::vector<std::unique_ptr<CopyOutputRequest>> copy_requests;
  QuadList quad_list;
  SharedQuadStateList shared_quad_state_list;

 protected:
  RenderPassInternal();
  RenderPassInternal(size_t shared_quad_state_list_size, size_t quad_list_size);
  ~RenderPassInternal();

  // Everything above except the copy requests, quads and shared quad states.
  void CopyPropertiesFrom(const RenderPassInternal& other);

  // Appends a copy of `quad` (of any kind) pointing at the last shared quad state.
  DrawQuad* CopyFromAndAppendDrawQuadInternal(const DrawQuad* quad);

  // Appends copies of `source`'s shared quad states and quads; each copied quad points at the
  // copy of its own shared quad state.
  void CopyQuadsAndStatesFrom(const RenderPassInternal& source);

  void AsValueInto(base::trace_event::TracedValue* value) const;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_RENDER_PASS_INTERNAL_H_
