/*
 * Builds single quads for overlay tests. Each quad helper first appends a shared quad state made
 * from an OverlayQuadState and then a quad set up with it, so placement, clip and blending live in
 * the state and not in the quad. The quad's rect also gives the size of its texture or video, so
 * contents are unscaled before the transform. The returned pointers belong to the pass.
 */
#include "testing/display/overlay_test_util.h"

#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/mask_filter_info.h"

namespace loom {

SharedQuadState* AddOverlayQuadState(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                     const OverlayQuadState& state) {
  SharedQuadState* shared = pass->CreateAndAppendSharedQuadState();
  // The rect is both layer rect and visible rect, so only the state's clip rect can cut the quad.
  // Contents count as opaque even at an opacity of 0.5, since opacity is passed on its own. The
  // final 0 is the sorting context id.
  shared->SetAll(state.transform, rect, rect, gfx::MaskFilterInfo(state.rounded_corners),
                 state.clip_rect, /*are_contents_opaque=*/true, state.opacity, state.blend_mode, 0);
  shared->overlay_damage_index = state.overlay_damage_index;
  return shared;
}

YUVVideoDrawQuad* AddYUVVideoQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                  ResourceId y_plane, ResourceId uv_plane,
                                  const OverlayQuadState& state,
                                  gfx::ProtectedVideoType protected_video_type) {
  SharedQuadState* shared = AddOverlayQuadState(pass, rect, state);
  auto* quad = pass->CreateAndAppendDrawQuad<YUVVideoDrawQuad>();
  // The one `uv_plane` resource is given for both U and V, and the invalid id means there is no
  // alpha plane. Both planes are declared at the full size of the rect, so they share the same
  // coordinates.
  quad->SetNew(shared, rect, rect, /*needs_blending=*/false, gfx::RectF(rect), gfx::RectF(rect),
               rect.size(), rect.size(), y_plane, uv_plane, uv_plane, kInvalidResourceId,
               gfx::ColorSpace::CreateREC709(), 0.0f, 1.0f, 8);
  quad->protected_video_type = protected_video_type;
  return quad;
}

TextureDrawQuad* AddTextureQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                ResourceId resource, const OverlayQuadState& state) {
  SharedQuadState* shared = AddOverlayQuadState(pass, rect, state);
  auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
  const float vertex_opacity[4] = {1, 1, 1, 1};
  // The coordinates (0,0) to (1,1) cover the whole resource, and vertex opacities of 1 leave all
  // fading to the shared state.
  quad->SetNew(shared, rect, rect, /*needs_blending=*/false, resource, false, gfx::PointF(0, 0),
               gfx::PointF(1, 1), SK_ColorTRANSPARENT, vertex_opacity, false, false, false,
               gfx::ProtectedVideoType::kClear);
  quad->resource_size_in_pixels = rect.size();
  return quad;
}

StreamVideoDrawQuad* AddStreamVideoQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                        ResourceId resource, const OverlayQuadState& state) {
  SharedQuadState* shared = AddOverlayQuadState(pass, rect, state);
  auto* quad = pass->CreateAndAppendDrawQuad<StreamVideoDrawQuad>();
  quad->SetNew(shared, rect, rect, resource, rect.size(), gfx::PointF(0, 0), gfx::PointF(1, 1));
  return quad;
}

}  // namespace loom
