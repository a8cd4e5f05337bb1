/*
 * Fills in DirectRenderer's hooks with empty bodies and fixed answers, so that nothing here
 * allocates, draws or swaps. The answers about pass resources agree with one another: none is
 * allocated, and the size is empty.
 */
#include "loom/service/display/renderer/null_renderer.h"

#include <utility>

namespace loom {

// Everything goes to the base class; no state is kept here.
NullRenderer::NullRenderer(const RendererSettings* settings,
                           const DebugRendererSettings* debug_settings,
                           OutputSurface* output_surface,
                           DisplayResourceProvider* resource_provider,
                           OverlayProcessorInterface* overlay_processor)
    : DirectRenderer(settings, debug_settings, output_surface, resource_provider,
                     overlay_processor) {}

NullRenderer::~NullRenderer() = default;

// The frame data arrives by value and is dropped on return.
void NullRenderer::SwapBuffers(SwapFrameData swap_frame_data) {}

bool NullRenderer::CanPartialSwap() { return false; }

void NullRenderer::UpdateRenderPassTextures(
    const AggregatedRenderPassList& render_passes_in_draw_order,
    const RenderPassRequirementsMap& requirements) {}

// Returns false for every pass, in step with IsRenderPassResourceAllocated; changing one alone
// would make the two contradict each other.
bool NullRenderer::AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                                      const RenderPassRequirements& requirements) {
  return false;
}

bool NullRenderer::IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const {
  return false;
}

// A default Size is 0 x 0, matching a pass that has no backing.
gfx::Size NullRenderer::GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) {
  return gfx::Size();
}

void NullRenderer::BindFramebufferToOutputSurface() {}

void NullRenderer::BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) {}

void NullRenderer::SetScissorTestRect(const gfx::Rect& scissor_rect) {}

void NullRenderer::ClearFramebuffer() {}

// Neither pointer is read, so quads of every kind are accepted alike.
void NullRenderer::DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) {}

void NullRenderer::BeginDrawingFrame() {}

void NullRenderer::FlushOverdrawFeedback(const gfx::Rect& output_rect) {}

void NullRenderer::FinishDrawingFrame() {}

bool NullRenderer::FlippedFramebuffer() const { return false; }

void NullRenderer::EnsureScissorTestEnabled() {}

void NullRenderer::EnsureScissorTestDisabled() {}

void NullRenderer::DidChangeVisibility() {}

// The request is owned by this call and destroyed with its parameter, with no pixels copied.
void NullRenderer::CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                                       std::unique_ptr<CopyOutputRequest> request) {}

void NullRenderer::GenerateMipmap() {}

}  // namespace loom
