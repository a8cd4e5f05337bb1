#ifndef LOOM_SERVICE_DISPLAY_DAMAGE_OVERDRAW_REMOVAL_H_
#define LOOM_SERVICE_DISPLAY_DAMAGE_OVERDRAW_REMOVAL_H_

#include <vector>

#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/rect.h"

namespace loom {

class AggregatedFrame;
class OverlayProcessorInterface;

// What the display lends to overdraw removal for one frame.
struct OverdrawRemovalContext {
  const RendererSettings* settings = nullptr;
  float scale_factor = 1.0f;
  const OverlayProcessorInterface* overlay_processor = nullptr;
  // Scratch list kept by the display across frames, so splitting allocates only when it grows.
  std::vector<gfx::Rect>* split_rects = nullptr;
};

// Empties the visible rects of quads hidden behind opaque quads drawn in front of them, shrinks
// those of partly hidden quads, and splits a partly hidden quad into copies covering only its
// visible part when that saves enough pixels. Quads, passes and shared quad states are never
// removed.
void RemoveOverdrawQuads(AggregatedFrame* frame, const OverdrawRemovalContext& context);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DAMAGE_OVERDRAW_REMOVAL_H_
