#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_CLIENT_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_CLIENT_H_

#include <vector>

#include "platform/gfx/ca_layer_params.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/texture_in_use_response.h"

namespace loom {

// How an output surface reports back to its display, on the display's thread.
class OutputSurfaceClient {
 public:
  // Once per completed swap, in swap order.
  virtual void DidReceiveSwapBuffersAck(const gfx::SwapTimings& timings,
                                        gfx::GpuFenceHandle release_fence) = 0;
  // The output lost its content in `damage_rect`.
  virtual void SetNeedsRedrawRect(const gfx::Rect& damage_rect) = 0;
  // Overlay textures that are no longer in use.
  virtual void DidReceiveTextureInUseResponses(
      const std::vector<gpu::TextureInUseResponse>& responses) = 0;
  virtual void DidReceiveCALayerParams(const gfx::CALayerParams& ca_layer_params) = 0;
  // After a swap, while swap-size notifications are on.
  virtual void DidSwapWithSize(const gfx::Size& pixel_size) = 0;
  // Once per swap, in swap order, when the frame was presented or failed to be; possibly before
  // the swap's acknowledgement.
  virtual void DidReceivePresentationFeedback(const gfx::PresentationFeedback& feedback) = 0;
  // Overlay buffers that the system compositor released.
  virtual void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) = 0;
  // Last in the table, after the notifications.
  virtual ~OutputSurfaceClient() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_CLIENT_H_
