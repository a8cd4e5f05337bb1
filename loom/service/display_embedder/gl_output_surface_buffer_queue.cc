/*
 * Draws into buffers taken from a BufferQueue, attached in turn to one framebuffer object.
 * BindFramebuffer fetches and attaches the frame's buffer, SwapBuffers ends access to it, advances
 * the queue and lets the base class issue the swap, and the acknowledgement completes the queue's
 * page flip. textures_ keeps one texture per mailbox and has to be cleared whenever the queue
 * frees its buffers. The last-bound texture and mailbox remain after a swap has cleared
 * current_texture_, so the overlay getters can still name that buffer.
 */
#include "loom/service/display_embedder/gl_output_surface_buffer_queue.h"

#include <utility>

#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "platform/base/check.h"
#include "platform/base/command_line.h"
#include "platform/frame/settings/switches.h"
#include "platform/gfx/gpu_fence.h"
#include "platform/gfx/swap_result.h"
#include "platform/gl/buffer_format_utils.h"
#include "platform/gl/gl_fence.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/common/gpu_memory_buffer_support.h"

namespace loom {

GLOutputSurfaceBufferQueue::GLOutputSurfaceBufferQueue(
    base::scoped_refptr<LoomProcessContextProvider> context_provider, HWND surface_handle,
    std::unique_ptr<BufferQueue> buffer_queue)
    : GLOutputSurface(std::move(context_provider), surface_handle),
      buffer_queue_(std::move(buffer_queue)) {
  // Replaces the limit the base constructor derived from the context: two swaps may be pending, or
  // one when the switch holds the queue to two buffers.
  capabilities_.pending_swap_params.default_limit = 2;
  if (base::CommandLine::ForCurrentProcess()->HasSwitch(switches::kDoubleBufferCompositing)) {
    capabilities_.pending_swap_params.default_limit = 1;
    buffer_queue_->SetMaxBuffers(2);
  }
  capabilities_.uses_default_gl_framebuffer = false;
  capabilities_.output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
  capabilities_.only_invalidates_damage_rect = false;
  capabilities_.supports_target_damage = true;
  // The queue calls back into this object for its tokens through GenSyncToken.
  buffer_queue_->SetSyncTokenProvider(this);
  loom_context_provider()->ContextGL()->GenFramebuffers(1, &fbo_);
}

GLOutputSurfaceBufferQueue::~GLOutputSurfaceBufferQueue() {
  gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
  gl->DeleteFramebuffers(1, &fbo_);
  if (stencil_buffer_)
    gl->DeleteRenderbuffers(1, &stencil_buffer_);
  for (const auto& [mailbox, texture] : textures_)
    gl->DeleteTextures(1, &texture);
  last_bound_texture_ = 0;
  last_bound_mailbox_ = gpu::Mailbox();
  // The queue frees its buffers behind a token of this context, so it goes while the context
  // is still held.
  buffer_queue_.reset();
}

void GLOutputSurfaceBufferQueue::BindFramebuffer() {
  gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
  gl->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // A buffer is already attached for this frame, so later calls only rebind the framebuffer.
  // SwapBuffers clears current_texture_, which makes the next call fetch a new buffer.
  if (current_texture_)
    return;

  gpu::SyncToken creation_sync_token;
  gfx::GpuFenceHandle release_fence;
  const gpu::Mailbox mailbox =
      buffer_queue_->GetCurrentBuffer(&creation_sync_token, &release_fence);
  // Without a buffer no access is begun and current_texture_ stays 0, so the next call asks the
  // queue again and SwapBuffers has no access to end.
  if (mailbox.IsZero())
    return;
  // Orders the shared image's creation before its first use on this context.
  gl->WaitSyncTokenTALVENOR(&creation_sync_token);
  // The buffer may still be in use from an earlier presentation, so drawing into it has to wait
  // for the fence.
  if (!release_fence.is_null())
    WaitForReleaseFence(std::move(release_fence));

  // Buffers come round again, so a texture is created only the first time a mailbox is seen.
  auto it = textures_.find(mailbox);
  if (it == textures_.end())
    it = textures_.emplace(mailbox, gl->CreateAndTexStorage2DSharedImageTALVENOR(mailbox)).first;
  current_texture_ = it->second;
  // Stays open while the frame is drawn; SwapBuffers ends it.
  gl->BeginSharedImageAccessDirectTALVENOR(current_texture_,
                                           GL_SHARED_IMAGE_ACCESS_MODE_READWRITE_TALVENOR);
  gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture_target_,
                           current_texture_, 0);
  last_bound_texture_ = current_texture_;
  last_bound_mailbox_ = mailbox;

  // One stencil buffer serves all the color buffers because it is attached to the framebuffer
  // object, which does not change between frames. It is made only when missing, at the current
  // size.
  if (use_stencil_ && !stencil_buffer_) {
    gl->GenRenderbuffers(1, &stencil_buffer_);
    CHECK(stencil_buffer_ != 0u);
    gl->BindRenderbuffer(GL_RENDERBUFFER, stencil_buffer_);
    gl->RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, reshape_size_.width(),
                            reshape_size_.height());
    gl->BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                stencil_buffer_);
  }
}

void GLOutputSurfaceBufferQueue::WaitForReleaseFence(gfx::GpuFenceHandle release_fence) {
  gfx::GpuFence fence(std::move(release_fence));
  // Without GPU fence support this thread blocks until the fence signals; otherwise the wait is
  // queued on the GPU and the thread goes on.
  if (!gl::GLFence::IsGpuFenceSupported()) {
    fence.Wait();
    return;
  }
  gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
  const uint32_t fence_id = gl->CreateClientGpuFenceTALVENOR(&fence);
  // The wait is issued ahead of the destroy on the same context, so the fence id is still valid
  // when the wait is processed.
  gl->WaitGpuFenceTALVENOR(fence_id);
  gl->DestroyGpuFenceTALVENOR(fence_id);
}

