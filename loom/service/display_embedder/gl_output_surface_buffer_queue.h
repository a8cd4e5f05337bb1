#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_BUFFER_QUEUE_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_BUFFER_QUEUE_H_

#include <cstdint>
#include <map>
#include <memory>

#include "loom/service/display_embedder/buffer_queue.h"
#include "loom/service/display_embedder/gl_output_surface.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gpu/mailbox.h"

namespace loom {

// A GL output surface that draws into the current buffer of a buffer queue through a
// framebuffer of its own and presents that buffer as the primary overlay plane. Compositor
// thread only.
class GLOutputSurfaceBufferQueue : public GLOutputSurface, public BufferQueue::SyncTokenProvider {
 public:
  GLOutputSurfaceBufferQueue(base::scoped_refptr<LoomProcessContextProvider> context_provider,
                             HWND surface_handle, std::unique_ptr<BufferQueue> buffer_queue);
  GLOutputSurfaceBufferQueue(const GLOutputSurfaceBufferQueue&) = delete;
  GLOutputSurfaceBufferQueue& operator=(const GLOutputSurfaceBufferQueue&) = delete;
  ~GLOutputSurfaceBufferQueue() override;

  // OutputSurface:
  void BindFramebuffer() override;
  bool IsDisplayedAsOverlayPlane() const override;
  uint32_t GetOverlayTextureId() const override;
  gpu::Mailbox GetOverlayMailbox() const override;
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override;
  uint32_t GetFramebufferCopyTextureFormat() override;
  void SwapBuffers(OutputSurfaceFrame frame) override;
  gfx::Rect GetCurrentFramebufferDamage() const override;
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override;
  gfx::OverlayTransform GetDisplayTransform() override;

  // BufferQueue::SyncTokenProvider:
  gpu::SyncToken GenSyncToken() override;

 protected:
  // GLOutputSurface:
  void DidReceiveSwapBuffersAck(const gfx::SwapResponse& response,
                                gfx::GpuFenceHandle release_fence) override;

 private:
  // Waits, on the GPU, for the fence after which the buffer may be drawn again.
  void WaitForReleaseFence(gfx::GpuFenceHandle release_fence);
  // Detaches and deletes the stencil buffer; `fbo_` must be bound.
  void DeleteStencilBuffer();
  // Detaches the colour attachment and forgets every buffer's texture; `fbo_` must be bound.
  void DeleteBufferTextures();

  std::unique_ptr<BufferQueue> buffer_queue_;
  std::map<gpu::Mailbox, uint32_t> textures_;
  uint32_t current_texture_ = 0;
  uint32_t last_bound_texture_ = 0;
  gpu::Mailbox last_bound_mailbox_;
  uint32_t texture_target_ = 0;
  uint32_t fbo_ = 0;
  bool use_stencil_ = false;
  uint32_t stencil_buffer_ = 0;
  gfx::OverlayTransform display_transform_ = gfx::OVERLAY_TRANSFORM_NONE;
  gfx::Size reshape_size_;
  gfx::Size swap_size_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_BUFFER_QUEUE_H_
