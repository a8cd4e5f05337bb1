// Resources in a colour space other than the output's, drawn by the Skia renderer on a real Skia
// output surface: each is converted once into a copy kept with it, not again on every frame; the
// copies go with their resources and, past a bound of bytes, oldest first; what they show is
// what converting on every draw shows; and the renderer prices the conversion where it is done.

#include <cstddef>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/client_frame_cost.h"
#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/surface_origin.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/skia_display_rig.h"

namespace loom {
namespace skia_converted_copies_test {
namespace {

using PrimaryID = gfx::ColorSpace::PrimaryID;
using TransferID = gfx::ColorSpace::TransferID;

const gfx::ColorSpace kDisplayP3(PrimaryID::kSMPTEST432_1, TransferID::kSRGB);
const gfx::ColorSpace kBT2020(PrimaryID::kBT2020, TransferID::kBT2020_10);
const gfx::ColorSpace kBT709(PrimaryID::kBT709, TransferID::kBT709);
constexpr gfx::Size kImageSize(12, 8);
constexpr size_t kCopyBytes = 4 * 12 * 8;
constexpr gfx::Size kDisplaySize(64, 24);

// Opaque and translucent colours across the gamut, other ones for each `seed`.
SkBitmap Pattern(int seed) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(kImageSize.width(), kImageSize.height()));
  for (int y = 0; y < kImageSize.height(); ++y) {
    for (int x = 0; x < kImageSize.width(); ++x) {
      const unsigned alpha = (x + y) % 3 == 0 ? 160 : 255;
      *bitmap.getAddr32(x, y) =
          SkPreMultiplyColor(SkColorSetARGB(alpha, (37 * x + 71 * seed) % 256, (53 * y + 90) % 256,
                                            (29 * (x + y) + 47 * seed) % 256));
    }
  }
  return bitmap;
}

// How a quad shows its image.
enum class Shown { kTexel, kScaled, kTranslucentRounded, kTile };

SharedQuadState* State(AggregatedRenderPass* pass, const gfx::Rect& rect, float opacity,
                       const gfx::MaskFilterInfo& mask = gfx::MaskFilterInfo()) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, mask, std::nullopt, /*are_contents_opaque=*/false,
                opacity, SkBlendMode::kSrcOver, 0);
  return state;
}

// `image` drawn as `shown` with its top left corner at `origin`.
void AddImage(AggregatedRenderPass* root, ResourceId image, gfx::Point origin, Shown shown) {
  const float opaque[4] = {1, 1, 1, 1};
  gfx::Rect rect(origin, kImageSize);
  if (shown == Shown::kScaled)
    rect.set_size(gfx::Size(kImageSize.width() * 2, kImageSize.height()));
  if (shown == Shown::kTile) {
    root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
        State(root, rect, 1.0f), rect, rect, /*needs_blending=*/true, image,
        gfx::RectF(gfx::Rect(kImageSize)), kImageSize, /*is_premultiplied=*/true,
        /*nearest_neighbor=*/true, /*force_anti_aliasing_off=*/true);
    return;
  }
  const bool translucent = shown == Shown::kTranslucentRounded;
  SharedQuadState* state =
      translucent ? State(root, rect, 0.6f, gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(rect), 3)))
                  : State(root, rect, 1.0f);
  root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
      state, rect, rect, /*needs_blending=*/true, image, /*premultiplied_alpha=*/true,
      gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT, opaque, /*y_flipped=*/false,
      /*nearest_neighbor=*/shown != Shown::kScaled, /*secure_output_only=*/false,
      gfx::ProtectedVideoType::kClear);
}