bool GLOutputSurfaceBufferQueue::IsDisplayedAsOverlayPlane() const {
  return true;
}

uint32_t GLOutputSurfaceBufferQueue::GetOverlayTextureId() const {
  return last_bound_texture_;
}

gpu::Mailbox GLOutputSurfaceBufferQueue::GetOverlayMailbox() const {
  return last_bound_mailbox_;
}

void GLOutputSurfaceBufferQueue::Reshape(const gfx::Size& size, float device_scale_factor,
                                         const gfx::ColorSpace& color_space,
                                         gfx::BufferFormat format, bool use_stencil) {
  reshape_size_ = size;
  use_stencil_ = use_stencil;
  GLOutputSurface::Reshape(size, device_scale_factor, color_space, format, use_stencil);
  const bool buffers_freed = buffer_queue_->Reshape(size, color_space, format);
  if (buffers_freed || (stencil_buffer_ && !use_stencil)) {
    // The delete helpers detach from whatever framebuffer is bound, so it has to be this one.
    loom_context_provider()->ContextGL()->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    DeleteStencilBuffer();
    // The target is 0 until the first Reshape has finished, when no texture can have been attached
    // yet.
    if (texture_target_ && buffers_freed)
      DeleteBufferTextures();
  }
  // Stored only after the old textures are gone, because detaching them needs the target they were
  // attached with.
  texture_target_ = gpu::GetBufferTextureTarget(gfx::BufferUsage::SCANOUT, format,
                                                loom_context_provider()->ContextCapabilities());
}

void GLOutputSurfaceBufferQueue::DeleteStencilBuffer() {
  if (!stencil_buffer_)
    return;
  gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
  gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  gl->DeleteRenderbuffers(1, &stencil_buffer_);
  stencil_buffer_ = 0;
}

// Expects fbo_ to be bound. Clears the current and last-bound values with the cache, so that none
// of them names a deleted texture.
void GLOutputSurfaceBufferQueue::DeleteBufferTextures() {
  gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
  gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture_target_, 0, 0);
  for (const auto& [mailbox, texture] : textures_)
    gl->DeleteTextures(1, &texture);
  textures_.clear();
  current_texture_ = 0;
  last_bound_texture_ = 0;
  last_bound_mailbox_ = gpu::Mailbox();
}

uint32_t GLOutputSurfaceBufferQueue::GetFramebufferCopyTextureFormat() {
  // The queue has a format only once it has been given one, so this must not be called before
  // Reshape.
  CHECK(buffer_queue_->format());
  return gl::BufferFormatToGLInternalFormat(*buffer_queue_->format());
}

void GLOutputSurfaceBufferQueue::SwapBuffers(OutputSurfaceFrame frame) {
  // Kept apart from reshape_size_, which another Reshape may change before this swap is
  // acknowledged.
  swap_size_ = reshape_size_;
  // Without a partial rectangle the whole surface counts as damaged, for example 0,0 800x600.
  const gfx::Rect damage =
      frame.partial_swap_rect ? *frame.partial_swap_rect : gfx::Rect(swap_size_);
  // Access has to end before the queue takes the buffer for presentation.
  if (current_texture_) {
    gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
    gl->EndSharedImageAccessDirectTALVENOR(current_texture_);
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    current_texture_ = 0;
  }
  buffer_queue_->SwapBuffers(damage);
  GLOutputSurface::SwapBuffers(std::move(frame));
}

gfx::Rect GLOutputSurfaceBufferQueue::GetCurrentFramebufferDamage() const {
  return buffer_queue_->CurrentBufferDamage();
}

// The base class's SwapBuffers reads this back through GetDisplayTransform when it works out the
// pixel size to report.
void GLOutputSurfaceBufferQueue::SetDisplayTransformHint(gfx::OverlayTransform transform) {
  display_transform_ = transform;
  loom_context_provider()->ContextSupport()->SetDisplayTransform(transform);
}

gfx::OverlayTransform GLOutputSurfaceBufferQueue::GetDisplayTransform() {
  return display_transform_;
}

gpu::SyncToken GLOutputSurfaceBufferQueue::GenSyncToken() {
  gpu::SyncToken sync_token;
  loom_context_provider()->ContextGL()->GenUnverifiedSyncTokenTALVENOR(&sync_token);
  return sync_token;
}

void GLOutputSurfaceBufferQueue::DidReceiveSwapBuffersAck(const gfx::SwapResponse& response,
                                                          gfx::GpuFenceHandle release_fence) {
  // When the swap asks for new buffers, the queue's surfaces and the stencil and textures made for
  // them are dropped together, and the next BindFramebuffer starts afresh.
  const bool recreate_buffers = response.result == gfx::SwapResult::NAK_RECREATE_BUFFERS;
  if (recreate_buffers) {
    buffer_queue_->FreeAllSurfaces();
    loom_context_provider()->ContextGL()->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    DeleteStencilBuffer();
    DeleteBufferTextures();
  }
  // Cloned because the queue and the client each need a handle to the fence.
  buffer_queue_->PageFlipComplete(release_fence.Clone());
  client()->DidReceiveSwapBuffersAck(response.timings, std::move(release_fence));
  // Requested after the acknowledgement, over the full size of the last swap, as the new buffers
  // hold none of the old content.
  if (recreate_buffers)
    client()->SetNeedsRedrawRect(gfx::Rect(swap_size_));
}

}  // namespace loom
