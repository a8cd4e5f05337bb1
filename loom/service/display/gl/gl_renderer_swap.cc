/*
 * Hands a drawn frame to the output surface and later frees its overlay resources in stages.
 * SwapBuffers moves the locks gathered in pending_overlay_resources_ as one list onto
 * swapped_overlay_resources_, and SwapBuffersComplete works from the front of that queue, so
 * completions must come in swap order. From there a lock is released, kept until BuffersPresented,
 * or kept until DidReceiveTextureInUseResponses reports its texture free. The damage in
 * swap_buffer_rect_ is reset by a real swap, not by a skipped one.
 */
#include <utility>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/output/output_surface_frame.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

// The swap road of the GL renderer and the life of the overlay read locks: a frame's locks
// stay held until the GPU side says it no longer reads the resources.

namespace loom {

// Content bounds take precedence: a renderer that swaps with bounds refuses partial swaps even
// where the context has post_sub_buffer.
bool GLRenderer::CanPartialSwap() {
  if (use_swap_with_bounds_) return false;
  return output_surface_->context_provider()->ContextCapabilities().post_sub_buffer;
}

void GLRenderer::SwapBuffers(SwapFrameData swap_frame_data) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "GLRenderer::SwapBuffers");
  OutputSurfaceFrame output_frame;
  output_frame.size = surface_size_for_swap_buffers();
  output_frame.latency_info = std::move(swap_frame_data.latency_info);
  output_frame.top_controls_visible_height_changed =
      swap_frame_data.top_controls_visible_height_changed;
  if (use_swap_with_bounds_) {
    output_frame.content_bounds = std::move(swap_content_bounds_);
    swap_content_bounds_.clear();
  } else if (use_partial_swap()) {
    // Clip before flipping, because the flip uses the clipped height. On a surface 100 high,
    // damage (90, 90, 20, 20) is cut to 10 high and lands at y = 100 - 90 - 10 = 0; unclipped it
    // would land at -10.
    swap_buffer_rect_.Intersect(gfx::Rect(output_frame.size));
    gfx::Rect partial_swap_rect = swap_buffer_rect_;
    if (FlippedRootFramebuffer()) {
      partial_swap_rect.set_y(
          base::ClampSub(base::ClampSub(output_frame.size.height(), swap_buffer_rect_.y()),
                         swap_buffer_rect_.height()));
    }
    output_frame.partial_swap_rect = partial_swap_rect;
  } else if (swap_buffer_rect_.IsEmpty() && allow_empty_swap()) {
    output_frame.partial_swap_rect = swap_buffer_rect_;
  }

  // A list is queued even for a frame without overlays, so that completions stay matched to swaps.
  swapped_overlay_resources_.push_back(std::move(pending_overlay_resources_));
  pending_overlay_resources_.clear();

  output_surface_->SwapBuffers(std::move(output_frame));
  swap_buffer_rect_ = gfx::Rect();
  ReleaseContextBusy();
}

void GLRenderer::SwapBuffersSkipped() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The damage keeps accumulating for the next swap.
  ReleaseContextBusy();
}

void GLRenderer::SwapBuffersComplete(gfx::GpuFenceHandle release_fence) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The newest frame stays on screen: only an older frame's resources can be let go.
  if (swapped_overlay_resources_.size() >= 2) {
    // The fence must be set before the code below moves or destroys these locks.
    for (const std::unique_ptr<OverlayLock>& lock : swapped_overlay_resources_.front()) {
      lock->SetReleaseFence(release_fence.Clone());
    }
  }

  if (settings_->release_overlay_resources_after_gpu_query) {
    // Here the front list leaves the queue even when it is the newest frame: the in-use answer,
    // not the queue length, decides when a texture is free.
    if (!swapped_overlay_resources_.empty()) {
      for (std::unique_ptr<OverlayLock>& lock : swapped_overlay_resources_.front()) {
        const uint32_t texture_id = lock->texture_id();
        // A texture already waiting keeps its first lock; this one is released at once.
        if (awaiting_release_overlay_resources_.contains(texture_id)) continue;
        awaiting_release_overlay_resources_.emplace(texture_id, std::move(lock));
      }
      swapped_overlay_resources_.pop_front();
    }
    // Each completion asks again about every waiting texture, so one reported as in use gets
    // another chance to be released.
    if (!awaiting_release_overlay_resources_.empty()) {
      std::vector<GLuint> texture_ids;
      texture_ids.reserve(awaiting_release_overlay_resources_.size());
      for (const auto& [texture_id, lock] : awaiting_release_overlay_resources_) {
        texture_ids.push_back(texture_id);
      }
      gl_->ScheduleCALayerInUseQueryTALVENOR(static_cast<GLsizei>(texture_ids.size()),
                                             texture_ids.data());
    }
    return;
  }

  if (swapped_overlay_resources_.size() <= 1) return;
  // An entry is added even if no lock is kept, because BuffersPresented drops one entry per
  // presentation and the two would otherwise drift apart.
  read_lock_release_fence_overlay_locks_.emplace_back();
  if (!release_fence.is_null()) {
    OverlayLockList& kept = read_lock_release_fence_overlay_locks_.back();
    for (std::unique_ptr<OverlayLock>& lock : swapped_overlay_resources_.front()) {
      // Moved locks survive the pop_front below; the others are destroyed by it.
      if (lock->HasReadLockFence()) kept.push_back(std::move(lock));
    }
  }
  DisplayResourceProvider::ScopedBatchReturnResources returner(
      resource_provider_,
      /*allow_access_to_gpu_thread=*/false);
  swapped_overlay_resources_.pop_front();
}

void GLRenderer::BuffersPresented() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!read_lock_release_fence_overlay_locks_.empty()) {
    read_lock_release_fence_overlay_locks_.pop_front();
  }
}

void GLRenderer::DidReceiveTextureInUseResponses(
    const std::vector<gpu::TextureInUseResponse>& responses) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DisplayResourceProvider::ScopedBatchReturnResources returner(
      resource_provider_,
      /*allow_access_to_gpu_thread=*/false);
  for (const gpu::TextureInUseResponse& response : responses) {
    // Erasing destroys the lock and so lets the resource go; an unknown texture erases nothing.
    if (!response.in_use) awaiting_release_overlay_resources_.erase(response.texture);
  }
}

void GLRenderer::AddPendingOverlayLockForTesting(std::unique_ptr<OverlayLock> lock) {
  pending_overlay_resources_.push_back(std::move(lock));
}

}  // namespace loom
