// Frames drawn by a Skia renderer into a real Skia output surface on the offscreen device,
// against the software renderer's drawing of them: the golden frame of the software renderer's
// tests, the same pixels within one step apart from the anti-aliased edge of the rotated quad;
// and a checker lent unpremultiplied.

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/surface_origin.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/skia/raster/parallel.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/golden_frame.h"
#include "testing/display/hdr_video_row.h"
#include "testing/display/opaque_cover_cases.h"
#include "testing/display/png_writer.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display/unpremultiplied_checker.h"
#include "testing/display_embedder/skia_display_rig.h"

namespace loom {
namespace {

constexpr gfx::Size kFrame(kGoldenFrameSize, kGoldenFrameSize);
constexpr int kTolerance = 1;
constexpr int kHDRTolerance = 1;

RendererSettings NoBypassSettings() {
  RendererSettings settings;
  settings.disable_render_pass_bypassing = true;
  return settings;
}

// Whether each channel of `actual` is within `tolerance` of `expected`.
bool ChannelsAreClose(SkColor actual, SkColor expected, int tolerance) {
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                 static_cast<int>((expected >> shift) & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

// A quad drawing `pass` at (x, y) of `root` with `opacity`; its state, to change further.
SharedQuadState* PlacePassQuad(AggregatedRenderPass* root, const gfx::Rect& rect, uint64_t pass,
                               int x, int y, float opacity) {
  AggregatedRenderPassDrawQuad* quad =
      AddRenderPassQuad(root, rect, pass, {.transform = gfx::Transform::MakeTranslation(x, y)});
  auto* state = const_cast<SharedQuadState*>(quad->shared_quad_state);
  state->opacity = opacity;
  state->are_contents_opaque = false;
  return state;
}

// A frame large enough that its root pass is drawn in row bands on several threads: textures
// scaled, rotated and translucent across the bands' edges, anti-aliased edges and rounded
// corners, a blurred pass, a pass that blurs its backdrop and a multiplied pass.
void BuildBandedFrame(AggregatedRenderPassList* passes, ResourceId image, const gfx::Size& size) {
  AggregatedRenderPass* blurred = AddRenderPass(passes, 1, gfx::Rect(120, 90), gfx::Rect(120, 90));
  AddSolidQuad(blurred, gfx::Rect(20, 20, 80, 50), {}, SK_ColorRED);
  blurred->filters.Append(cc::FilterOperation::CreateBlurFilter(6.0f));
  AggregatedRenderPass* backdrop =
      AddRenderPass(passes, 2, gfx::Rect(300, 160), gfx::Rect(300, 160));
  AddSolidQuad(backdrop, gfx::Rect(40, 40, 60, 60), {}, 0x8000FF00);
  backdrop->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(4.0f));
  AggregatedRenderPass* multiplied =
      AddRenderPass(passes, 3, gfx::Rect(200, 300), gfx::Rect(200, 300));
  AddSolidQuad(multiplied, gfx::Rect(200, 300), {}, 0xFF80C040);
  AggregatedRenderPass* root = AddRenderPass(passes, 4, gfx::Rect(size), gfx::Rect(size));
  PlacePassQuad(root, gfx::Rect(300, 160), 2, 350, 420, 1.0f);
  PlacePassQuad(root, gfx::Rect(120, 90), 1, 61, 333, 0.75f);
  PlacePassQuad(root, gfx::Rect(200, 300), 3, 700, 150, 1.0f)->blend_mode = SkBlendMode::kMultiply;
  const float opacity[4] = {1, 1, 1, 1};
  for (int i = 0; i < 24; ++i) {
    gfx::Transform transform;
    transform.Translate(37 * i % 900, 41 * i % 850);
    if (i % 3 == 0) transform.Rotate(11.0 * i);
    if (i % 5 == 1) transform.Scale(1.7, 0.6);
    const gfx::Rect rect(0, 0, 50 + 7 * i, 35 + 5 * i);
    SharedQuadState* state = root->CreateAndAppendSharedQuadState();
    state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                  /*are_contents_opaque=*/false, i % 4 == 0 ? 0.6f : 1.0f, SkBlendMode::kSrcOver,
                  0);
    if (i % 7 == 2)
      state->mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(rect), 12));
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, rect, rect, /*needs_blending=*/true, image, /*premultiplied_alpha=*/true,
        gfx::PointF(), gfx::PointF(1, 1), SK_ColorTRANSPARENT, opacity, false,
        /*nearest_neighbor=*/i % 2 == 0, false, gfx::ProtectedVideoType::kClear);
  }
  gfx::Transform rotated;
  rotated.Translate(500, 100);
  rotated.Rotate(30);
  AddSolidQuad(root, gfx::Rect(400, 300), {rotated}, 0xC0336699);
  AddSolidQuad(root, gfx::Rect(size), {}, SK_ColorBLUE);
}

