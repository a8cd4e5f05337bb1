/*
 * Moves a swap's record from one frame to another. The lists and the ink metadata leave the
 * source, while the size, partial swap rectangle and flag are copied and stay readable there.
 */
#include "loom/service/display/output/output_surface_frame.h"

#include <utility>

namespace loom {

OutputSurfaceFrame::OutputSurfaceFrame() = default;

OutputSurfaceFrame::OutputSurfaceFrame(OutputSurfaceFrame&& other) { *this = std::move(other); }

OutputSurfaceFrame& OutputSurfaceFrame::operator=(OutputSurfaceFrame&& other) {
  if (this == &other) return *this;
  size = other.size;
  partial_swap_rect = other.partial_swap_rect;
  // std::exchange leaves the source's list definitely empty, which a plain vector move does not
  // promise.
  content_bounds = std::exchange(other.content_bounds, {});
  latency_info = std::exchange(other.latency_info, {});
  top_controls_visible_height_changed = other.top_controls_visible_height_changed;
  delegated_ink_metadata = std::move(other.delegated_ink_metadata);
  return *this;
}

OutputSurfaceFrame::~OutputSurfaceFrame() = default;

}  // namespace loom
