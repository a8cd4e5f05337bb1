/*
 * Passes the current frame's overlays on to GL and the context support, drawing nothing itself. DC
 * layers go out in list order, each as a colour space call followed by a schedule call, with their
 * resources locked into pending_overlay_resources_ on the way. The output surface goes out
 * separately, as a single plane at z-order 0.
 */
#include <memory>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

// The locks taken here ride with the frame's swap until the system compositor lets go.
void GLRenderer::ScheduleDCLayers() {
  for (const DCLayerOverlay& overlay : current_frame().overlay_list) {
    GLuint textures[DCLayerOverlay::kMaxResources] = {};
    // The first resource decides for the whole layer: when it is invalid, both textures stay 0 and
    // nothing is locked, yet the layer is still scheduled.
    if (overlay.resources[0] != kInvalidResourceId) {
      for (int i = 0; i < DCLayerOverlay::kMaxResources; ++i) {
        if (overlay.resources[i] == kInvalidResourceId) continue;
        auto lock = std::make_unique<OverlayLock>(resource_provider_gl(), overlay.resources[i]);
        // Read before the move below, which leaves lock empty.
        textures[i] = lock->texture_id();
        pending_overlay_resources_.push_back(std::move(lock));
      }
    }
    gl_->SetColorSpaceMetadataTALVENOR(textures[0], &overlay.color_space);
    const gfx::Rect& content = overlay.content_rect;
    const gfx::Rect& quad = overlay.quad_rect;
    const gfx::Transform& transform = overlay.transform;
    // The record holds a clip only for a clipped layer; an unclipped one sends no rect.
    const gfx::Rect clip = overlay.clip_rect.value_or(gfx::Rect());
    // The transform is sent as its 2x2 part row by row, then the x and y translation.
    gl_->ScheduleDCLayerTALVENOR(
        textures[0], textures[1], overlay.z_order, content.x(), content.y(), content.width(),
        content.height(), quad.x(), quad.y(), quad.width(), quad.height(), transform.rc(0, 0),
        transform.rc(0, 1), transform.rc(1, 0), transform.rc(1, 1), transform.rc(0, 3),
        transform.rc(1, 3), overlay.clip_rect.has_value(), clip.x(), clip.y(), clip.width(),
        clip.height(), static_cast<GLuint>(overlay.protected_video_type));
  }
}

void GLRenderer::ScheduleOutputSurfaceAsOverlay() {
  const auto& plane = current_frame().output_surface_plane;
  // The frame may carry no plane, and the context may offer no support object.
  if (!plane || !context_support_) return;
  context_support_->ScheduleOverlayPlane(
      /*plane_z_order=*/0, plane->transform, output_surface_->GetOverlayTextureId(),
      gfx::ToNearestRect(plane->display_rect), plane->uv_rect, plane->enable_blending,
      plane->gpu_fence_id);
}

}  // namespace loom