// A frame redrawn whole: `images` side by side as `shown`, over grey.
void BuildFrame(AggregatedRenderPassList* passes, const std::vector<ResourceId>& images,
                Shown shown = Shown::kTexel) {
  AggregatedRenderPass* root =
      AddRenderPass(passes, 1, gfx::Rect(kDisplaySize), gfx::Rect(kDisplaySize));
  root->has_transparent_background = false;
  for (size_t i = 0; i < images.size(); ++i) {
    AddImage(root, images[i], gfx::Point(2 + 30 * static_cast<int>(i % 2), 2 + 11 * (i / 2 % 2)),
             shown);
  }
  root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
      State(root, gfx::Rect(kDisplaySize), 1.0f), gfx::Rect(kDisplaySize), gfx::Rect(kDisplaySize),
      SkColorSetRGB(128, 128, 128), false);
}

// A video frame's planes, as a client lends them: I420, or NV12 (one plane of U and V).
struct Video {
  ResourceId y, u, v;
};
constexpr gfx::Size kChromaSize(6, 4);

// A plane of `size` whose texels differ, their values in red (and green for a second channel).
SkBitmap PlanePattern(const gfx::Size& size, int seed, bool two_channels) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(size.width(), size.height()));
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      *bitmap.getAddr32(x, y) =
          SkColorSetRGB((16 + 19 * x + 23 * y + 31 * seed) % 220 + 16,
                        two_channels ? (60 + 13 * x + 29 * y + 7 * seed) % 200 + 16 : 0, 0);
    }
  }
  return bitmap;
}

// `video` in its pixels at `origin`, texel for texel, or `scaled` to twice its width.
void AddVideo(AggregatedRenderPass* root, const Video& video, gfx::Point origin, bool scaled) {
  gfx::Rect rect(origin, kImageSize);
  if (scaled) rect.set_size(gfx::Size(kImageSize.width() * 2, kImageSize.height()));
  root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetAll(
      State(root, rect, 1.0f), rect, rect, /*needs_blending=*/false,
      gfx::RectF(gfx::Rect(kImageSize)), gfx::RectF(gfx::Rect(kChromaSize)), kImageSize,
      kChromaSize, video.y, video.u, video.v, kInvalidResourceId, kBT709, 0.0f, 1.0f, 8,
      gfx::ProtectedVideoType::kClear, gfx::HDRMetadata());
}