// A Skia display of its own for each test, drawing every pass into a backing of its own.
class SkiaOutputGoldenTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) GTEST_SKIP() << "no EGL";
    skia_ = std::make_unique<SkiaDisplayRig>(NoBypassSettings());
    ASSERT_TRUE(skia_->made());
  }

  // The golden texture as a shared image the client lends; its id in the display.
  ResourceId LendTwoToneTexture() {
    return skia_->LendDrawn(
        kGoldenTextureSize, base::BindOnce([](SkCanvas* canvas) {
          canvas->clear(kGoldenTextureBottom);
          SkPaint top;
          top.setColor(kGoldenTextureTop);
          canvas->drawRect(
              SkRect::MakeWH(kGoldenTextureSize.width(), kGoldenTextureSize.height() / 2), top);
        }));
  }

  base::test::TaskEnvironment task_environment_;
  std::unique_ptr<SkiaDisplayRig> skia_;
};

TEST_F(SkiaOutputGoldenTest, TheGoldenFrameDrawsAsTheSoftwareRendererDrawsIt) {
  AggregatedRenderPassList passes;
  BuildGoldenFrame(&passes, LendTwoToneTexture());
  const SkBitmap drawn = skia_->DrawAndRead(&passes, kFrame);

  SoftwareRendererRig rig(NoBypassSettings());
  AggregatedRenderPassList software_passes;
  const SkPMColor top = SkPreMultiplyColor(kGoldenTextureTop);
  const SkPMColor bottom = SkPreMultiplyColor(kGoldenTextureBottom);
  BuildGoldenFrame(&software_passes,
                   rig.ImportSoftwareResource(kGoldenTextureSize, [&](int, int y) {
                     return y < kGoldenTextureSize.height() / 2 ? top : bottom;
                   }));
  const SkBitmap golden = rig.Draw(&software_passes, kFrame);
  // The texture shows, so the frame is not merely the background.
  EXPECT_NE(golden.getColor(40, 38), golden.getColor(2, 2));

  int mismatches = 0;
  for (int y = 0; y < kFrame.height(); ++y) {
    for (int x = 0; x < kFrame.width(); ++x) {
      if (IsOnGoldenFrameRotatedEdge(x, y)) continue;
      const SkColor actual = drawn.getColor(x, y);
      const SkColor expected = golden.getColor(x, y);
      if (!ChannelsAreClose(actual, expected, kTolerance) && ++mismatches <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << actual << " against "
                      << expected;
      }
    }
  }
  if (mismatches) {
    EXPECT_TRUE(WritePng(drawn, "skia_golden.png"));
    ADD_FAILURE() << mismatches << " pixels differ; the drawn frame is in skia_golden.png";
  }
}

