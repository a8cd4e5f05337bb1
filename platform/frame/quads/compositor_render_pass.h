#ifndef PLATFORM_FRAME_QUADS_COMPOSITOR_RENDER_PASS_H_
#define PLATFORM_FRAME_QUADS_COMPOSITOR_RENDER_PASS_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/ids/shared_element_resource_id.h"
#include "platform/frame/ids/subtree_capture_id.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/render_pass_internal.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// A render pass of a client's frame.
class LOOM_PLATFORM_EXPORT CompositorRenderPass : public RenderPassInternal {
 public:
  ~CompositorRenderPass();

  static std::unique_ptr<CompositorRenderPass> Create();
  // Sized for that many shared quad states and quads before the lists grow.
  static std::unique_ptr<CompositorRenderPass> Create(size_t shared_quad_state_list_size,
                                                      size_t quad_list_size);

  void SetNew(CompositorRenderPassId id, const gfx::Rect& output_rect, const gfx::Rect& damage_rect,
              const gfx::Transform& transform_to_root_target);
  void SetAll(CompositorRenderPassId id, const gfx::Rect& output_rect, const gfx::Rect& damage_rect,
              const gfx::Transform& transform_to_root_target, const cc::FilterOperations& filters,
              const cc::FilterOperations& backdrop_filters,
              const std::optional<gfx::RRectF>& backdrop_filter_bounds,
              SubtreeCaptureId subtree_capture_id, const gfx::Size& subtree_size,
              SharedElementResourceId shared_element_resource_id, bool has_transparent_background,
              bool cache_render_pass, bool has_damage_from_contributing_content,
              bool generate_mipmap, bool has_per_quad_damage);

  // Everything but the copy requests, which answer only once.
  std::unique_ptr<CompositorRenderPass> DeepCopy() const;

  template <typename DrawQuadType>
  DrawQuadType* CreateAndAppendDrawQuad() {
    static_assert(!std::is_same_v<DrawQuadType, AggregatedRenderPassDrawQuad>,
                  "client passes draw client passes");
    return quad_list.AllocateAndConstruct<DrawQuadType>();
  }

  // Copies point at the last shared quad state of this pass.
  DrawQuad* CopyFromAndAppendDrawQuad(const DrawQuad* quad);
  CompositorRenderPassDrawQuad* CopyFromAndAppendRenderPassDrawQuad(
      const CompositorRenderPassDrawQuad* quad, CompositorRenderPassId render_pass_id);

  CompositorRenderPassId id;
  // Names the layer subtree this pass draws, for capturing it alone.
  SubtreeCaptureId subtree_capture_id;
  // The size of that subtree's content within `output_rect`.
  gfx::Size subtree_size;
  SharedElementResourceId shared_element_resource_id;

 private:
  CompositorRenderPass(size_t shared_quad_state_list_size, size_t quad_list_size);
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_COMPOSITOR_RENDER_PASS_H_
