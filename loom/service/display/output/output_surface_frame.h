#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_FRAME_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_FRAME_H_

#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "ui/latency/latency_info.h"

namespace loom {

// The record of one swap that a renderer hands to its output surface. Move-only.
class OutputSurfaceFrame {
 public:
  OutputSurfaceFrame();
  OutputSurfaceFrame(OutputSurfaceFrame&& other);
  OutputSurfaceFrame& operator=(OutputSurfaceFrame&& other);
  OutputSurfaceFrame(const OutputSurfaceFrame&) = delete;
  OutputSurfaceFrame& operator=(const OutputSurfaceFrame&) = delete;
  ~OutputSurfaceFrame();

  // The size of the buffer being swapped.
  gfx::Size size;
  // Set for a partial swap, in buffer coordinates; empty for a swap that shows nothing new.
  std::optional<gfx::Rect> partial_swap_rect;
  // Content rectangles for outputs that swap with bounds.
  std::vector<gfx::Rect> content_bounds;
  // The latency records that travel with this swap.
  std::vector<ui::LatencyInfo> latency_info;
  bool top_controls_visible_height_changed = false;
  // The delegated ink anchor, when the output draws the trail itself.
  std::unique_ptr<gfx::DelegatedInkMetadata> delegated_ink_metadata;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_FRAME_H_
