/*
 * Makes a small translucent checker texture, the frame that shows it, and the colours that frame
 * should give. CheckerColor is the one source of the pattern: the texels are packed from it and
 * the expected colours are blended from it, so the two can't drift apart. The expected colours
 * come from plain arithmetic over the background constant, independent of any renderer.
 */
#include "testing/display/unpremultiplied_checker.h"

#include <cmath>

#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/geometry/rect.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

// About 0.56: far enough from 0 and 1 that a missed or doubled premultiplication shows.
constexpr uint8_t kCheckerAlpha = 0x90;
// Blue here, 0xA0, and red in the light colour, 0xE0, exceed the alpha 0x90, which no
// premultiplied colour can do.
constexpr SkColor kCheckerDark = SkColorSetARGB(kCheckerAlpha, 0x20, 0x60, 0xA0);
constexpr SkColor kCheckerLight = SkColorSetARGB(kCheckerAlpha, 0xE0, 0x80, 0x40);
constexpr SkColor kCheckerBackground = SkColorSetRGB(0x30, 0x40, 0x50);

// Texel (0, 0) is dark, (1, 0) and (0, 1) are light.
SkColor CheckerColor(int x, int y) { return (x + y) % 2 ? kCheckerLight : kCheckerDark; }

// One channel of `over` drawn with its alpha over an opaque `under`.
unsigned BlendChannel(unsigned over, unsigned under, unsigned alpha) {
  // The 255.0 makes the sum floating point, so the result is rounded once rather than truncated.
  // Dark red over the background: (32 * 144 + 48 * 111) / 255 = 38.96, giving 39.
  return static_cast<unsigned>(std::lround((over * alpha + under * (255.0 - alpha)) / 255.0));
}

}  // namespace

uint32_t UnpremultipliedCheckerTexel(int x, int y) {
  const SkColor color = CheckerColor(x, y);
  return (SkColorGetA(color) << 24) | (SkColorGetR(color) << 16) | (SkColorGetG(color) << 8) |
         SkColorGetB(color);
}

SkBitmap MakeUnpremultipliedChecker() {
  SkBitmap bitmap;
  // On failure the caller gets a bitmap without pixels and has to check for that.
  if (!bitmap.tryAllocN32Pixels(kCheckerTextureSize.width(), kCheckerTextureSize.height()))
    return bitmap;
  for (int y = 0; y < kCheckerTextureSize.height(); ++y) {
    for (int x = 0; x < kCheckerTextureSize.width(); ++x)
      *bitmap.getAddr32(x, y) = UnpremultipliedCheckerTexel(x, y);
  }
  return bitmap;
}

void BuildUnpremultipliedCheckerFrame(AggregatedRenderPassList* passes, ResourceId texture,
                                      const CheckerQuad& quad) {
  // The rect is (2, 2) and 20 by 20, leaving 2 pixels on each side of 24. Texel 3 covers pixels 17
  // to 21; the middle of pixel 19 maps to (19.5 - 2) / 5 = 3.5, exactly the texel's centre, so
  // linear filtering mixes in no neighbour.
  const gfx::Rect rect(kCheckerInset, kCheckerInset, kCheckerTextureSize.width() * kCheckerScale,
                       kCheckerTextureSize.height() * kCheckerScale);
  AggregatedRenderPass* root =
      AddRenderPass(passes, 1, gfx::Rect(kCheckerFrameSize), gfx::Rect(kCheckerFrameSize));
  root->has_transparent_background = false;
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/false, 1.0f, SkBlendMode::kSrcOver, 0);
  const float vertex_opacity[4] = {1, 1, 1, 1};
  auto* texture_quad = root->CreateAndAppendDrawQuad<TextureDrawQuad>();
  texture_quad->SetNew(state, rect, rect, /*needs_blending=*/true, texture,
                       /*premultiplied_alpha=*/false, gfx::PointF(0, 0), gfx::PointF(1, 1),
                       SK_ColorTRANSPARENT, vertex_opacity, /*y_flipped=*/false,
                       quad.nearest_neighbor, /*secure_output_only=*/false,
                       gfx::ProtectedVideoType::kClear);
  texture_quad->is_video_frame = quad.is_video_frame;
  // Added after the texture quad because a pass lists its quads front to back, which puts this one
  // behind the checker.
  AddSolidQuad(root, gfx::Rect(kCheckerFrameSize), {}, kCheckerBackground);
}

SkColor CheckerColorAtTexel(int x, int y) {
  const SkColor over = CheckerColor(x, y);
  const unsigned alpha = SkColorGetA(over);
  return SkColorSetRGB(BlendChannel(SkColorGetR(over), SkColorGetR(kCheckerBackground), alpha),
                       BlendChannel(SkColorGetG(over), SkColorGetG(kCheckerBackground), alpha),
                       BlendChannel(SkColorGetB(over), SkColorGetB(kCheckerBackground), alpha));
}

}  // namespace loom
