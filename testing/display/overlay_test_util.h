#ifndef TESTING_DISPLAY_OVERLAY_TEST_UTIL_H_
#define TESTING_DISPLAY_OVERLAY_TEST_UTIL_H_

#include <cstddef>
#include <optional>

#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/video_types.h"

namespace loom {

// How a quad that may become an overlay sits in its pass.
struct OverlayQuadState {
  gfx::Transform transform;
  std::optional<gfx::Rect> clip_rect;
  float opacity = 1.0f;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  gfx::RRectF rounded_corners;
  std::optional<size_t> overlay_damage_index;
};

// Appends a shared quad state for a quad of `rect`.
SharedQuadState* AddOverlayQuadState(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                     const OverlayQuadState& state);

// Each appends a quad that needs no blending, with its own shared quad state.
YUVVideoDrawQuad* AddYUVVideoQuad(
    AggregatedRenderPass* pass, const gfx::Rect& rect, ResourceId y_plane, ResourceId uv_plane,
    const OverlayQuadState& state = {},
    gfx::ProtectedVideoType protected_video_type = gfx::ProtectedVideoType::kClear);
TextureDrawQuad* AddTextureQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                ResourceId resource, const OverlayQuadState& state = {});
StreamVideoDrawQuad* AddStreamVideoQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                        ResourceId resource, const OverlayQuadState& state = {});

}  // namespace loom

#endif  // TESTING_DISPLAY_OVERLAY_TEST_UTIL_H_
