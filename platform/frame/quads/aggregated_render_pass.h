#ifndef PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_H_
#define PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/render_pass_internal.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gfx/content_color_usage.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"

namespace loom {

// A render pass of the frame a display draws, built by aggregating client passes.
class LOOM_PLATFORM_EXPORT AggregatedRenderPass : public RenderPassInternal {
 public:
  AggregatedRenderPass();
  // Sized for that many shared quad states and quads before the lists grow.
  AggregatedRenderPass(size_t shared_quad_state_list_size, size_t quad_list_size);
  ~AggregatedRenderPass();

  void SetNew(AggregatedRenderPassId id, const gfx::Rect& output_rect, const gfx::Rect& damage_rect,
              const gfx::Transform& transform_to_root_target);
  void SetAll(AggregatedRenderPassId id, const gfx::Rect& output_rect, const gfx::Rect& damage_rect,
              const gfx::Transform& transform_to_root_target, const cc::FilterOperations& filters,
              const cc::FilterOperations& backdrop_filters,
              const std::optional<gfx::RRectF>& backdrop_filter_bounds,
              gfx::ContentColorUsage content_color_usage, bool has_transparent_background,
              bool cache_render_pass, bool has_damage_from_contributing_content,
              bool generate_mipmap);

  // The pass's properties under a new id, without quads or copy requests.
  std::unique_ptr<AggregatedRenderPass> Copy(AggregatedRenderPassId new_id) const;
  // Everything but the copy requests, which answer only once.
  std::unique_ptr<AggregatedRenderPass> DeepCopy() const;

  template <typename DrawQuadType>
  DrawQuadType* CreateAndAppendDrawQuad() {
    static_assert(!std::is_same_v<DrawQuadType, CompositorRenderPassDrawQuad>,
                  "aggregated passes draw aggregated passes");
    return quad_list.AllocateAndConstruct<DrawQuadType>();
  }

  // Copies point at the last shared quad state of this pass. Render-pass quads are copied
  // with the calls below, which give them the pass id of this frame.
  DrawQuad* CopyFromAndAppendDrawQuad(const DrawQuad* quad);
  AggregatedRenderPassDrawQuad* CopyFromAndAppendRenderPassDrawQuad(
      const CompositorRenderPassDrawQuad* quad, AggregatedRenderPassId render_pass_id);
  AggregatedRenderPassDrawQuad* CopyFromAndAppendRenderPassDrawQuad(
      const AggregatedRenderPassDrawQuad* quad, AggregatedRenderPassId render_pass_id);

  // Puts a solid-colour quad with the same geometry in place of the quad at `at`. It replaces
  // the pixels under it rather than blending over them (anti-aliasing off), so that overlays
  // can show through; when its shared quad state would blend differently or claim opaque
  // contents for a translucent colour, it gets a copy of that state that says so.
  SolidColorDrawQuad* ReplaceExistingQuadWithSolidColor(QuadList::Iterator at, SkColor color,
                                                        SkBlendMode blend_mode);

  void AsValueInto(base::trace_event::TracedValue* value) const;

  AggregatedRenderPassId id;
  gfx::ContentColorUsage content_color_usage = gfx::ContentColorUsage::kSRGB;
  // The pass the aggregator adds last to convert the frame into the output's colour space.
  bool is_color_conversion_pass = false;
  // The renderer's texture of this pass holds what earlier frames drew of it: the quads draw
  // over those pixels, in the order they would have had in one frame, instead of over a clear.
  // Without that texture the pass is not drawn.
  bool continues_kept_drawing = false;
  // The client whose surface the pass comes from, among which the renderer shares its per-frame
  // caps; none for the browser's own passes and those the display adds.
  std::optional<uint32_t> client_id;

  // Whose content the quads from `first_quad` on are, up to the next run: the renderer charges
  // drawing them to that client. Before the first run, and with none, they are `client_id`'s.
  struct QuadOwnerRun {
    size_t first_quad = 0;
    std::optional<uint32_t> client;
  };
  std::vector<QuadOwnerRun> quad_owners;
  // The quads appended next are `client`'s.
  void NoteQuadOwner(std::optional<uint32_t> client);
};

// A display frame's passes in drawing order, the root pass last.
using AggregatedRenderPassList = std::vector<std::unique_ptr<AggregatedRenderPass>>;

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_AGGREGATED_RENDER_PASS_H_
