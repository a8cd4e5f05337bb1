#ifndef LOOM_SERVICE_DISPLAY_SKIA_RENDERER_H_
#define LOOM_SERVICE_DISPLAY_SKIA_RENDERER_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "loom/service/display/direct_renderer.h"
#include "loom/service/display/display_resource_provider_skia.h"
#include "loom/service/display/read_lock_fence.h"
#include "loom/service/display/skia_renderer_draw_quad_params.h"
#include "loom/service/display/skia_renderer_image_batch.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_filter.h"

namespace loom {

class SkiaOutputSurface;

// The renderer of a display whose output is a Skia output surface: records every pass on a
// canvas the output surface hands out, keeps non-root passes in shared images of its own,
// and unlocks the resources a frame read with the sync token of the flush that sent the
// frame's work to the GPU thread. Lives on the compositor thread.
class SkiaRenderer : public DirectRenderer {
 public:
  // Signalled on the GPU thread once the work of the frame it was installed for has run.
  class FrameReadLockFence : public ReadLockFence {
   public:
    FrameReadLockFence();

    void Set() override;
    bool HasPassed() override;

    bool is_set() const { return set_; }
    void Signal() { event_.Signal(); }

   private:
    ~FrameReadLockFence() override;

    bool set_ = false;
    base::WaitableEvent event_{base::WaitableEvent::ResetPolicy::kManual,
                               base::WaitableEvent::InitialState::kNotSignaled};
  };

  struct RenderPassBacking {
    gfx::Size size;
    bool generate_mipmap = false;
    gfx::ColorSpace color_space;
    ResourceFormat format = BGRA_8888;
    gpu::Mailbox mailbox;
  };

  SkiaRenderer(const RendererSettings* settings, const DebugRendererSettings* debug_settings,
               OutputSurface* output_surface, DisplayResourceProviderSkia* resource_provider,
               OverlayProcessorInterface* overlay_processor,
               SkiaOutputSurface* skia_output_surface);
  ~SkiaRenderer() override;

  void SwapBuffers(SwapFrameData swap_frame_data) override;
  void SwapBuffersSkipped() override;
  void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) override;

 protected:
  bool CanPartialSwap() override;
  void UpdateRenderPassTextures(const AggregatedRenderPassList& render_passes_in_draw_order,
                                const RenderPassRequirementsMap& requirements) override;
  void AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                          const RenderPassRequirements& requirements) override;
  bool IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const override;
  gfx::Size GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) override;
  void BindFramebufferToOutputSurface() override;
  void BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) override;
  void SetScissorTestRect(const gfx::Rect& scissor_rect) override;
  void PrepareSurfaceForPass(SurfaceInitializationMode initialization_mode,
                             const gfx::Rect& render_pass_scissor) override;
  void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) override;
  void BeginDrawingFrame() override;
  void FinishDrawingFrame() override;
  void FinishDrawingQuadList() override;
  bool FlippedFramebuffer() const override;
  void EnsureScissorTestEnabled() override;
  void EnsureScissorTestDisabled() override;
  void DidChangeVisibility() override;
  void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                           std::unique_ptr<CopyOutputRequest> request) override;
  void GenerateMipmap() override;

 private:
  bool IsDrawingRootPass() const;
  void ClearCanvas();
  // Sends the recorded work to the GPU thread and unlocks what it read behind its token.
  void FlushOutputSurface();
  void InstallNewReadLockFence();

  // Quad drawing.
  void DrawQuadInternal(const DrawQuad* quad, SkiaDrawQuadParams* params);
  void DrawColoredQuad(SkColor4f color, SkiaDrawQuadParams* params);
  void PrepareCanvas(const std::optional<gfx::Rect>& scissor_rect,
                     const std::optional<SkRRect>& rounded_corner_bounds,
                     const gfx::Transform* transform);
  sk_sp<SkColorFilter> GetContentColorFilter() const;
  sk_sp<SkColorFilter> MakeRootContentColorFilter() const;

  base::flat_map<AggregatedRenderPassId, RenderPassBacking> render_pass_backings_;
  SkCanvas* root_canvas_ = nullptr;
  SkCanvas* current_canvas_ = nullptr;
  sk_sp<SkColorFilter> root_content_color_filter_;
  base::scoped_refptr<FrameReadLockFence> current_frame_resource_fence_;
  bool is_scissor_enabled_ = false;
  gfx::Rect scissor_rect_;
  gfx::Rect swap_buffer_rect_;
  SkiaImageBatch batch_;
  SkiaOutputSurface* const skia_output_surface_;
  DisplayResourceProviderSkia* const resource_provider_skia_;
  std::optional<DisplayResourceProviderSkia::LockSetForExternalUse> lock_set_for_external_use_;
  uint32_t frame_count_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_RENDERER_H_