// Whether the two drawings hold the same pixels.
::testing::AssertionResult SamePixels(const SkBitmap& a, const SkBitmap& b) {
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.getColor(x, y) != b.getColor(x, y)) {
        return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex
                                             << a.getColor(x, y) << " and " << b.getColor(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class SkiaConvertedCopiesTest : public testing::TestWithParam<gfx::SurfaceOrigin> {
 protected:
  void SetUp() override {
    if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) GTEST_SKIP() << "no EGL";
    skia_ = std::make_unique<SkiaDisplayRig>();
    ASSERT_TRUE(skia_->made());
    skia_->UseOrigin(GetParam());
  }

  SkBitmap Draw(const std::vector<ResourceId>& images, Shown shown = Shown::kTexel) {
    AggregatedRenderPassList passes;
    BuildFrame(&passes, images, shown);
    return skia_->DrawAndRead(&passes, kDisplaySize);
  }
  // Read after a drawing has been read back: the GPU thread has run the frame.
  int CopiesMade() {
    return skia_->output()->impl_on_gpu_for_testing()->converted_copies_made_for_testing();
  }
  size_t CopyBytes() { return skia_->output()->converted_copy_bytes_for_testing(); }

  base::test::TaskEnvironment task_environment_;
  std::unique_ptr<SkiaDisplayRig> skia_;
};

TEST_P(SkiaConvertedCopiesTest, AStaticPageIsConvertedOnceAndItsCopiesGoWithItsResources) {
  const std::vector<ResourceId> images = {skia_->LendPixels(Pattern(1), kDisplayP3),
                                          skia_->LendPixels(Pattern(2), kBT2020),
                                          skia_->LendPixels(Pattern(3))};
  const SkBitmap first = Draw(images);
  EXPECT_EQ(CopiesMade(), 2);
  EXPECT_EQ(CopyBytes(), 2 * kCopyBytes);
  for (int frame = 2; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(SamePixels(Draw(images), first));
    EXPECT_EQ(CopiesMade(), 2);
  }
  skia_->ReturnAll();
  Draw({});
  EXPECT_EQ(CopyBytes(), 0u);
}

TEST_P(SkiaConvertedCopiesTest, PastTheBoundTheOldestCopiesGo) {
  skia_->output()->SetConvertedCopyBoundForTesting(2 * kCopyBytes);
  const ResourceId a = skia_->LendPixels(Pattern(1), kDisplayP3);
  const ResourceId b = skia_->LendPixels(Pattern(2), kDisplayP3);
  const ResourceId c = skia_->LendPixels(Pattern(3), kDisplayP3);
  const SkBitmap a_first = Draw({a});
  Draw({b});
  Draw({c});
  EXPECT_EQ(CopiesMade(), 3);
  EXPECT_EQ(CopyBytes(), 2 * kCopyBytes);
  // b and c are kept; a went.
  Draw({b, c});
  EXPECT_EQ(CopiesMade(), 3);
  EXPECT_TRUE(SamePixels(Draw({a}), a_first));
  EXPECT_EQ(CopiesMade(), 4);
  EXPECT_EQ(CopyBytes(), 2 * kCopyBytes);
  // A frame that draws more than the bound holds draws them all converted.
  skia_->output()->SetKeepsConvertedCopiesForTesting(false);
  const SkBitmap converted_per_draw = Draw({a, b, c});
  skia_->output()->SetKeepsConvertedCopiesForTesting(true);
  EXPECT_TRUE(SamePixels(Draw({a, b, c}), converted_per_draw));
}

TEST_P(SkiaConvertedCopiesTest, AResourceReplacedIsConvertedAgain) {
  skia_->output()->SetKeepsConvertedCopiesForTesting(false);
  const SkBitmap second_per_draw = Draw({skia_->LendPixels(Pattern(2), kBT709)});
  skia_->output()->SetKeepsConvertedCopiesForTesting(true);
  Draw({skia_->LendPixels(Pattern(1), kBT709)});
  EXPECT_EQ(CopiesMade(), 1);
  // The next video frame, a new resource in the same place.
  EXPECT_TRUE(SamePixels(Draw({skia_->LendPixels(Pattern(2), kBT709)}), second_per_draw));
  EXPECT_EQ(CopiesMade(), 2);
}

TEST_P(SkiaConvertedCopiesTest, ACopyWithNoMemoryIsDrawnConvertingAsItGoes) {
  const std::vector<ResourceId> images = {skia_->LendPixels(Pattern(1), kDisplayP3),
                                          skia_->LendPixels(Pattern(2), kBT2020)};
  skia_->output()->SetKeepsConvertedCopiesForTesting(false);
  const SkBitmap per_draw = Draw(images);
  skia_->output()->SetKeepsConvertedCopiesForTesting(true);
  skia_->output()->SetConvertedCopyAllocationFailsForTesting(true);
  EXPECT_TRUE(SamePixels(Draw(images), per_draw));
  EXPECT_EQ(CopiesMade(), 0);
  EXPECT_EQ(CopyBytes(), 0u);
  // Once memory is found, the copies are made.
  skia_->output()->SetConvertedCopyAllocationFailsForTesting(false);
  EXPECT_TRUE(SamePixels(Draw(images), per_draw));
  EXPECT_EQ(CopiesMade(), 2);
}

class SkiaConvertedVideoTest : public SkiaConvertedCopiesTest {
 protected:
  Video LendVideo(int seed, bool nv12) {
    Video video;
    video.y = skia_->LendPixels(PlanePattern(kImageSize, seed, false));
    video.u = skia_->LendPixels(PlanePattern(kChromaSize, seed + 1, nv12));
    video.v = nv12 ? video.u : skia_->LendPixels(PlanePattern(kChromaSize, seed + 2, false));
    return video;
  }
  // `video` texel for texel beside itself scaled, and texel for texel in a child pass shown at
  // 0.6 opacity with the screen blend mode, over grey.
  SkBitmap DrawVideo(const Video& video) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child =
        AddRenderPass(&passes, 2, gfx::Rect(kImageSize), gfx::Rect(kImageSize));
    AddVideo(child, video, gfx::Point(), /*scaled=*/false);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kDisplaySize), gfx::Rect(kDisplaySize));
    root->has_transparent_background = false;
    AddVideo(root, video, gfx::Point(2, 2), /*scaled=*/false);
    AddVideo(root, video, gfx::Point(20, 12), /*scaled=*/true);
    gfx::Transform to_right;
    to_right.Translate(48, 2);
    AggregatedRenderPassDrawQuad* shown =
        AddRenderPassQuad(root, gfx::Rect(kImageSize), 2, {.transform = to_right});
    SharedQuadState* shown_state = root->shared_quad_state_list.back();
    shown_state->opacity = 0.6f;
    shown_state->blend_mode = SkBlendMode::kScreen;
    shown->needs_blending = true;
    root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
        State(root, gfx::Rect(kDisplaySize), 1.0f), gfx::Rect(kDisplaySize),
        gfx::Rect(kDisplaySize), SkColorSetRGB(128, 128, 128), false);
    return skia_->DrawAndRead(&passes, kDisplaySize);
  }
  // What the renderer priced a frame of `video`, or else `image`, drawn alone over grey, texel
  // for texel or `scaled` to twice its width.
  int64_t PricedDrawing(ResourceId image, const Video* video, bool scaled) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kDisplaySize), gfx::Rect(kDisplaySize));
    root->has_transparent_background = false;
    if (video)
      AddVideo(root, *video, gfx::Point(2, 2), scaled);
    else
      AddImage(root, image, gfx::Point(2, 2), scaled ? Shown::kScaled : Shown::kTexel);
    root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
        State(root, gfx::Rect(kDisplaySize), 1.0f), gfx::Rect(kDisplaySize),
        gfx::Rect(kDisplaySize), SkColorSetRGB(128, 128, 128), false);
    skia_->DrawAndRead(&passes, kDisplaySize);
    int64_t priced = 0;
    for (const ClientDrawTime& drawn : skia_->renderer().client_draw_times())
      priced += drawn.priced;
    return priced;
  }
  SkBitmap DrawConvertingEachDraw(const Video& video) {
    skia_->output()->SetKeepsConvertedCopiesForTesting(false);
    const SkBitmap pixels = DrawVideo(video);
    skia_->output()->SetKeepsConvertedCopiesForTesting(true);
    return pixels;
  }
};