TEST_F(SkiaOutputGoldenTest, FrameDrawnInBandsMatchesTheFrameDrawnOnOneThread) {
  const gfx::Size size(1040, 1010);
  const gfx::Size texture_size(37, 29);
  SkBitmap texels;
  ASSERT_TRUE(texels.tryAllocN32Pixels(texture_size.width(), texture_size.height()));
  for (int y = 0; y < texture_size.height(); ++y) {
    for (int x = 0; x < texture_size.width(); ++x) {
      *texels.getAddr32(x, y) = SkPreMultiplyColor(
          SkColorSetARGB(64 + (x * 5 + y * 7) % 192, x * 7 % 256, y * 9 % 256, (x + y) * 3 % 256));
    }
  }
  const ResourceId image = skia_->LendPixels(texels);
  // On one thread, then in bands: on an output storing its top row first, then its bottom row.
  SkBitmap drawn[2][2];
  for (const gfx::SurfaceOrigin origin :
       {gfx::SurfaceOrigin::kTopLeft, gfx::SurfaceOrigin::kBottomLeft}) {
    skia_->UseOrigin(origin);
    for (const int width_cap : {1, 0}) {
      skia_raster::SetParallelWidthForTesting(width_cap);
      AggregatedRenderPassList passes;
      BuildBandedFrame(&passes, image, size);
      drawn[origin == gfx::SurfaceOrigin::kBottomLeft][width_cap == 0] =
          skia_->DrawAndRead(&passes, size);
    }
    // The GPU half has run every task: its device is the one of this origin.
    SkiaOutputSurfaceImplOnGpu* gpu_half = skia_->output()->impl_on_gpu_for_testing();
    EXPECT_EQ(gpu_half->output_device()->capabilities().output_surface_origin, origin);
  }
  skia_raster::SetParallelWidthForTesting(0);
  // The texture and the passes show, so the frame is not merely the background.
  const SkBitmap& first = drawn[0][0];
  EXPECT_NE(first.getColor(20, 20), first.getColor(1030, 1000));
  EXPECT_NE(first.getColor(800, 300), first.getColor(1030, 1000));
  for (int i = 1; i < 4; ++i) {
    const SkBitmap& other = drawn[i / 2][i % 2];
    SCOPED_TRACE(testing::Message() << (i / 2 ? "bottom-left" : "top-left") << " output, "
                                    << (i % 2 ? "in bands" : "on one thread"));
    for (int y = 0; y < size.height(); ++y) {
      ASSERT_EQ(std::memcmp(first.getAddr32(0, y), other.getAddr32(0, y), size.width() * 4), 0)
          << "row " << y;
    }
  }
}

// HDR video lent as RGB textures, one texel per code, drawn on an sRGB display: each pixel is
// what the published curves give, tone mapped under SDR white. The codes are exact, so only the
// output's rounding (half a step) and the float maths of the conversion (well under one) stand
// between the two: one step.
TEST_F(SkiaOutputGoldenTest, HDRVideoDrawsAsThePublishedCurvesOnAnSRGBDisplay) {
  for (const HDRVideoCase& c : kHDRVideoCases) {
    SCOPED_TRACE(c.name);
    const gfx::Size size(static_cast<int>(std::size(kHDRVideoCodes)), 1);
    const ResourceId texture = skia_->LendPixels(MakeHDRVideoCodeRow(), c.color_space);
    AggregatedRenderPassList passes;
    BuildHDRVideoFrame(&passes, texture, size);
    const SkBitmap drawn = skia_->DrawAndRead(&passes, size);
    for (size_t i = 0; i < std::size(kHDRVideoCodes); ++i) {
      const SkColor actual = drawn.getColor(static_cast<int>(i), 0);
      const SkColor expected = HDRVideoCodeOnSRGB(c, kHDRVideoCodes[i]);
      EXPECT_TRUE(ChannelsAreClose(actual, expected, kHDRTolerance))
          << "code " << i << ": " << std::hex << actual << " against " << expected;
    }
  }
}

class SkiaOutputUnpremultipliedTest : public SkiaOutputGoldenTest,
                                      public testing::WithParamInterface<CheckerQuad> {};

