/*
 * Draws one render pass's bitmap into the current canvas as an image shader over the unit square,
 * so the canvas matrix must already map that square to the quad, and current_paint_ and
 * current_sampling_ must be set for it.
 */
#include "loom/service/display/display_resource_provider_software.h"
#include "loom/service/display/software_renderer.h"
#include "loom/service/display/software_renderer_util.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/skia/sk_shader.h"
#include "platform/skia/sk_tile_mode.h"
#include "platform/skia/skia_conversions.h"

namespace loom {

void SoftwareRenderer::DrawRenderPassQuad(const AggregatedRenderPassDrawQuad* quad) {
  const SkBitmap* source_bitmap = RenderPassBitmap(quad->render_pass_id);
  if (!source_bitmap) return;

  const SkRect dest_rect = QuadVertexSkRect();
  const SkRect dest_visible_rect =
      ScaleProportional(gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));
  const SkRect content_rect = gfx::RectFToSkRect(quad->tex_coord_rect);
  // Maps to the whole quad, not its visible part, so that a partly visible quad crops the content
  // instead of squeezing it. With a tex_coord_rect of 200 x 100 at 0,0, the point (100, 50) lands
  // on the origin.
  const SkMatrix content_matrix = SkMatrix::RectToRect(content_rect, dest_rect);

  sk_sp<SkImage> content = ImageOverPixels(*source_bitmap);
  if (!content) return;
  if (quad->mask_resource_id()) {
    DisplayResourceProviderSoftware::ScopedReadLockSkImage mask_lock(
        resource_provider(), quad->mask_resource_id(), kPremul_SkAlphaType);
    if (!mask_lock.sk_image()) return;
  }
  // Clamping repeats the edge pixels where filtering samples past the bitmap's border.
  current_paint_.setShader(
      content->makeShader(SkTileMode::kClamp, SkTileMode::kClamp, current_sampling_,
                          content_matrix));
  current_canvas_->drawRect(dest_visible_rect, current_paint_);
  // The image reads the pass's pixels in place; it must not outlive this draw.
  current_paint_.setShader(nullptr);
}

}  // namespace loom
