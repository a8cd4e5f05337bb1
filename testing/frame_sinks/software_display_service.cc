/*
 * Builds the root frame through which a browser embeds other surfaces, giving each cell a
 * translated quad and a matching reference in the frame's metadata.
 */
#include "testing/frame_sinks/software_display_service.h"

#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/gfx/geometry/transform.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {

CompositorFrame MakeEmbeddingFrame(const gfx::Size& size,
                                   const std::vector<std::pair<SurfaceId, gfx::Rect>>& cells) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  CompositorRenderPass* pass = frame.render_pass_list.back().get();
  for (const auto& [id, cell] : cells) {
    // The quad is laid out at the origin and the transform moves it into place: a 100 x 100 cell
    // at (100, 0) gives a rect at (0, 0) and a translation by (100, 0).
    const gfx::Rect rect(cell.size());
    gfx::Transform transform;
    transform.Translate(cell.x(), cell.y());
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                  /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, 0);
    pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>()->SetNew(state, rect, rect, SurfaceRange(id),
                                                             SK_ColorBLACK, false);
    // Added once per cell, so a surface shown in two cells is listed twice.
    frame.metadata.referenced_surfaces.push_back(SurfaceRange(id));
  }
  return frame;
}

}  // namespace loom
