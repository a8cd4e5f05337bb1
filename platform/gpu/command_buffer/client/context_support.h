#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CONTEXT_SUPPORT_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CONTEXT_SUPPORT_H_

#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_response.h"
#include "platform/gpu/sync_token.h"

class GrDirectContext;

namespace gpu {

// What a GPU context offers beside its GL command stream: callbacks when the GPU has passed a
// point, and the hand-off of a Skia context drawing through it.
class ContextSupport {
 public:
  // Told on the calling sequence when a swap completed, never from within the call.
  using SwapCompletedCallback =
      base::OnceCallback<void(const gfx::SwapResponse& response, gfx::GpuFenceHandle release)>;
  // Told when the swapped frame reached the screen.
  using PresentationCallback = base::OnceCallback<void(const gfx::PresentationFeedback&)>;

  // Runs `callback` on the calling sequence once the commands before `sync_token` ran; never
  // from within the call.
  virtual void SignalSyncToken(const SyncToken& sync_token, base::OnceClosure callback) = 0;
  // Runs `callback` on the calling sequence once the result of `query` is available; never
  // from within the call.
  virtual void SignalQuery(uint32_t query, base::OnceClosure callback) = 0;

  // Whether a Skia context may draw through this context's GL stream.
  virtual bool HasGrContextSupport() const = 0;
  // The Skia context drawing through this context (null: none).
  virtual void SetGrContext(GrDirectContext* gr) = 0;
  // Bracket each GL call that Skia makes, so that it is not taken for a change behind Skia's
  // back.
  virtual void WillCallGLFromSkia() = 0;
  virtual void DidCallGLFromSkia() = 0;

  // Presents what was drawn into the default framebuffer: all of it, all of it with the rects
  // that changed as a hint, or only `sub_buffer`. `flags` are the command buffer's swap flags.
  virtual void Swap(uint32_t flags, SwapCompletedCallback swap_completed,
                    PresentationCallback presentation) = 0;
  virtual void SwapWithBounds(const std::vector<gfx::Rect>& rects, uint32_t flags,
                              SwapCompletedCallback swap_completed,
                              PresentationCallback presentation) = 0;
  virtual void PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t flags,
                                  SwapCompletedCallback swap_completed,
                                  PresentationCallback presentation) = 0;
  // Shows `overlay_texture_id` as an overlay plane with the next swap.
  virtual void ScheduleOverlayPlane(int plane_z_order, gfx::OverlayTransform plane_transform,
                                    unsigned overlay_texture_id, const gfx::Rect& display_bounds,
                                    const gfx::RectF& uv_rect, bool enable_blend,
                                    unsigned gpu_fence_id) = 0;
  virtual void SetFrameRate(float frame_rate) = 0;
  // The transform the display applies to what is swapped.
  virtual void SetDisplayTransform(gfx::OverlayTransform transform) = 0;

 protected:
  virtual ~ContextSupport() = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CONTEXT_SUPPORT_H_
