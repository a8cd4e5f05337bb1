/*
 * Renders GL frames into a framebuffer backed by a shared image and completes a swap through a
 * sync token callback. Reshape stores the size and colour space and replaces the backbuffer, while
 * BindFramebuffer makes one on demand if it was discarded. A nonzero `texture_id_` marks an
 * existing backbuffer; while the size is empty none is made. A client must be bound before a
 * swap's callback runs, since the callback reports to it.
 */
#include "loom/service/display_embedder/gl_output_surface_offscreen.h"

#include <algorithm>
#include <utility>

#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "platform/base/bind.h"
#include "platform/base/time/time.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"

namespace loom {
namespace {

// Reported with each presentation as the refresh interval, as no display supplies one: 16 ms, or
// 62.5 frames a second.
constexpr base::TimeDelta kPresentationInterval = base::Microseconds(16000);

}  // namespace

GLOutputSurfaceOffscreen::GLOutputSurfaceOffscreen(
    base::scoped_refptr<LoomProcessContextProvider> context_provider)
    : GLOutputSurface(std::move(context_provider), nullptr) {
  // Frames go to this surface's own framebuffer, whose colour is an attachment.
  capabilities_.uses_default_gl_framebuffer = false;
}

GLOutputSurfaceOffscreen::~GLOutputSurfaceOffscreen() {
  DiscardBackbuffer();
  // Cancels the callbacks of swaps whose token has not passed yet; those swaps get no ack.
  weak_ptr_factory_.InvalidateWeakPtrs();
}

// Does nothing for an empty size or when a backbuffer exists. Otherwise it leaves the new
// framebuffer bound, which BindFramebuffer relies on when it returns right after this call.
void GLOutputSurfaceOffscreen::EnsureBackbuffer() {
  if (buffer_size_.IsEmpty() || texture_id_)
    return;
  // A negative limit counts as 0. Each side is limited on its own: with a limit of 64, a 100x30
  // request gives a 64x30 texture.
  const int max_size = std::max(loom_context_provider()->ContextCapabilities().max_texture_size, 0);
  const gfx::Size texture_size(std::min(buffer_size_.width(), max_size),
                               std::min(buffer_size_.height(), max_size));
  gpu::SharedImageInterface* sii = loom_context_provider()->SharedImageInterface();
  const uint32_t usage = gpu::SHARED_IMAGE_USAGE_GLES2 |
                         gpu::SHARED_IMAGE_USAGE_GLES2_FRAMEBUFFER_HINT |
                         gpu::SHARED_IMAGE_USAGE_DISPLAY;
  mailbox_ = sii->CreateSharedImage(RGBA_8888, texture_size, buffer_color_space_,
                                    kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType, usage,
                                    gpu::kNullSurfaceHandle);
  // The image is created through a different interface than the GL context, so the context must
  // wait for this token before it uses the mailbox.
  const gpu::SyncToken sync_token = sii->GenerateUnverifiedSyncToken();
  gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
  gl->WaitSyncTokenTALVENOR(&sync_token);
  texture_id_ = gl->CreateAndTexStorage2DSharedImageTALVENOR(mailbox_);
  gl->GenFramebuffers(1, &fbo_);
  gl->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_id_, 0);
}

// May be called repeatedly, because each id is zeroed once its object is gone. The stored size and
// colour space stay, so a later bind can rebuild the backbuffer.
void GLOutputSurfaceOffscreen::DiscardBackbuffer() {
  gpu::gles2::GLES2Interface* gl = loom_context_provider()->ContextGL();
  if (fbo_) {
    // Deleting the framebuffer that is bound resets the binding to 0, so the context is not left
    // on the old one.
    gl->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl->DeleteFramebuffers(1, &fbo_);
    fbo_ = 0;
  }
  if (texture_id_) {
    // The texture holds the image too; without deleting it each new backbuffer would leak one.
    gl->DeleteTextures(1, &texture_id_);
    loom_context_provider()->SharedImageInterface()->DestroySharedImage(gpu::SyncToken(),
                                                                        mailbox_);
    mailbox_ = gpu::Mailbox();
    texture_id_ = 0;
  }
}

void GLOutputSurfaceOffscreen::BindFramebuffer() {
  if (!texture_id_) {
    EnsureBackbuffer();
    return;
  }
  loom_context_provider()->ContextGL()->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

// The scale factor, format and stencil flag have no effect here: the image is RGBA_8888 and no
// stencil is attached.
void GLOutputSurfaceOffscreen::Reshape(const gfx::Size& size, float device_scale_factor,
                                       const gfx::ColorSpace& color_space,
                                       gfx::BufferFormat format, bool use_stencil) {
  buffer_size_ = size;
  buffer_color_space_ = color_space;
  // Must precede EnsureBackbuffer, which returns early while a texture exists and would keep the
  // old size. Even an unchanged size gets a new backbuffer.
  DiscardBackbuffer();
  EnsureBackbuffer();
}

// The token is generated after the frame's commands, so it passes once they have run. The
// backbuffer is not exchanged, so the next frame draws into the same image.
void GLOutputSurfaceOffscreen::SwapBuffers(OutputSurfaceFrame frame) {
  gpu::SyncToken sync_token;
  loom_context_provider()->ContextGL()->GenUnverifiedSyncTokenTALVENOR(&sync_token);
  loom_context_provider()->ContextSupport()->SignalSyncToken(
      sync_token, base::BindOnce(&GLOutputSurfaceOffscreen::OnSwapBuffersComplete,
                                 weak_ptr_factory_.GetWeakPtr(), std::move(frame.latency_info)));
}

// The client hears the ack first, then the presentation, and last the size if it asked for it. One
// clock reading serves all the times reported.
void GLOutputSurfaceOffscreen::OnSwapBuffersComplete(std::vector<ui::LatencyInfo> latency_info) {
  latency_tracker().RecordSwapLatencies(std::move(latency_info), false);
  const base::TimeTicks now = base::TimeTicks::Now();
  // The swap is done once the GPU has passed the frame's token: it starts and ends now.
  gfx::SwapTimings timings;
  timings.swap_start = now;
  timings.swap_end = now;
  client()->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
  client()->DidReceivePresentationFeedback(
      gfx::PresentationFeedback(now, kPresentationInterval, 0));
  if (needs_swap_size_notifications())
    client()->DidSwapWithSize(buffer_size_);
}

}  // namespace loom
