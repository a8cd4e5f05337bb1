#ifndef LOOM_SERVICE_DISPLAY_GL_RENDERER_H_
#define LOOM_SERVICE_DISPLAY_GL_RENDERER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "loom/service/display/direct_renderer.h"
#include "loom/service/display/display_resource_provider_gl.h"
#include "loom/service/display/dynamic_geometry_binding.h"
#include "loom/service/display/program_cache.h"
#include "loom/service/display/static_geometry_binding.h"
#include "loom/service/display/sync_query_collection.h"
#include "platform/base/containers/circular_deque.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/frame/context/context_cache_controller.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace loom {

class ScopedRenderPassTexture;

// The renderer that draws an aggregated frame with the GLES2 interface of the display's GPU
// context. It shadows the GL state it sets (enable bits, scissor, program, bound geometry) so
// that repeated settings cost no GL call, and keeps the read locks of resources shown as
// overlays until the GPU side no longer reads them. Lives on the compositor thread, as long as
// its display and its context.
class GLRenderer : public DirectRenderer {
 public:
  enum BoundGeometry {
    kNoBinding = 0,
    kSharedBinding = 1,
    kClippedBinding = 2,
  };

  // None of the pointers is owned; the output surface must have a context provider.
  GLRenderer(const RendererSettings* settings, const DebugRendererSettings* debug_settings,
             OutputSurface* output_surface, DisplayResourceProviderGL* resource_provider,
             OverlayProcessorInterface* overlay_processor,
             base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner);
  ~GLRenderer() override;

  void SwapBuffers(SwapFrameData swap_frame_data) override;
  void SwapBuffersSkipped() override;
  void SwapBuffersComplete(gfx::GpuFenceHandle release_fence) override;
  void BuffersPresented() override;
  void DidReceiveTextureInUseResponses(
      const std::vector<gpu::TextureInUseResponse>& responses) override;

  bool IsContextLost();

  // Stands in for the overlay scheduling of a drawn frame, which takes these locks.
  void AddPendingOverlayLockForTesting(
      std::unique_ptr<DisplayResourceProviderGL::ScopedOverlayLockGL> lock);
  size_t swapped_overlay_frames_for_testing() const { return swapped_overlay_resources_.size(); }
  size_t awaiting_release_overlay_locks_for_testing() const {
    return awaiting_release_overlay_resources_.size();
  }
  size_t read_lock_release_fence_frames_for_testing() const {
    return read_lock_release_fence_overlay_locks_.size();
  }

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
  bool FlippedFramebuffer() const override;
  void EnsureScissorTestEnabled() override;
  void EnsureScissorTestDisabled() override;
  void DidChangeVisibility() override;
  void CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                           std::unique_ptr<CopyOutputRequest> request) override;
  void GenerateMipmap() override;

  bool FlippedRootFramebuffer() const;

 private:
  using OverlayLock = DisplayResourceProviderGL::ScopedOverlayLockGL;
  using OverlayLockList = std::vector<std::unique_ptr<OverlayLock>>;

  DisplayResourceProviderGL* resource_provider_gl() const {
    return static_cast<DisplayResourceProviderGL*>(resource_provider_);
  }
  ContextCacheController* cache_controller() const;

  void InitializeSharedObjects();
  void CleanupSharedObjects();
  void SetViewport();
  void ClearFramebuffer() override;
  void DiscardPixels();
  void SetStencilEnabled(bool enabled);
  void ReinitializeGLState();
  void RestoreGLState();
  void ReleaseContextBusy();

  // A seam for the texture-quad batch, which keeps state of its own.
  void FlushTextureQuadCache(BoundGeometry binding);
  // Makes the cache's current program current again after another user of the context.
  void UseCurrentProgram();

  // The overlay locks go last on destruction, returning their resources after the GL objects
  // are gone.
  OverlayLockList pending_overlay_resources_;
  base::circular_deque<OverlayLockList> swapped_overlay_resources_;
  base::circular_deque<OverlayLockList> read_lock_release_fence_overlay_locks_;
  std::map<uint32_t, std::unique_ptr<OverlayLock>> awaiting_release_overlay_resources_;

  uint32_t offscreen_framebuffer_id_ = 0;
  std::unique_ptr<StaticGeometryBinding> shared_geometry_;
  std::unique_ptr<DynamicGeometryBinding> clipped_geometry_;
  gfx::QuadF shared_geometry_quad_;

  gpu::gles2::GLES2Interface* gl_;
  std::unique_ptr<ContextCacheController::ScopedToken> context_visibility_;
  std::unique_ptr<ContextCacheController::ScopedToken> context_busy_;

  gfx::Rect swap_buffer_rect_;
  std::vector<gfx::Rect> swap_content_bounds_;
  gfx::Rect scissor_rect_;
  bool is_scissor_enabled_ = false;
  bool stencil_shadow_ = false;
  bool blend_shadow_ = false;
  ProgramCache program_cache_;
  const ScopedRenderPassTexture* current_framebuffer_texture_ = nullptr;
  SyncQueryCollection sync_queries_;
  bool use_discard_framebuffer_ = false;
  bool use_sync_query_ = false;
  bool use_swap_with_bounds_ = false;
  bool tint_gl_composited_content_ = true;
  BoundGeometry bound_geometry_ = kNoBinding;
  int num_triangles_drawn_ = 0;

  base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner_;

  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_RENDERER_H_
