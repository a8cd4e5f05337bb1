/*
 * Makes the source row, the frame and the expected colours for a test of HDR video on an sRGB
 * display. The row holds one pixel per code, the frame shows it unscaled and unblended, and the
 * expected colour of each code is worked out on the CPU, apart from any renderer. Column x of the
 * drawn row thus compares with the result for code x.
 */
#include "testing/display/hdr_video_row.h"

#include <algorithm>
#include <cmath>

#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/test/color_reference.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

constexpr double kSDRWhiteNits = 203;

// Clamps before rounding, so a value outside 0 to 1 cannot wrap around in the byte. For example
// 0.5 gives 127.5, which rounds to 128.
uint8_t ToByte(double value) {
  return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

}  // namespace

SkBitmap MakeHDRVideoCodeRow() {
  SkBitmap bitmap;
  const int width = static_cast<int>(std::size(kHDRVideoCodes));
  // On a failed allocation the bitmap comes back without pixels, which the caller has to check.
  if (!bitmap.tryAllocN32Pixels(width, 1)) return bitmap;
  for (int x = 0; x < width; ++x) {
    const HDRVideoCode& code = kHDRVideoCodes[x];
    *bitmap.getAddr32(x, 0) = SkPreMultiplyColor(SkColorSetRGB(code[0], code[1], code[2]));
  }
  return bitmap;
}

void BuildHDRVideoFrame(AggregatedRenderPassList* passes, ResourceId texture,
                        const gfx::Size& size) {
  const gfx::Rect rect(size);
  AggregatedRenderPass* root = AddRenderPass(passes, 1, rect, rect);
  root->has_transparent_background = false;
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, 0);
  const float vertex_opacity[4] = {1, 1, 1, 1};
  auto* quad = root->CreateAndAppendDrawQuad<TextureDrawQuad>();
  // Nearest-neighbour sampling keeps adjacent codes from mixing.
  quad->SetNew(state, rect, rect, /*needs_blending=*/false, texture, /*premultiplied_alpha=*/true,
               gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT, vertex_opacity,
               /*y_flipped=*/false, /*nearest_neighbor=*/true, /*secure_output_only=*/false,
               gfx::ProtectedVideoType::kClear);
  quad->is_video_frame = true;
}

// A transfer other than PQ is taken as HLG. Code 255 in PQ is signal 1, or 10000 / 203 = 49.3 SDR
// whites; white stays white in the new primaries, equals the peak, and is tone mapped to 1, so the
// result is 255.
SkColor HDRVideoCodeOnSRGB(const HDRVideoCase& c, const HDRVideoCode& code) {
  namespace test = gfx::test;
  const bool pq = c.color_space.transfer() == gfx::ColorSpace::TransferID::kPQ;
  const test::Rgb signal = {code[0] / 255.0, code[1] / 255.0, code[2] / 255.0};
  const test::Rgb linear = test::Map(signal, [pq](double e) {
    return pq ? test::PqToNits(e) / kSDRWhiteNits : test::HlgToLinear(e);
  });
  // The curve's peak in SDR whites: PQ's 10000 nits; HLG's signal 1.
  const double peak = pq ? 10000 / kSDRWhiteNits : 1 / test::HlgToScene(0.75);
  const test::Rgb rgb = test::ToneMap(
      test::Apply(test::PrimariesMatrix(test::kBT2020Primaries, test::kBT709Primaries), linear),
      peak, 1);
  return SkColorSetRGB(ToByte(test::SrgbFromLinear(rgb[0])), ToByte(test::SrgbFromLinear(rgb[1])),
                       ToByte(test::SrgbFromLinear(rgb[2])));
}

}  // namespace loom
