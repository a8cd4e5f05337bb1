/*
 * Picks the overlay processor for a display and holds the parts that don't depend on which one was
 * picked. Two static helpers describe the output surface as a plane and record damage statistics;
 * neither keeps any state. The remaining virtual methods are defaults that do nothing or return a
 * neutral value, so a processor overrides just those it has work for.
 */
#include "loom/service/display/overlays/overlay_processor_interface.h"

#include <algorithm>

#include "loom/service/display/overlays/dc_layer_overlay_processor.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/overlays/overlay_processor_win.h"
#include "platform/base/metrics/histogram_functions.h"

namespace loom {
namespace {

// Float sizes this small count as empty.
constexpr float kTrivialUvSize = 1.0f / (1 << 20);

// The comparison also turns negative values and NaN into 0.
float NonTrivialUv(float value) { return value > kTrivialUvSize ? value : 0.0f; }

}  // namespace

OverlayProcessorInterface::OutputSurfaceOverlayPlane::OutputSurfaceOverlayPlane() = default;
OverlayProcessorInterface::OutputSurfaceOverlayPlane::OutputSurfaceOverlayPlane(
    const OutputSurfaceOverlayPlane& other) = default;
OverlayProcessorInterface::OutputSurfaceOverlayPlane&
OverlayProcessorInterface::OutputSurfaceOverlayPlane::operator=(
    const OutputSurfaceOverlayPlane& other) = default;
OverlayProcessorInterface::OutputSurfaceOverlayPlane::~OutputSurfaceOverlayPlane() = default;

// Returns a processor in either case, so callers need no null check: without a window or DC layer
// support they get the stub.
std::unique_ptr<OverlayProcessorInterface> OverlayProcessorInterface::CreateOverlayProcessor(
    OutputSurface* output_surface, HWND window, const OutputSurface::Capabilities& capabilities,
    DisplayCompositorMemoryAndTaskController* display_controller,
    gpu::SharedImageInterface* shared_image_interface, const RendererSettings& renderer_settings,
    const DebugRendererSettings* debug_settings) {
  if (!window || !capabilities.supports_dc_layers) return std::make_unique<OverlayProcessorStub>();
  // A second YUV overlay is allowed only when the hardware reports support for two.
  const int allowed_yuv_overlay_count = capabilities.supports_two_yuv_hardware_overlays ? 2 : 1;
  return std::make_unique<OverlayProcessorWin>(
      output_surface,
      std::make_unique<DCLayerOverlayProcessor>(debug_settings, allowed_yuv_overlay_count,
                                                /*skip_initialization=*/false));
}

// The buffer may be larger than the viewport, and the UV rect then selects its top-left part. A
// viewport of 800 x 600 in a 1024 x 1024 buffer gives a UV extent of 0.78125 x 0.5859375. Both
// dimensions of resource_size must be nonzero, as they are divisors. The fence, rounded corners
// and damage rect keep their defaults.
OverlayProcessorInterface::OutputSurfaceOverlayPlane
OverlayProcessorInterface::ProcessOutputSurfaceAsOverlay(const gfx::Size& viewport_size,
                                                         const gfx::Size& resource_size,
                                                         const gfx::BufferFormat& buffer_format,
                                                         const gfx::ColorSpace& color_space,
                                                         bool has_alpha, float opacity,
                                                         const gpu::Mailbox& mailbox) {
  OutputSurfaceOverlayPlane plane;
  plane.transform = gfx::OVERLAY_TRANSFORM_NONE;
  // Negative viewport dimensions are clamped, so the display rect can be empty but not inverted.
  plane.display_rect = gfx::RectF(0.0f, 0.0f, std::max(viewport_size.width(), 0),
                                  std::max(viewport_size.height(), 0));
  const float uv_width =
      static_cast<float>(viewport_size.width()) / static_cast<float>(resource_size.width());
  const float uv_height =
      static_cast<float>(viewport_size.height()) / static_cast<float>(resource_size.height());
  plane.uv_rect = gfx::RectF(0.0f, 0.0f, NonTrivialUv(uv_width), NonTrivialUv(uv_height));
  plane.resource_size = resource_size;
  plane.format = buffer_format;
  plane.color_space = color_space;
  plane.enable_blending = has_alpha;
  plane.opacity = opacity;
  plane.mailbox = mailbox;
  plane.priority_hint = gfx::OverlayPriorityHint::kRegular;
  return plane;
}

// The two kinds go to separate histograms. For an overlay the sample is just whether any damage is
// left, and has_occluding_surface_damage is ignored.
void OverlayProcessorInterface::RecordOverlayDamageRectHistograms(bool is_overlay,
                                                                  bool has_occluding_surface_damage,
                                                                  bool zero_damage_rect) {
  if (is_overlay) {
    base::UmaHistogramBoolean("Loom.DisplayCompositor.RootDamageRect.Overlay", !zero_damage_rect);
    return;
  }
  // 2 was once a bucket of its own and stays unused.
  int sample = 0;
  // Samples are 0 for no damage, 1 for damage without an occluding surface and 3 for damage with
  // one. The 4 passed below is the exclusive upper bound, so it must grow with any new sample
  // value.
  if (!zero_damage_rect) sample = has_occluding_surface_damage ? 3 : 1;
  base::UmaHistogramExactLinear("Loom.DisplayCompositor.RootDamageRect.Underlay", sample, 4);
}

bool OverlayProcessorInterface::DisableSplittingQuads() const { return false; }

OverlayProcessorInterface::~OverlayProcessorInterface() = default;

// Leaves the caller's list as it is, so a caller can't rely on it being cleared.
void OverlayProcessorInterface::TakeOverlayCandidates(std::vector<DCLayerOverlay>* candidate_list) {
}

void OverlayProcessorInterface::ScheduleOverlays(DisplayResourceProvider* resource_provider) {}

void OverlayProcessorInterface::OverlayPresentationComplete() {}

void OverlayProcessorInterface::SetDisplayTransformHint(gfx::OverlayTransform transform) {}

void OverlayProcessorInterface::SetViewportSize(const gfx::Size& size) {}

void OverlayProcessorInterface::SetFrameSequenceNumber(uint64_t frame_sequence_number) {}

void OverlayProcessorInterface::SetIsVideoCaptureEnabled(bool enabled) {}

// Reports success unless a subclass overrides it.
gfx::CALayerResult OverlayProcessorInterface::GetCALayerErrorCode() const {
  return gfx::kCALayerSuccess;
}

}  // namespace loom
