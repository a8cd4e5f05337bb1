/*
 * Sets the contract between a display's frame drawing and whichever overlay processor the factory
 * picks. ProcessForOverlays is the central step: it receives the render passes, colour matrix,
 * filters and surface damage, and passes results back through its pointer arguments. The output
 * surface travels beside the candidates as a plane of its own, which ProcessOutputSurfaceAsOverlay
 * can build. Processors must implement the pure virtual methods, while the hooks for scheduling,
 * presentation and display settings have defaults.
 */
#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_INTERFACE_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_INTERFACE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/overlays/dc_layer_overlay.h"
#include "platform/base/containers/flat_map.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/ca_layer_result.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/overlay_priority_hint.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gpu/mailbox.h"
#include "platform/skia/sk_m44.h"
#include "platform/win/windef.h"

namespace gpu {
class SharedImageInterface;
}

namespace loom {

// These types are used here only by pointer or reference, so code that touches their members has
// to include their definitions itself.
struct DebugRendererSettings;
class DisplayCompositorMemoryAndTaskController;
class DisplayResourceProvider;
struct RendererSettings;

// Takes quads of the root pass out of a frame and presents them as separate layers, adjusting
// the root damage. One per display; runs on the compositor thread.
class OverlayProcessorInterface {
 public:
  using FilterOperationsMap = base::flat_map<AggregatedRenderPassId, const cc::FilterOperations*>;

  // The output surface's own buffer described as a plane.
  struct OutputSurfaceOverlayPlane {
    OutputSurfaceOverlayPlane();
    // Declaring the copy operations suppresses the implicit moves, so even std::move on a plane
    // makes a memberwise copy. A new field is copied without further work.
    OutputSurfaceOverlayPlane(const OutputSurfaceOverlayPlane& other);
    OutputSurfaceOverlayPlane& operator=(const OutputSurfaceOverlayPlane& other);
    ~OutputSurfaceOverlayPlane();

    gfx::OverlayTransform transform = gfx::OVERLAY_TRANSFORM_NONE;
    // In display pixels.
    gfx::RectF display_rect;
    // Normalised to the buffer size.
    gfx::RectF uv_rect;
    // The size that uv_rect is relative to: a UV width of 0.5 with a width of 1024 means 512
    // buffer pixels.
    gfx::Size resource_size;
    gfx::BufferFormat format = gfx::BufferFormat::RGBA_8888;
    gfx::ColorSpace color_space;
    // ProcessOutputSurfaceAsOverlay sets this from the buffer's alpha flag alone; an opacity below
    // 1 doesn't turn it on.
    bool enable_blending = false;
    float opacity = 1.0f;
    // Set by the renderer once the root pass is drawn.
    uint32_t gpu_fence_id = 0;
    gpu::Mailbox mailbox;
    gfx::OverlayPriorityHint priority_hint = gfx::OverlayPriorityHint::kRegular;
    // Stays at its default in a plane from ProcessOutputSurfaceAsOverlay, so a caller that wants
    // rounding must set it afterwards.
    gfx::RRectF rounded_corners;
    // The part of the buffer that changed in this frame, in buffer pixels; absent when the
    // whole buffer is presented. Written on the GPU side just before the plane is scheduled.
    std::optional<gfx::Rect> damage_rect;
  };

  // The caller owns the result, which is not null even when overlays can't be used.
  static std::unique_ptr<OverlayProcessorInterface> CreateOverlayProcessor(
      OutputSurface* output_surface, HWND window, const OutputSurface::Capabilities& capabilities,
      DisplayCompositorMemoryAndTaskController* display_controller,
      gpu::SharedImageInterface* shared_image_interface, const RendererSettings& renderer_settings,
      const DebugRendererSettings* debug_settings);

  // Static, so the plane can be built without a processor. Everything it needs comes in as
  // arguments, and the result is returned by value.
  static OutputSurfaceOverlayPlane ProcessOutputSurfaceAsOverlay(
      const gfx::Size& viewport_size, const gfx::Size& resource_size,
      const gfx::BufferFormat& buffer_format, const gfx::ColorSpace& color_space, bool has_alpha,
      float opacity, const gpu::Mailbox& mailbox);

  // The caller states whether the frame had an overlay or an underlay; the occlusion flag matters
  // only for an underlay with damage left.
  static void RecordOverlayDamageRectHistograms(bool is_overlay, bool has_occluding_surface_damage,
                                                bool zero_damage_rect);

  virtual bool DisableSplittingQuads() const;
  // Must be virtual, because the factory hands processors out as pointers to this base and they
  // are deleted through it.
  virtual ~OverlayProcessorInterface();
  virtual bool IsOverlaySupported() const = 0;
  virtual gfx::Rect GetPreviousFrameOverlaysBoundingRect() const = 0;
  virtual gfx::Rect GetAndResetOverlayDamage() = 0;
  virtual bool NeedsSurfaceDamageRectList() const = 0;
  // The damage list is taken by value, so an implementation may alter or consume its own copy. The
  // filter maps hold raw pointers, so the filters must stay alive for at least the length of the
  // call.
  virtual void ProcessForOverlays(DisplayResourceProvider* resource_provider,
                                  AggregatedRenderPassList* render_passes,
                                  const SkM44& output_color_matrix,
                                  const FilterOperationsMap& render_pass_filters,
                                  const FilterOperationsMap& render_pass_backdrop_filters,
                                  std::vector<gfx::Rect> surface_damage_rect_list,
                                  OutputSurfaceOverlayPlane* output_surface_plane,
                                  std::vector<DCLayerOverlay>* candidates, gfx::Rect* damage_rect,
                                  std::vector<gfx::Rect>* content_bounds) = 0;
  // Takes a pointer to the optional rather than to the plane, so an implementation can clear the
  // plane altogether as well as edit it.
  virtual void AdjustOutputSurfaceOverlay(
      std::optional<OutputSurfaceOverlayPlane>* output_surface_plane) = 0;
  // This and the setters and hooks below are optional: the base versions ignore their arguments
  // and change nothing.
  virtual void TakeOverlayCandidates(std::vector<DCLayerOverlay>* candidate_list);
  virtual void ScheduleOverlays(DisplayResourceProvider* resource_provider);
  virtual void OverlayPresentationComplete();
  virtual void SetDisplayTransformHint(gfx::OverlayTransform transform);
  virtual void SetViewportSize(const gfx::Size& size);
  virtual void SetFrameSequenceNumber(uint64_t frame_sequence_number);
  virtual void SetIsVideoCaptureEnabled(bool enabled);
  virtual gfx::CALayerResult GetCALayerErrorCode() const;

 protected:
  // Protected, since an instance exists only as part of a concrete processor.
  OverlayProcessorInterface() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_INTERFACE_H_
