/*
 * Presents the surface and reports each swap back to the client. Full and partial swaps call the
 * surface directly, then meet in CompleteSwap, which numbers and times the swap and posts the
 * completion callback. The presentation callback takes another path: it is handed to the surface.
 * Overlay planes and the display transform are only passed to Record as numbers.
 */
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"

namespace gpu::gles2 {

void GLES2ImplementationEGL::Swap(uint32_t /*flags*/, SwapCompletedCallback swap_completed,
                                  PresentationCallback presentation) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const base::TimeTicks swap_start = base::TimeTicks::Now();
  // The surface call is an argument, so it has returned before CompleteSwap reads the clock for
  // swap_end.
  CompleteSwap(surface_->SwapBuffers(std::move(presentation)), swap_start,
               std::move(swap_completed));
}

void GLES2ImplementationEGL::SwapWithBounds(const std::vector<gfx::Rect>& /*rects*/, uint32_t flags,
                                            SwapCompletedCallback swap_completed,
                                            PresentationCallback presentation) {
  // The rects only hint at what changed; these surfaces present whole.
  Swap(flags, std::move(swap_completed), std::move(presentation));
}

void GLES2ImplementationEGL::PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t /*flags*/,
                                                SwapCompletedCallback swap_completed,
                                                PresentationCallback presentation) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const base::TimeTicks swap_start = base::TimeTicks::Now();
  CompleteSwap(surface_->PostSubBuffer(sub_buffer.x(), sub_buffer.y(), sub_buffer.width(),
                                       sub_buffer.height(), std::move(presentation)),
               swap_start, std::move(swap_completed));
}

void GLES2ImplementationEGL::CompleteSwap(gfx::SwapResult result, base::TimeTicks swap_start,
                                          SwapCompletedCallback swap_completed) {
  gfx::SwapResponse response;
  // Full and partial swaps draw from one counter, in call order, and a swap whose result is a
  // failure uses up an id too.
  response.swap_id = next_swap_id_++;
  response.result = result;
  response.timings.swap_start = swap_start;
  response.timings.swap_end = base::TimeTicks::Now();
  // Posted, not run here, so the client is not re-entered from inside its own swap call. The task
  // binds the callback and the response but not this object.
  base::SequencedTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(std::move(swap_completed), response, gfx::GpuFenceHandle()));
}

void GLES2ImplementationEGL::ScheduleOverlayPlane(int plane_z_order,
                                                  gfx::OverlayTransform plane_transform,
                                                  unsigned overlay_texture_id,
                                                  const gfx::Rect& display_bounds,
                                                  const gfx::RectF& uv_rect, bool enable_blend,
                                                  unsigned gpu_fence_id) {
  // The order is the record's only key to its 13 values: the display bounds start at index 3, the
  // uv rectangle at 7, and the blend flag is 0 or 1 at 11.
  Record("ScheduleOverlayPlane",
         {double(plane_z_order), double(plane_transform), double(overlay_texture_id),
          double(display_bounds.x()), double(display_bounds.y()), double(display_bounds.width()),
          double(display_bounds.height()), uv_rect.x(), uv_rect.y(), uv_rect.width(),
          uv_rect.height(), double(enable_blend), double(gpu_fence_id)});
}

void GLES2ImplementationEGL::SetFrameRate(float frame_rate) { surface_->SetFrameRate(frame_rate); }

void GLES2ImplementationEGL::SetDisplayTransform(gfx::OverlayTransform transform) {
  Record("SetDisplayTransform", {double(transform)});
}

}  // namespace gpu::gles2