// The texels' alpha is applied once, by the renderer, before they are filtered and blended.
TEST_P(SkiaOutputUnpremultipliedTest, ACheckerLentUnpremultipliedDrawsAsInSoftware) {
  AggregatedRenderPassList passes;
  // Copied word for word: the image holds the channels as the client wrote them.
  BuildUnpremultipliedCheckerFrame(&passes, skia_->LendPixels(MakeUnpremultipliedChecker()),
                                   GetParam());
  const SkBitmap drawn = skia_->DrawAndRead(&passes, kCheckerFrameSize);

  SoftwareRendererRig rig(NoBypassSettings());
  AggregatedRenderPassList software_passes;
  BuildUnpremultipliedCheckerFrame(
      &software_passes,
      rig.ImportSoftwareResource(kCheckerTextureSize, UnpremultipliedCheckerTexel), GetParam());
  const SkBitmap golden = rig.Draw(&software_passes, kCheckerFrameSize);

  constexpr int kMiddle = kCheckerScale / 2;
  for (int ty = 0; ty < kCheckerTextureSize.height(); ++ty) {
    for (int tx = 0; tx < kCheckerTextureSize.width(); ++tx) {
      const int x = kCheckerInset + tx * kCheckerScale + kMiddle;
      const int y = kCheckerInset + ty * kCheckerScale + kMiddle;
      EXPECT_TRUE(ChannelsAreClose(drawn.getColor(x, y), CheckerColorAtTexel(tx, ty), kTolerance))
          << "texel (" << tx << ", " << ty << "): " << std::hex << drawn.getColor(x, y)
          << " against " << CheckerColorAtTexel(tx, ty);
    }
  }
  int mismatches = 0;
  for (int y = 0; y < kCheckerFrameSize.height(); ++y) {
    for (int x = 0; x < kCheckerFrameSize.width(); ++x) {
      if (!ChannelsAreClose(drawn.getColor(x, y), golden.getColor(x, y), kTolerance) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << drawn.getColor(x, y)
                      << " against " << golden.getColor(x, y);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Quads, SkiaOutputUnpremultipliedTest, testing::ValuesIn(kCheckerQuads),
                         [](const testing::TestParamInfo<CheckerQuad>& info) {
                           return std::string(info.param.name);
                         });

// A pass with a transparent background is cleared only where no opaque quad paints over, so
// nothing of what the frames before left may show: drawn over passes and outputs filled with an
// opaque colour, every case gives the pixels it gives over cleared ones.
TEST_F(SkiaOutputGoldenTest, TransparentPassesShowNothingOfTheFramesBefore) {
  const gfx::Size size(240, 160);
  const auto translate = [](float x, float y) { return gfx::Transform::MakeTranslation(x, y); };
  const auto state_of = [](const DrawQuad* quad) {
    return const_cast<SharedQuadState*>(quad->shared_quad_state);
  };
  const std::vector<OpaqueCoverCase> kCases = OpaqueCoverCases();
  // The passes of the frame, as a frame that paints them `fill` leaves them.
  const auto fill_passes = [&](SkColor fill) {
    for (int frame = 0; frame < 3; ++frame) {
      AggregatedRenderPassList passes;
      for (const auto& [id, pass_size] : {std::pair{1, gfx::Size(120, 100)}, {2, size}}) {
        AggregatedRenderPass* pass =
            AddRenderPass(&passes, id, gfx::Rect(pass_size), gfx::Rect(pass_size));
        if (id == 2) AddRenderPassQuad(pass, gfx::Rect(120, 100), 1);
        state_of(AddSolidQuad(pass, gfx::Rect(pass_size), {}, fill))->blend_mode =
            SkBlendMode::kSrc;
      }
      skia_->DrawAndRead(&passes, size);
    }
  };
  for (const gfx::SurfaceOrigin origin :
       {gfx::SurfaceOrigin::kTopLeft, gfx::SurfaceOrigin::kBottomLeft}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::Message()
                   << c.name
                   << (origin == gfx::SurfaceOrigin::kTopLeft ? ", top-left" : ", bottom-left"));
      skia_->UseOrigin(origin);
      SkBitmap drawn[2];
      for (const bool filled : {false, true}) {
        fill_passes(filled ? 0xFF3366CC : SK_ColorTRANSPARENT);
        AggregatedRenderPassList passes;
        AggregatedRenderPass* child =
            AddRenderPass(&passes, 1, gfx::Rect(120, 100), gfx::Rect(120, 100));
        AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(size), gfx::Rect(size));
        c.add(child, root);
        AddSolidQuad(child, gfx::Rect(120, 100), {}, 0x8000FF00);
        AddRenderPassQuad(root, gfx::Rect(120, 100), 1, {translate(40, 30)});
        AddSolidQuad(root, gfx::Rect(size), {}, 0x80FF0000);
        drawn[filled] = skia_->DrawAndRead(&passes, size);
      }
      // The child pass shows, so the frame is not merely the background.
      EXPECT_NE(drawn[0].getColor(60, 45), drawn[0].getColor(235, 155));
      for (int y = 0; y < size.height(); ++y) {
        ASSERT_EQ(std::memcmp(drawn[0].getAddr32(0, y), drawn[1].getAddr32(0, y), size.width() * 4),
                  0)
            << "row " << y;
      }
    }
  }
}

}  // namespace
}  // namespace loom
