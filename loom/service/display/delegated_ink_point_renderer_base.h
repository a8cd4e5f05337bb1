#ifndef LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_BASE_H_
#define LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_BASE_H_

#include "platform/gfx/geometry/rect.h"

namespace loom {

// Draws the trail of delegated ink points that follows the newest input.
class DelegatedInkPointRendererBase {
 public:
  virtual ~DelegatedInkPointRendererBase() = default;

  // Settles the trail drawn in the coming frame.
  virtual void FinalizePathForDraw() = 0;
  // What the trail covers now and covered last frame.
  virtual gfx::Rect GetDamageRect() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_BASE_H_
