#ifndef LOOM_SERVICE_DISPLAY_RENDERER_BACKDROP_CLIPPING_OFFSET_H_
#define LOOM_SERVICE_DISPLAY_RENDERER_BACKDROP_CLIPPING_OFFSET_H_

#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace loom {

// Where the backdrop filters of a quad the frame cuts place a zoom's lens on `backdrop`, the
// part of `unclipped` inside the frame that is read back: moved by how far the quad reaches past
// the top right and the bottom left. The sum is the same whichever way up the window is, so the
// software, GL and Skia renderers take it alike.
gfx::Vector2dF BackdropClippingOffset(const gfx::Rect& unclipped, const gfx::Rect& backdrop);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RENDERER_BACKDROP_CLIPPING_OFFSET_H_
