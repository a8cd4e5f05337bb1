/*
 * Decides for each frame whether its quads may become DirectComposition layers, and keeps the
 * output surface's layer mode in step with the outcome. A frame either leaves early with its quads
 * untouched or goes through the layer selection, whose candidates then drive a counter of frames
 * without layers. The mode changes only at the end of that path, and a change damages the whole
 * output.
 */
#include "loom/service/display/overlays/overlay_processor_win.h"

#include <limits>
#include <utility>

#include "loom/service/display/output/output_surface.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gl/direct_composition_support.h"

namespace loom {
namespace {

// Searches every pass, not just the root, and one match is enough to let the whole frame through.
bool HasStreamVideoQuad(const AggregatedRenderPassList& render_passes) {
  for (const auto& pass : render_passes) {
    for (const DrawQuad* quad : pass->quad_list) {
      if (quad->material == DrawQuad::Material::kStreamVideoContent) return true;
    }
  }
  return false;
}

}  // namespace

OverlayProcessorWin::OverlayProcessorWin(
    OutputSurface* output_surface,
    std::unique_ptr<DCLayerOverlayProcessor> dc_layer_overlay_processor)
    : output_surface_(output_surface),
      dc_layer_overlay_processor_(std::move(dc_layer_overlay_processor)) {}

OverlayProcessorWin::~OverlayProcessorWin() = default;

void OverlayProcessorWin::ProcessForOverlays(
    DisplayResourceProvider* resource_provider, AggregatedRenderPassList* render_passes,
    const SkM44& output_color_matrix, const FilterOperationsMap& render_pass_filters,
    const FilterOperationsMap& render_pass_backdrop_filters,
    std::vector<gfx::Rect> surface_damage_rect_list,
    OutputSurfaceOverlayPlane* output_surface_plane, std::vector<DCLayerOverlay>* candidates,
    gfx::Rect* damage_rect, std::vector<gfx::Rect>* content_bounds) {
  TRACE_EVENT0("loom", "OverlayProcessorWin::ProcessForOverlays");
  // The root is the last pass, so the list must not be empty.
  const AggregatedRenderPass* root_pass = render_passes->back().get();

  // Copies and captures must see the whole frame in the buffer.
  if (!root_pass->copy_requests.empty() || is_video_capture_enabled_) {
    // The pixels under the previous frame's layers have to be drawn into the buffer now, so their
    // area joins the damage. It is asked for before the overlay state is cleared.
    damage_rect->Union(dc_layer_overlay_processor_->PreviousFrameOverlayDamageContribution());
    dc_layer_overlay_processor_->ClearOverlayState();
    // Leaves before the counter, so a copied or captured frame neither switches the layer mode nor
    // counts as one without layers.
    return;
  }

  // Without 10-bit overlays only stream video may leave an HDR frame.
  if (root_pass->content_color_usage == gfx::ContentColorUsage::kHDR &&
      gl::GetOverlaySupportFlags(DXGI_FORMAT_R10G10B10A2_UNORM) == 0 &&
      !HasStreamVideoQuad(*render_passes)) {
    return;
  }

  const gfx::Rect output_rect = root_pass->output_rect;
  dc_layer_overlay_processor_->Process(
      resource_provider, gfx::RectF(output_rect), render_pass_filters, render_pass_backdrop_filters,
      render_passes, damage_rect, std::move(surface_damage_rect_list), candidates);

  const bool was_using_dc_layers = using_dc_layers_;
  if (candidates->empty()) {
    const int frames_before = frames_since_last_dc_layers_;
    // Saturates: a display may go without layers for longer than the counter can count.
    if (frames_before < std::numeric_limits<int>::max()) ++frames_since_last_dc_layers_;
    // With a limit of 60, the 59th frame in a row without layers sees frames_before = 58 and
    // returns; the 60th sees 59 and goes on to turn the mode off.
    if (frames_before < kNumberOfFramesBeforeDisablingDCLayers - 1) return;
    using_dc_layers_ = false;
  } else {
    using_dc_layers_ = true;
    frames_since_last_dc_layers_ = 0;
  }
  // Compares with the value from before this frame, so the output surface is told only about
  // changes, not on each frame.
  if (was_using_dc_layers != using_dc_layers_) {
    output_surface_->SetEnableDCLayers(using_dc_layers_);
    *damage_rect = output_rect;
  }
}

}  // namespace loom