// The frame drawn texel for texel is converted once, when first drawn, and shows what
// converting each draw shows; drawn scaled, it converts as it goes. The next frame of the video,
// new planes, is converted again.
TEST_P(SkiaConvertedVideoTest, AVideoFrameIsConvertedOnceWhenFirstDrawn) {
  for (const bool nv12 : {false, true}) {
    SCOPED_TRACE(nv12 ? "NV12" : "I420");
    const int made = CopiesMade();
    const Video first = LendVideo(1, nv12);
    const SkBitmap first_per_draw = DrawConvertingEachDraw(first);
    // Not grey, and not one colour: the planes reach the pixels, the child pass's too.
    EXPECT_NE(first_per_draw.getColor(3, 3), first_per_draw.getColor(8, 6));
    for (const gfx::Point p : {gfx::Point(3, 3), gfx::Point(50, 4)})
      EXPECT_NE(first_per_draw.getColor(p.x(), p.y()), SkColorSetRGB(128, 128, 128));
    for (int frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE(frame);
      EXPECT_TRUE(SamePixels(DrawVideo(first), first_per_draw));
      EXPECT_EQ(CopiesMade(), made + 1);
    }
    const Video second = LendVideo(2, nv12);
    const SkBitmap second_per_draw = DrawConvertingEachDraw(second);
    EXPECT_TRUE(SamePixels(DrawVideo(second), second_per_draw));
    EXPECT_EQ(CopiesMade(), made + 2);
    EXPECT_EQ(CopyBytes(), 2 * kCopyBytes);
    // The copies go with the planes.
    skia_->ReturnAll();
    Draw({});
    EXPECT_EQ(CopyBytes(), 0u);
  }
}

