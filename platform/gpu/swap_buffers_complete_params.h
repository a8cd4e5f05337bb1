#ifndef PLATFORM_GPU_SWAP_BUFFERS_COMPLETE_PARAMS_H_
#define PLATFORM_GPU_SWAP_BUFFERS_COMPLETE_PARAMS_H_

#include <optional>
#include <vector>

#include "platform/gfx/ca_layer_params.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/swap_response.h"
#include "platform/gpu/mailbox.h"

namespace gpu {

// What an output reports to the display when one of its swaps has completed.
struct SwapBuffersCompleteParams {
  gfx::SwapResponse swap_response;
  // The part of the frame buffer the swap changed, when known.
  std::optional<gfx::Rect> frame_buffer_damage_area;
  gfx::CALayerParams ca_layer_params;
  // The image shown as the primary plane, zero when none.
  Mailbox primary_plane_mailbox;
  // Overlay images this swap stopped showing.
  std::vector<Mailbox> released_overlays;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_SWAP_BUFFERS_COMPLETE_PARAMS_H_
