/*
 * Declares a DirectRenderer that can stand wherever the base class is expected while its own
 * overrides do no work. It adds no fields, so whatever state a frame needs lives in the base, and
 * control reaches the private overrides through the base's virtual calls.
 */
#ifndef LOOM_SERVICE_DISPLAY_RENDERER_NULL_RENDERER_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_NULL_RENDERER_H_

#include <memory>

#include "loom/service/display/renderer/direct_renderer.h"

namespace loom {

// The renderer of a display whose output skips drawing: it takes every frame and draws
// nothing.
class NullRenderer final : public DirectRenderer {
 public:
  // The pointers are passed on to DirectRenderer and not stored in this class.
  NullRenderer(const RendererSettings* settings, const DebugRendererSettings* debug_settings,
               OutputSurface* output_surface, DisplayResourceProvider* resource_provider,
               OverlayProcessorInterface* overlay_processor);
  ~NullRenderer() override;

  // Public, so it can be called on a NullRenderer directly, unlike the overrides below.
  void SwapBuffers(SwapFrameData swap_frame_data) override;

 private:
  // Private overrides still run when called through the base, because access is checked against
  // the type the call is made on.
  bool CanPartialSwap() override;
  void UpdateRenderPassTextures(const AggregatedRenderPassList& render_passes_in_draw_order,
                                const RenderPassRequirementsMap& requirements) override;
  // This and the next two describe the same thing, a pass's backing, and have to give consistent
  // answers.
  bool AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                          const RenderPassRequirements& requirements) override;
  bool IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const override;
  gfx::Size GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) override;
  void BindFramebufferToOutputSurface() override;
  void BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) override;
  void SetScissorTestRect(const gfx::Rect& scissor_rect) override;
  void ClearFramebuffer() override;
  void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) override;
  void BeginDrawingFrame() override;
  void FlushOverdrawFeedback(const gfx::Rect& output_rect) override;
  void FinishDrawingFrame() override;
  bool FlippedFramebuffer() const override;
  void EnsureScissorTestEnabled() override;
  void EnsureScissorTestDisabled() override;
  void DidChangeVisibility() override;
  // Takes ownership of the request, so the caller no longer holds it afterwards.
  void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                           std::unique_ptr<CopyOutputRequest> request) override;
  void GenerateMipmap() override;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_NULL_RENDERER_H_
