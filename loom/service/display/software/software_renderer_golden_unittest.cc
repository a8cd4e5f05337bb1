/*
 * Draws one small frame through the software renderer and checks it against an image worked out
 * from geometry, with no stored picture to compare to. Each expected layer is a function from a
 * point to a premultiplied colour. For each pixel, the comparison starts from black, asks the
 * layers in list order and blends each answer over the result so far, so the list must run from
 * back to front. A layer may also mark a pixel as unknown, which takes that pixel out of the
 * comparison.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/golden_frame.h"
#include "testing/display/png_writer.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

namespace loom {
namespace {

constexpr int kSize = 64;

// Premultiplied colour in floats, 0..255.
struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;
};

Pixel Premultiplied(SkColor color, float alpha) {
  // Both alphas fold into one factor in 0..1. Opaque red at opacity 0.5 arrives here as 127/255,
  // giving r = 127 and a = 127.
  const float a = SkColorGetA(color) * alpha / 255.0f;
  return {SkColorGetR(color) * a, SkColorGetG(color) * a, SkColorGetB(color) * a, 255.0f * a};
}

Pixel SourceOver(const Pixel& src, const Pixel& dst) {
  // With src.a = 127, keep is 128/255, so that red over grey 128 gives 127 + 64.25 = 191.25 in the
  // red channel.
  const float keep = 1.0f - src.a / 255.0f;
  return {src.r + dst.r * keep, src.g + dst.g * keep, src.b + dst.b * keep, src.a + dst.a * keep};
}

// The quad's opacity as the renderer rounds it: truncated to 1/255 steps.
float PaintAlpha(float opacity) { return std::floor(opacity * 255.0f) / 255.0f; }

// One layer of the expected image: the colour it puts at a device pixel centre, none where it
// does not reach, or unknown near an edge that anti-aliasing may soften.
struct ExpectedLayer {
  // A layer may set `unknown` but must not clear it, since the flag is shared by all layers at
  // that pixel.
  std::function<std::optional<Pixel>(float x, float y, bool* unknown)> colour;
};

bool Inside(const gfx::Rect& rect, float x, float y) {
  // Half-open, so rectangles that meet at y = 44 share no pixel: centre 43.5 belongs to the upper
  // one and 44.5 to the lower.
  return x >= rect.x() && x < rect.right() && y >= rect.y() && y < rect.bottom();
}

// Never reports an unknown pixel, so use it only for edges on whole device pixels. The clip is in
// the same device coordinates as the rectangle.
ExpectedLayer RectLayer(const gfx::Rect& rect, SkColor color, float opacity,
                        std::optional<gfx::Rect> clip = std::nullopt) {
  return {[=](float x, float y, bool*) -> std::optional<Pixel> {
    if (!Inside(rect, x, y) || (clip && !Inside(*clip, x, y))) return std::nullopt;
    return Premultiplied(color, PaintAlpha(opacity));
  }};
}

// A square of `side` centred at (`cx`, `cy`) turned by `degrees`.
ExpectedLayer RotatedSquareLayer(float cx, float cy, float side, float degrees, SkColor color) {
  const float radians = degrees * 3.14159265f / 180.0f;
  return {[=](float x, float y, bool* unknown) -> std::optional<Pixel> {
    const float dx = x - cx, dy = y - cy;
    // Turns the offset back by the angle, so the square is upright again; the absolute value lets
    // one comparison serve two opposite sides.
    const float u = std::abs(dx * std::cos(radians) + dy * std::sin(radians));
    const float v = std::abs(-dx * std::sin(radians) + dy * std::cos(radians));
    const float half = side / 2;
    // Set before the early return because a pixel just outside may be partly covered too. For side
    // 16 centred at (48, 16) and turned 30 degrees, centre (57.5, 16.5) gives u of about 8.48,
    // within one pixel of the half side 8.
    if (std::abs(std::max(u, v) - half) < 1.0f) *unknown = true;
    if (u >= half || v >= half) return std::nullopt;
    return Premultiplied(color, 1.0f);
  }};
}

// A rectangle with corners rounded by `radius`.
ExpectedLayer RoundedRectLayer(const gfx::Rect& rect, float radius, SkColor color) {
  return {[=](float x, float y, bool* unknown) -> std::optional<Pixel> {
    // Nearest point of the rectangle shrunk by the radius. The radius must not exceed half of
    // either side, or the clamp's bounds cross; a width of 12 with radius 6 just fits.
    const float cx = std::clamp(x, rect.x() + radius, rect.right() - radius);
    const float cy = std::clamp(y, rect.y() + radius, rect.bottom() - radius);
    const bool in_corner = cx != x && cy != y;
    // Signed distance to the outline, negative inside. For the rectangle at (22, 36) with radius
    // 6, centre (22.5, 36.5) is 7.78 from (28, 42), so 1.78 outside.
    const float distance =
        in_corner ? std::hypot(x - cx, y - cy) - radius
                  : std::max({rect.x() - x, x - rect.right(), rect.y() - y, y - rect.bottom()});
    if (std::abs(distance) < 1.0f) *unknown = true;
    if (distance >= 0) return std::nullopt;
    return Premultiplied(color, 1.0f);
  }};
}

RendererSettings NoBypassSettings() {
  RendererSettings settings;
  settings.disable_render_pass_bypassing = true;
  return settings;
}

class SoftwareRendererGoldenTest : public testing::Test {
 protected:
  SkBitmap Draw(AggregatedRenderPassList* passes) {
    return rig_.Draw(passes, gfx::Size(kSize, kSize));
  }

  // A resource whose top half is `top` and bottom half `bottom`.
  ResourceId TwoToneResource(const gfx::Size& size, SkColor top, SkColor bottom) {
    const SkPMColor top_pixel = SkPreMultiplyColor(top);
    const SkPMColor bottom_pixel = SkPreMultiplyColor(bottom);
    // The callback refers to this function's locals, so it is valid only during this call. With an
    // odd height the middle row goes to the bottom colour.
    return rig_.ImportSoftwareResource(
        size, [&](int x, int y) { return y < size.height() / 2 ? top_pixel : bottom_pixel; });
  }

  // Compares with the layers composited back to front over opaque black, ±1 per channel; writes
  // the drawn image as a PNG beside the test's output when it differs.
  void ExpectPixels(const SkBitmap& drawn, const std::vector<ExpectedLayer>& layers) {
    // A fatal failure leaves only this function; the calling test carries on.
    ASSERT_FALSE(drawn.drawsNothing());
    int mismatches = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Starting opaque keeps the expected alpha at 255 through every blend, so its
        // premultiplied channels compare directly with the unpremultiplied ones from getColor.
        Pixel expected{0, 0, 0, 255};
        bool unknown = false;
        for (const ExpectedLayer& layer : layers) {
          if (std::optional<Pixel> src = layer.colour(x + 0.5f, y + 0.5f, &unknown)) {
            expected = SourceOver(*src, expected);
          }
        }
        if (unknown) continue;
        const SkColor got = drawn.getColor(x, y);
        const bool matches = std::abs(float(SkColorGetR(got)) - expected.r) <= 1.01f &&
                             std::abs(float(SkColorGetG(got)) - expected.g) <= 1.01f &&
                             std::abs(float(SkColorGetB(got)) - expected.b) <= 1.01f;
        // The increment runs for every mismatch, while only the first five are printed in detail.
        if (!matches && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << std::dec
                        << ", expected rgb " << expected.r << " " << expected.g << " "
                        << expected.b;
        }
      }
    }
    if (mismatches) {
      // Named after the test alone, so a second failing comparison in the same test overwrites the
      // first image.
      const std::string path =
          std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
      EXPECT_TRUE(WritePng(drawn, path));
      ADD_FAILURE() << mismatches << " pixels differ; the drawn frame is in " << path;
    }
  }

  // Declared before the rig so that it is constructed first and destroyed last.
  base::test::TaskEnvironment task_environment_;
  SoftwareRendererRig rig_{NoBypassSettings()};
};

TEST_F(SoftwareRendererGoldenTest, FrameOfPassesMaterialsAndFiltersMatchesItsGeometry) {
  constexpr SkColor kGrey = 0xFF808080;
  constexpr SkColor kRed = SK_ColorRED;
  constexpr SkColor kBlue = SK_ColorBLUE;
  constexpr SkColor kYellow = SkColorSetARGB(255, 255, 255, 0);
  constexpr SkColor kGreen = SK_ColorGREEN;
  constexpr SkColor kCyan = SkColorSetARGB(255, 0, 255, 255);
  AggregatedRenderPassList passes;
  BuildGoldenFrame(&passes,
                   TwoToneResource(kGoldenTextureSize, kGoldenTextureTop, kGoldenTextureBottom));

  const SkBitmap drawn = Draw(&passes);
  // These layers restate by hand what BuildGoldenFrame draws, so the two must change together.
  ExpectPixels(drawn,
               {
                   RectLayer(gfx::Rect(kSize, kSize), kGrey, 1.0f),
                   RectLayer(gfx::Rect(8, 8, 24, 24), kRed, 0.5f),
                   RoundedRectLayer(gfx::Rect(22, 36, 12, 24), 6, kCyan),
                   RectLayer(gfx::Rect(36, 36, 16, 8), kRed, 0.75f),
                   RectLayer(gfx::Rect(36, 44, 16, 8), kBlue, 0.75f),
                   RectLayer(gfx::Rect(4, 36, 24, 24), kYellow, 0.5f, gfx::Rect(10, 40, 10, 10)),
                   RotatedSquareLayer(48, 16, 16, 30, kGreen),
                   RectLayer(gfx::Rect(54, 32, 8, 8), kCyan, 1.0f),
                   RectLayer(gfx::Rect(36, 54, 24, 8), 0xFF7F7F7F, 1.0f),
               });
}

}  // namespace
}  // namespace loom
