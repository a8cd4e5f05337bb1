#ifndef TESTING_DISPLAY_GOLDEN_FRAME_H_
#define TESTING_DISPLAY_GOLDEN_FRAME_H_

#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_color.h"

namespace loom {

// A 64 x 64 frame that exercises most of what a renderer draws: passes drawn translucent,
// filtered and through a backdrop filter, a texture, a rotated quad, clipped and rounded quads.
inline constexpr int kGoldenFrameSize = 64;
// The texture: its top half one colour, its bottom half the other.
inline constexpr gfx::Size kGoldenTextureSize(16, 16);
inline constexpr SkColor kGoldenTextureTop = SK_ColorRED;
inline constexpr SkColor kGoldenTextureBottom = SK_ColorBLUE;

// Appends the frame's passes to `passes`, drawing the resource `texture`.
void BuildGoldenFrame(AggregatedRenderPassList* passes, ResourceId texture);

// Whether the centre of pixel (x, y) lies within a pixel of the rotated quad's edge, which
// renderers may anti-alias differently.
bool IsOnGoldenFrameRotatedEdge(int x, int y);

}  // namespace loom

#endif  // TESTING_DISPLAY_GOLDEN_FRAME_H_
