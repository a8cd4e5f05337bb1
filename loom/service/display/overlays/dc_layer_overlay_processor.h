#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_DC_LAYER_OVERLAY_PROCESSOR_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_DC_LAYER_OVERLAY_PROCESSOR_H_

#include <cstddef>
#include <vector>

#include "loom/service/display/overlays/dc_layer_overlay.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gl/gpu_switching_observer.h"

namespace loom {

struct DebugRendererSettings;
class DisplayResourceProvider;

// Why a quad of a supported kind did or did not become a layer; histogram values.
enum class DCLayerResult {
  kDCLayerSuccess = 0,
  kDCLayerFailedUnsupportedQuad = 1,
  kDCLayerFailedBlendMode = 2,
  kDCLayerFailedResourceNotOverlay = 3,
  kDCLayerFailedTransform = 5,
  kDCLayerFailedTransparentUnderlay = 6,
  kDCLayerFailedTooManyOverlays = 8,
  kDCLayerFailedBackdropFilters = 11,
  kMaxValue = kDCLayerFailedBackdropFilters,
};

// Picks the video and texture quads of the root pass that the system compositor shows as
// layers above (overlays) or below (underlays) the display's buffer, takes them out of the
// pass and trims the root damage to what the layers leave to redraw. Compositor thread only.
class DCLayerOverlayProcessor : public ui::GpuSwitchingObserver {
 public:
  using FilterOperationsMap = OverlayProcessorInterface::FilterOperationsMap;

  // Without `skip_initialization`, asks the platform for hardware overlay support and keeps
  // asking whenever displays come and go.
  DCLayerOverlayProcessor(const DebugRendererSettings* debug_settings,
                          int allowed_yuv_overlay_count, bool skip_initialization);
  DCLayerOverlayProcessor(const DCLayerOverlayProcessor&) = delete;
  DCLayerOverlayProcessor& operator=(const DCLayerOverlayProcessor&) = delete;

  // ui::GpuSwitchingObserver:
  void OnGpuSwitched(gl::GpuPreference active_gpu_heuristic) override {}
  void OnDisplayAdded() override;
  void OnDisplayRemoved() override;
  void OnDisplayMetricsChanged() override {}

  ~DCLayerOverlayProcessor() override;

  // Moves the chosen quads of the root pass into `dc_layer_overlays` (appended) and rewrites
  // `damage_rect`. `display_rect` is the root pass's output rect.
  virtual void Process(DisplayResourceProvider* resource_provider, const gfx::RectF& display_rect,
                       const FilterOperationsMap& render_pass_filters,
                       const FilterOperationsMap& render_pass_backdrop_filters,
                       AggregatedRenderPassList* render_passes, gfx::Rect* damage_rect,
                       std::vector<gfx::Rect> surface_damage_rect_list,
                       std::vector<DCLayerOverlay>* dc_layer_overlays);

  void UpdateHasHwOverlaySupport();
  // Forgets the previous frame's layers, so that the next frame with layers redraws them.
  void ClearOverlayState();
  gfx::Rect PreviousFrameOverlayDamageContribution() const;
  bool IsPreviousFrameUnderlayRect(const gfx::Rect& quad_rectangle, size_t index) const;

  bool has_hw_overlay_support() const { return has_hw_overlay_support_; }
  int allowed_yuv_overlay_count() const { return allowed_yuv_overlay_count_; }

 private:
  struct OverlayRect {
    friend bool operator==(const OverlayRect&, const OverlayRect&) = default;

    gfx::Rect rect;
    bool is_overlay = false;
  };

  // Where the second walk continues after a candidate.
  struct Position {
    QuadList::Iterator it;
    size_t index = 0;
  };

  DCLayerResult ValidateQuad(DisplayResourceProvider* resource_provider,
                             const FilterOperationsMap& render_pass_backdrop_filters,
                             const std::vector<gfx::Rect>& backdrop_filter_rects,
                             const DrawQuad* quad);
  bool IsOccludedByQuadsBefore(const gfx::Rect& target_rect, QuadList::ConstIterator begin,
                               QuadList::ConstIterator end,
                               const FilterOperationsMap& render_pass_filters) const;
  gfx::Rect OccludingDamageRect(const DrawQuad* quad, const gfx::Rect& target_rect) const;
  DCLayerOverlay MakeLayer(const AggregatedRenderPass& root_pass, const DrawQuad* quad);
  Position UpdateDCLayerOverlays(const gfx::RectF& display_rect, AggregatedRenderPass* root_pass,
                                 Position candidate, const gfx::Rect& target_rect, bool is_overlay,
                                 gfx::Rect* damage_rect,
                                 std::vector<DCLayerOverlay>* dc_layer_overlays);
  QuadList::Iterator ProcessForOverlay(const gfx::RectF& display_rect,
                                       AggregatedRenderPass* root_pass, QuadList::Iterator it);
  void ProcessForUnderlay(const gfx::RectF& display_rect, AggregatedRenderPass* root_pass,
                          const gfx::Rect& quad_rectangle, QuadList::Iterator it,
                          size_t layer_index, gfx::Rect* damage_rect, DCLayerOverlay* layer);
  void RemoveOverlayDamageRect(const DrawQuad* quad);
  void UpdateRootDamageRect(const gfx::RectF& display_rect, gfx::Rect* damage_rect);
  void InsertDebugBorderDrawQuad(const std::vector<DCLayerOverlay>& dc_layer_overlays,
                                 AggregatedRenderPass* root_pass, const gfx::RectF& display_rect,
                                 gfx::Rect* damage_rect);

  bool has_hw_overlay_support_ = true;
  const int allowed_yuv_overlay_count_;
  int processed_yuv_overlay_count_ = 0;
  const DebugRendererSettings* const debug_settings_;
  bool previous_frame_underlay_is_opaque_ = true;
  gfx::RectF previous_display_rect_;
  std::vector<size_t> damages_to_be_removed_;
  std::vector<OverlayRect> previous_frame_overlay_rects_;
  std::vector<OverlayRect> current_frame_overlay_rects_;
  std::vector<gfx::Rect> surface_damage_rect_list_;
  base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  // Made once on the owning thread, so that notifications on other threads only copy it.
  base::WeakPtr<DCLayerOverlayProcessor> weak_this_;
  base::WeakPtrFactory<DCLayerOverlayProcessor> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_DC_LAYER_OVERLAY_PROCESSOR_H_