// The renderer prices what the display converts where the output converts it, as the frame was
// priced: a resource drawn texel for texel once, into its copy, and a scaled one at each draw.
// Against the same frame drawing an sRGB image there, a draw costs only its conversion.
TEST_P(SkiaConvertedVideoTest, ConversionIsPricedWhereTheOutputConverts) {
  const client_frame_cost::Weights& weights = client_frame_cost::kSkiaWeights;
  const int64_t copied = client_frame_cost::ConvertedPixelsCost(kImageSize.GetArea(), weights);
  const int64_t scaled = client_frame_cost::ConvertedPixelsCost(2 * kImageSize.GetArea(), weights);
  ASSERT_GT(copied, 0);
  const ResourceId srgb = skia_->LendPixels(Pattern(3));
  const int64_t twin[2] = {PricedDrawing(srgb, nullptr, false), PricedDrawing(srgb, nullptr, true)};
  struct Step {
    bool scaled;
    int64_t conversion;
  };
  const Step kSteps[] = {{false, copied}, {false, 0}, {true, scaled}, {false, 0}};
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video" : "image");
    const ResourceId image = skia_->LendPixels(Pattern(1), kDisplayP3);
    const Video frame = LendVideo(1, /*nv12=*/false);
    for (size_t i = 0; i < std::size(kSteps); ++i) {
      SCOPED_TRACE(i);
      const Step& step = kSteps[i];
      EXPECT_EQ(PricedDrawing(image, video ? &frame : nullptr, step.scaled) - twin[step.scaled],
                step.conversion);
    }
  }
  // With no copy to be had, the conversion is at the draw.
  skia_->output()->SetKeepsConvertedCopiesForTesting(false);
  EXPECT_EQ(PricedDrawing(skia_->LendPixels(Pattern(2), kDisplayP3), nullptr, true) - twin[true],
            scaled);
  const Video next = LendVideo(3, /*nv12=*/true);
  EXPECT_EQ(PricedDrawing(kInvalidResourceId, &next, false), twin[false] + copied);
}

INSTANTIATE_TEST_SUITE_P(Origins, SkiaConvertedVideoTest,
                         testing::Values(gfx::SurfaceOrigin::kTopLeft,
                                         gfx::SurfaceOrigin::kBottomLeft));

struct ShownCase {
  const char* name;
  Shown shown;
};
constexpr ShownCase kShownCases[] = {{"Texel", Shown::kTexel},
                                     {"Scaled", Shown::kScaled},
                                     {"TranslucentRounded", Shown::kTranslucentRounded},
                                     {"Tile", Shown::kTile}};

TEST_P(SkiaConvertedCopiesTest, ConvertedOnceShowsWhatConvertingEachDrawShows) {
  for (const ShownCase& c : kShownCases) {
    SCOPED_TRACE(c.name);
    const std::vector<ResourceId> images = {
        skia_->LendPixels(Pattern(1), kDisplayP3), skia_->LendPixels(Pattern(2), kBT2020),
        skia_->LendPixels(Pattern(3), kBT709),
        skia_->LendPixels(Pattern(4), gfx::ColorSpace::CreateExtendedSRGB())};
    skia_->output()->SetKeepsConvertedCopiesForTesting(false);
    const SkBitmap per_draw = Draw(images, c.shown);
    skia_->output()->SetKeepsConvertedCopiesForTesting(true);
    EXPECT_TRUE(SamePixels(Draw(images, c.shown), per_draw)) << "first frame";
    EXPECT_TRUE(SamePixels(Draw(images, c.shown), per_draw)) << "steady";
  }
}

INSTANTIATE_TEST_SUITE_P(Origins, SkiaConvertedCopiesTest,
                         testing::Values(gfx::SurfaceOrigin::kTopLeft,
                                         gfx::SurfaceOrigin::kBottomLeft));

}  // namespace
}  // namespace skia_converted_copies_test
}  // namespace loom
