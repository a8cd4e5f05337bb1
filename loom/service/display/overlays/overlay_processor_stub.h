/*
 * Answers every overlay question with no and leaves each frame as it came in. The class holds no
 * state, so its methods can be called in any order and nothing set through one affects another.
 * What it does not override, such as DisableSplittingQuads, comes from the base class.
 */
#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_STUB_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_STUB_H_

#include <optional>
#include <vector>

#include "loom/service/display/overlays/overlay_processor_interface.h"

namespace loom {

// The processor of displays without overlays: every frame is drawn as it is.
class OverlayProcessorStub final : public OverlayProcessorInterface {
 public:
  // What a window-system layer tree reports when no layers are used.
  static constexpr gfx::CALayerResult kCALayerResult = static_cast<gfx::CALayerResult>(32);

  OverlayProcessorStub() = default;
  ~OverlayProcessorStub() override = default;

  bool IsOverlaySupported() const override { return false; }
  gfx::Rect GetPreviousFrameOverlaysBoundingRect() const override { return gfx::Rect(); }
  gfx::Rect GetAndResetOverlayDamage() override { return gfx::Rect(); }
  // The list would go unread, since ProcessForOverlays ignores all its arguments.
  bool NeedsSurfaceDamageRectList() const override { return false; }
  // Passes, damage, candidates and content bounds keep the values the caller put in; nothing is
  // cleared, so a caller that wants empty outputs must pass them empty.
  void ProcessForOverlays(DisplayResourceProvider* resource_provider,
                          AggregatedRenderPassList* render_passes,
                          const SkM44& output_color_matrix,
                          const FilterOperationsMap& render_pass_filters,
                          const FilterOperationsMap& render_pass_backdrop_filters,
                          std::vector<gfx::Rect> surface_damage_rect_list,
                          OutputSurfaceOverlayPlane* output_surface_plane,
                          std::vector<DCLayerOverlay>* candidates, gfx::Rect* damage_rect,
                          std::vector<gfx::Rect>* content_bounds) override {}
  void AdjustOutputSurfaceOverlay(
      std::optional<OutputSurfaceOverlayPlane>* output_surface_plane) override {}
  void TakeOverlayCandidates(std::vector<DCLayerOverlay>* candidate_list) override {}
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override {}
  void SetViewportSize(const gfx::Size& size) override {}
  void SetFrameSequenceNumber(uint64_t frame_sequence_number) override {}
  void SetIsVideoCaptureEnabled(bool enabled) override {}
  // Overridden because the inherited answer is kCALayerSuccess, which would read as if layers had
  // been used.
  gfx::CALayerResult GetCALayerErrorCode() const override { return kCALayerResult; }
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_STUB_H_
