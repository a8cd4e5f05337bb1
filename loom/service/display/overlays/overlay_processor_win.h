#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_WIN_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_WIN_H_

#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/overlays/dc_layer_overlay_processor.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"

namespace loom {

class OutputSurface;

// The processor of a display that presents through DirectComposition: decides per frame
// whether layers may be used, runs the layer selection, and turns the output surface's layer
// mode on with the first layer and off after a long run of frames without any.
class OverlayProcessorWin final : public OverlayProcessorInterface {
 public:
  // Consecutive frames without layers after which the layer mode goes off.
  static constexpr int kNumberOfFramesBeforeDisablingDCLayers = 60;

  OverlayProcessorWin(OutputSurface* output_surface,
                      std::unique_ptr<DCLayerOverlayProcessor> dc_layer_overlay_processor);
  ~OverlayProcessorWin() override;

  bool IsOverlaySupported() const override { return true; }
  gfx::Rect GetPreviousFrameOverlaysBoundingRect() const override { return gfx::Rect(); }
  gfx::Rect GetAndResetOverlayDamage() override { return gfx::Rect(); }
  bool NeedsSurfaceDamageRectList() const override { return true; }
  void ProcessForOverlays(DisplayResourceProvider* resource_provider,
                          AggregatedRenderPassList* render_passes, const SkM44& output_color_matrix,
                          const FilterOperationsMap& render_pass_filters,
                          const FilterOperationsMap& render_pass_backdrop_filters,
                          std::vector<gfx::Rect> surface_damage_rect_list,
                          OutputSurfaceOverlayPlane* output_surface_plane,
                          std::vector<DCLayerOverlay>* candidates, gfx::Rect* damage_rect,
                          std::vector<gfx::Rect>* content_bounds) override;
  void AdjustOutputSurfaceOverlay(
      std::optional<OutputSurfaceOverlayPlane>* output_surface_plane) override {}
  void TakeOverlayCandidates(std::vector<DCLayerOverlay>* candidate_list) override {}
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override {}
  void SetViewportSize(const gfx::Size& size) override {}
  void SetFrameSequenceNumber(uint64_t frame_sequence_number) override {}
  void SetIsVideoCaptureEnabled(bool enabled) override { is_video_capture_enabled_ = enabled; }

  bool using_dc_layers() const { return using_dc_layers_; }
  int frames_since_last_dc_layers() const { return frames_since_last_dc_layers_; }
  DCLayerOverlayProcessor* dc_layer_overlay_processor() const {
    return dc_layer_overlay_processor_.get();
  }

 private:
  OutputSurface* const output_surface_;
  bool using_dc_layers_ = false;
  int frames_since_last_dc_layers_ = 0;
  const std::unique_ptr<DCLayerOverlayProcessor> dc_layer_overlay_processor_;
  bool is_video_capture_enabled_ = false;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_WIN_H_
