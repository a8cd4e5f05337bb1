#ifndef TESTING_DISPLAY_RECORDING_DIRECT_RENDERER_H_
#define TESTING_DISPLAY_RECORDING_DIRECT_RENDERER_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "loom/service/display/renderer/direct_renderer.h"

namespace loom {

// A renderer that draws nothing and records, in order, every call the renderer base makes of
// it: allocation ("UpdateTextures(...)", "Allocate(...)", "Free(...)"), binding ("BindOutput",
// "BindTexture(...)"), scissor ("Scissor(...)", "ScissorOff"), surface preparation
// ("Prepare(...)"), drawing ("Draw(...)"), copies ("Copy(...)") and the frame brackets. Quads
// are written by the names a test gives them, else by material and rect. Backings are kept per
// pass id with the size asked for, so reuse across frames shows in the log.
class RecordingDirectRenderer : public DirectRenderer {
 public:
  RecordingDirectRenderer(const RendererSettings* settings,
                          const DebugRendererSettings* debug_settings,
                          OutputSurface* output_surface,
                          OverlayProcessorInterface* overlay_processor,
                          std::vector<std::string>* call_log);
  ~RecordingDirectRenderer() override;

  void NameQuad(const DrawQuad* quad, std::string name) { quad_names_[quad] = std::move(name); }
  // The pass is drawn into its parent through its only quad.
  void BypassPass(AggregatedRenderPassId render_pass_id) { bypass_ids_.insert(render_pass_id); }
  void set_can_partial_swap(bool can) { can_partial_swap_ = can; }
  void set_flipped_framebuffer(bool flipped) { flipped_framebuffer_ = flipped; }
  // Backings larger than this on either axis fail to allocate.
  void set_max_backing_dimension(int max) { max_backing_dimension_ = max; }
  int swap_count() const { return swap_count_; }

  // The geometry the base computes, for tests of it.
  using DirectRenderer::CalculateSizeForOutputSurface;
  using DirectRenderer::CalculateTextureSizeForRenderPass;
  using DirectRenderer::ComputeScissorRectForRenderPass;
  using DirectRenderer::current_frame;
  using DirectRenderer::current_window_space_viewport;
  using DirectRenderer::DeviceViewportRectInDrawSpace;
  using DirectRenderer::InitializeViewport;
  using DirectRenderer::last_root_render_pass_scissor_rect;
  using DirectRenderer::MoveFromDrawToWindowSpace;
  using DirectRenderer::mutable_current_frame;
  using DirectRenderer::QuadRectTransform;
  using DirectRenderer::QuadVertexRect;
  using DirectRenderer::ShouldApplyRoundedCorner;
  using DirectRenderer::ShouldSkipQuad;

  // DirectRenderer:
  void SwapBuffers(SwapFrameData swap_frame_data) override;

 protected:
  bool CanPartialSwap() override { return can_partial_swap_; }
  void UpdateRenderPassTextures(const AggregatedRenderPassList& render_passes_in_draw_order,
                                const RenderPassRequirementsMap& requirements) override;
  bool AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                          const RenderPassRequirements& requirements) override;
  bool IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const override;
  gfx::Size GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) override;
  void BindFramebufferToOutputSurface() override;
  void BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) override;
  void SetScissorTestRect(const gfx::Rect& scissor_rect) override;
  void PrepareSurfaceForPass(SurfaceInitializationMode initialization_mode,
                             const gfx::Rect& render_pass_scissor) override;
  // Never reached: the preparation above records the call instead of clearing.
  void ClearFramebuffer() override {}
  void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) override;
  void BeginDrawingFrame() override;
  void FlushOverdrawFeedback(const gfx::Rect& output_rect) override;
  void FinishDrawingFrame() override;
  const DrawQuad* CanPassBeDrawnDirectly(const AggregatedRenderPass* pass) override;
  bool FlippedFramebuffer() const override { return flipped_framebuffer_; }
  void EnsureScissorTestEnabled() override;
  void EnsureScissorTestDisabled() override;
  void DidChangeVisibility() override;
  void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                           std::unique_ptr<CopyOutputRequest> request) override;
  void GenerateMipmap() override;

 private:
  std::string QuadName(const DrawQuad* quad) const;
  void Log(std::string call) { call_log_->push_back(std::move(call)); }

  std::vector<std::string>* const call_log_;
  std::map<const DrawQuad*, std::string> quad_names_;
  std::set<AggregatedRenderPassId> bypass_ids_;
  std::map<AggregatedRenderPassId, gfx::Size> backings_;
  bool can_partial_swap_ = false;
  bool flipped_framebuffer_ = false;
  int max_backing_dimension_ = 1 << 14;
  int swap_count_ = 0;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_RECORDING_DIRECT_RENDERER_H_
