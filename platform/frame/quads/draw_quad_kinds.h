/*
 * Turns a quad's run-time material into a compile-time class, and so includes the full definition
 * of each kind. A caller passes an object with a templated call operator, and the switch runs it
 * for the one matching kind. This matters because DrawQuad has no virtual destructor or copy, so
 * the concrete type has to be recovered from material.
 */
#ifndef PLATFORM_FRAME_QUADS_DRAW_QUAD_KINDS_H_
#define PLATFORM_FRAME_QUADS_DRAW_QUAD_KINDS_H_

#include "platform/base/check.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/quads/picture_draw_quad.h"
#include "platform/frame/quads/shared_element_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/video_hole_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"

namespace loom {

// Calls `visitor.template operator()<Kind>()` with the quad class that `material` names, so
// that code which copies or sizes quads by kind is written once. A quad without a kind is a
// broken invariant.
template <typename Visitor>
void VisitDrawQuadKind(DrawQuad::Material material, Visitor&& visitor) {
  using Material = DrawQuad::Material;
  // All twelve calls are compiled whichever one runs, so the visitor must be valid for each kind.
  // They must return void too, since this function does; results go out through what the visitor
  // captures. A new material needs a case here and its header above.
  switch (material) {
    case Material::kDebugBorder:
      return visitor.template operator()<DebugBorderDrawQuad>();
    case Material::kPictureContent:
      return visitor.template operator()<PictureDrawQuad>();
    case Material::kCompositorRenderPass:
      return visitor.template operator()<CompositorRenderPassDrawQuad>();
    case Material::kAggregatedRenderPass:
      return visitor.template operator()<AggregatedRenderPassDrawQuad>();
    case Material::kSolidColor:
      return visitor.template operator()<SolidColorDrawQuad>();
    case Material::kSharedElement:
      return visitor.template operator()<SharedElementDrawQuad>();
    case Material::kStreamVideoContent:
      return visitor.template operator()<StreamVideoDrawQuad>();
    case Material::kSurfaceContent:
      return visitor.template operator()<SurfaceDrawQuad>();
    case Material::kTextureContent:
      return visitor.template operator()<TextureDrawQuad>();
    case Material::kTiledContent:
      return visitor.template operator()<TileDrawQuad>();
    case Material::kYuvVideoContent:
      return visitor.template operator()<YUVVideoDrawQuad>();
    case Material::kVideoHole:
      return visitor.template operator()<VideoHoleDrawQuad>();
    // Leaves the switch for the failure below, where a value outside the enumerators also ends up.
    case Material::kInvalid:
      break;
  }
  // The cast is needed to print the number, as a scoped enum does not convert by itself.
  NOTREACHED() << "quad without a kind: " << static_cast<int>(material);
}

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_DRAW_QUAD_KINDS_H_
