#ifndef TESTING_DISPLAY_UNPREMULTIPLIED_CHECKER_H_
#define TESTING_DISPLAY_UNPREMULTIPLIED_CHECKER_H_

#include <cstdint>

#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color.h"

namespace loom {

// A checker lent unpremultiplied, every texel of one translucent alpha, shown by a texture quad
// that says so, scaled up five times over an opaque root: each output must apply the alpha to
// the texels itself, and the centre of each texel's block shows the texel unfiltered.
inline constexpr gfx::Size kCheckerTextureSize(4, 4);
inline constexpr int kCheckerScale = 5;
// The quad's top-left corner, as far from each edge of the frame.
inline constexpr int kCheckerInset = 2;
inline constexpr gfx::Size kCheckerFrameSize(24, 24);

// How the quad samples the checker, and whether it is a video frame's.
struct CheckerQuad {
  const char* name;
  bool nearest_neighbor;
  bool is_video_frame;
};
inline constexpr CheckerQuad kCheckerQuads[] = {
    {"TextureNearest", true, false},
    {"TextureLinear", false, false},
    {"VideoNearest", true, true},
    {"VideoLinear", false, true},
};

// The checker's texel at (x, y): unpremultiplied channels in the platform's order.
uint32_t UnpremultipliedCheckerTexel(int x, int y);
// The whole checker, those words as they are (the bitmap's premultiplied tag notwithstanding).
SkBitmap MakeUnpremultipliedChecker();

// Appends a root pass showing the resource `texture` as `quad` says over an opaque colour.
void BuildUnpremultipliedCheckerFrame(AggregatedRenderPassList* passes, ResourceId texture,
                                      const CheckerQuad& quad);

// What the frame shows at the centre of texel (x, y)'s block.
SkColor CheckerColorAtTexel(int x, int y);

}  // namespace loom

#endif  // TESTING_DISPLAY_UNPREMULTIPLIED_CHECKER_H_
