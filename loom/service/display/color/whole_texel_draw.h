#ifndef LOOM_SERVICE_DISPLAY_COLOR_WHOLE_TEXEL_DRAW_H_
#define LOOM_SERVICE_DISPLAY_COLOR_WHOLE_TEXEL_DRAW_H_

#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

// Whether each pixel a draw of `rect` under `transform` fills takes one texel whole, where
// `tex_coords` are the texels that `rect` shows and `nearest` picks one texel per pixel. Then
// converting the texels first shows what converting each sample does, which a blend of texels
// would not (a colour clipped into the target's gamut before the blend is another after it):
// the renderer draws such a quad from a copy converted once, and the frame cost prices it so.
bool DrawsWholeTexels(const gfx::Transform& transform, const gfx::RectF& rect,
                      const gfx::RectF& tex_coords, bool nearest);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_COLOR_WHOLE_TEXEL_DRAW_H_
