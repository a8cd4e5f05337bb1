/*
 * Draws small render passes through the renderer and checks how quads of different materials come
 * out. Some tests read the calls, image requests and YUV requests that the test output records;
 * others draw on a real raster canvas and compare pixels with independently computed colours. A
 * test usually adds resources, appends quads to a root pass, draws, and then inspects `output_` or
 * the bitmap. Capabilities and features have to be set before `CreateRenderer`, and quads appended
 * later are drawn first.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/cc/paint/display_item_list.h"
#include "platform/cc/paint/paint_op_buffer.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/settings/display_features.h"
#include "platform/gfx/test/color_reference.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/skia_renderer_test_fixture.h"

namespace loom {
namespace {

using Op = RecordedCall::Op;

// Adds two ways of looking at a drawn frame: real pixels through `DrawOnRaster`, or the recorded
// calls through `root_canvas`.
class SkiaRendererMaterialsTest : public SkiaRendererTestBase {
 protected:
  // Draws the root on a raster canvas of `size`, transparent at first.
  SkBitmap DrawOnRaster(AggregatedRenderPassList* passes, const gfx::Size& size) {
    SkBitmap bitmap;
    // `EXPECT_TRUE` rather than `ASSERT_TRUE`, because gtest's fatal assertions need a function
    // that returns void.
    EXPECT_TRUE(bitmap.tryAllocN32Pixels(size.width(), size.height()));
    bitmap.eraseColor(SK_ColorTRANSPARENT);
    SkCanvas canvas(bitmap);
    // The canvas lives on this stack frame, so the output must let go of it again before the
    // function returns.
    output_.set_root_canvas(&canvas);
    Draw(passes, size);
    output_.set_root_canvas(nullptr);
    return bitmap;
  }

  // Takes the newest canvas the output holds, so it is meant for use after a draw, while the
  // root's canvas is the last one.
  const RecordingCanvas& root_canvas() const { return *output_.canvases().back(); }
};

// A background forces a separate draw only where it can show. Behind an opaque image it changes
// nothing, so the quad stays in the batch; behind a translucent one it has to be blended in.
TEST_F(SkiaRendererMaterialsTest, OpaqueTexturesShareABatchAndABackgroundIsBlendedAlone) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  const ResourceId opaque = AddResource(SolidImage(10, 10, SK_ColorRED), gfx::Size(10, 10));
  AddTestTextureQuad(root, gfx::Rect(0, 0, 10, 10), opaque, {.background = SK_ColorBLUE});
  AddTestTextureQuad(root, gfx::Rect(10, 0, 10, 10), opaque);
  Draw(&passes);
  // Both quads end up as two entries of a single call, although the first one names a background
  // colour.
  std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].entries.size(), 2u);

  // Half-transparent red over an opaque blue background: drawn alone, blue under red.
  const ResourceId translucent =
      AddResource(SolidImage(4, 4, SkColorSetARGB(0x80, 0xFF, 0, 0)), gfx::Size(4, 4));
  AggregatedRenderPassList frame;
  root = AddRenderPass(&frame, 1, gfx::Rect(4, 4), gfx::Rect(4, 4));
  AddTestTextureQuad(root, gfx::Rect(4, 4), translucent, {.background = SK_ColorBLUE});
  const SkBitmap pixels = DrawOnRaster(&frame, gfx::Size(4, 4));
  const SkColor got = pixels.getColor(2, 2);
  EXPECT_EQ(SkColorGetA(got), 0xFFu);
  // Red at alpha 0x80 over opaque blue keeps 0x80 of red and lets through 0xFF - 0x80 = 0x7F of
  // blue, with full alpha. The tolerance of 2 covers rounding in the blend.
  EXPECT_NEAR(SkColorGetR(got), 0x80, 2);
  EXPECT_EQ(SkColorGetG(got), 0u);
  EXPECT_NEAR(SkColorGetB(got), 0x7F, 2);
}

// A client can name resources the output cannot make images of on every quad of every frame:
// the failure is told once a while, not once a quad.
TEST_F(SkiaRendererMaterialsTest, AnImageThatCannotBeMadeIsNotLoggedForEveryQuad) {
  CreateRenderer();
  base::test::ScopedLogCapture logs;
  for (int frame = 0; frame < 3; ++frame) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
    // Twenty quads in two rows of ten, over three frames, make 60 failed images, each with a
    // resource of its own. A limit kept per resource or per frame would therefore show up as more
    // than one message.
    for (int i = 0; i < 20; ++i) {
      // The resource has a size but neither an image nor paint operations, which is the condition
      // for the error message.
      const ResourceId missing = AddResource({.size = gfx::Size(10, 10)});
      AddTestTextureQuad(root, gfx::Rect(i % 10 * 10, i / 10 * 10, 10, 10), missing);
    }
    Draw(&passes);
  }
  int told = 0;
  for (const std::string& message : logs.messages())
    told += message.find("Failed to create the promise sk image") != std::string::npos;
  EXPECT_EQ(told, 1);
}

// Alpha type and origin must come from the quad, not from the resource: both resources are created
// alike and only the quads differ.
TEST_F(SkiaRendererMaterialsTest, ImagesAreReadAsTheirQuadsSay) {
  CreateRenderer();
  const ResourceId texture = AddResource(SolidImage(10, 10, SK_ColorRED), gfx::Size(10, 10));
  const ResourceId tile = AddResource(SolidImage(10, 10, SK_ColorRED), gfx::Size(10, 10));
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  TextureDrawQuad* flipped = AddTestTextureQuad(root, gfx::Rect(10, 10), texture);
  flipped->y_flipped = true;
  flipped->premultiplied_alpha = false;
  auto* tile_quad = root->CreateAndAppendDrawQuad<TileDrawQuad>();
  tile_quad->SetAll(AddQuadState(root, gfx::Rect(10, 10)), gfx::Rect(10, 10), gfx::Rect(10, 10),
                    true, tile, gfx::RectF(0, 0, 10, 10), gfx::Size(10, 10),
                    /*is_premultiplied=*/true, false, false);
  Draw(&passes);
  // Drawn back to front: the tile first.
  const auto& requests = output_.image_requests();
  // One request per resource. They are told apart by mailbox below, so a change in drawing order
  // would be reported as such.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].mailbox, MailboxOf(tile));
  EXPECT_EQ(requests[0].alpha_type, kPremul_SkAlphaType);
  EXPECT_EQ(requests[0].origin, kTopLeft_GrSurfaceOrigin);
  EXPECT_EQ(requests[1].mailbox, MailboxOf(texture));
  EXPECT_EQ(requests[1].alpha_type, kUnpremul_SkAlphaType);
  EXPECT_EQ(requests[1].origin, kBottomLeft_GrSurfaceOrigin);
}

// Covers the four outcomes of vertex opacity: a horizontal ramp, a vertical ramp, a uniform
// factor, and a pattern that fits neither direction and is not drawn. The texture is opaque white
// on a transparent canvas, so the alpha read back is the opacity that was applied.
TEST_F(SkiaRendererMaterialsTest, VertexOpacityBecomesAGradientOrNothing) {
  CreateRenderer();
  const ResourceId white = AddResource(SolidImage(100, 100, SK_ColorWHITE), gfx::Size(100, 100));
  struct Case {
    // In the first case the left vertices are 1 and the right ones 0.5. With an opacity of 0.8
    // that runs from 0.8 to 0.4, and the middle of the top and bottom edges sits halfway at 0.6.
    // In the last case only diagonal corners agree, so the expected alpha is 0 everywhere.
    float vertex_opacity[4];
    float opacity;
    // Expected alpha at the middle of the left, right, top and bottom edges.
    float left, right, top, bottom;
  } cases[] = {
      // Upper left, lower left, lower right, upper right.
      {{1, 1, 0.5f, 0.5f}, 0.8f, 0.8f, 0.4f, 0.6f, 0.6f},
      {{1, 0.5f, 0.5f, 1}, 1.0f, 0.75f, 0.75f, 1.0f, 0.5f},
      {{0.5f, 0.5f, 0.5f, 0.5f}, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f},
      {{1, 0.5f, 1, 0.5f}, 1.0f, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
    TestTexture look{.opacity = c.opacity};
    std::copy(std::begin(c.vertex_opacity), std::end(c.vertex_opacity), look.vertex_opacity);
    AddTestTextureQuad(root, gfx::Rect(100, 100), white, look);
    const SkBitmap pixels = DrawOnRaster(&passes, gfx::Size(100, 100));
    // In alpha units. The steepest ramp here loses about 1.3 per pixel, so sampling at pixel
    // centres rather than on the edge itself stays well within this.
    const float tolerance = 3.0f;
    // The canvas is 100 pixels across, so 0 and 99 are the outermost pixels and 50 is the middle.
    EXPECT_NEAR(SkColorGetA(pixels.getColor(0, 50)), c.left * 255, tolerance) << c.opacity;
    EXPECT_NEAR(SkColorGetA(pixels.getColor(99, 50)), c.right * 255, tolerance) << c.opacity;
    EXPECT_NEAR(SkColorGetA(pixels.getColor(50, 0)), c.top * 255, tolerance) << c.opacity;
    EXPECT_NEAR(SkColorGetA(pixels.getColor(50, 99)), c.bottom * 255, tolerance) << c.opacity;
  }
}

// A plane image whose red channel holds `first` and green `second` everywhere.
sk_sp<SkImage> PlaneImage(const gfx::Size& size, uint8_t first, uint8_t second = 0) {
  // Both channels are filled even for a single-channel plane, where `second` stays 0. An
  // interleaved chroma plane carries U in `first` and V in `second`.
  return SolidImage(size.width(), size.height(), SkColorSetARGB(0xFF, first, second, 0));
}

// Expected colour on the 0 to 255 scale, not yet rounded or clamped, unlike `gfx::test::Rgb`,
// which the helpers below scale by 255 to get here.
struct Rgb {
  float r, g, b;
};

using gfx::test::Map;

// 8-bit Y'CbCr shown on the sRGB output: decoded by its matrix and range, taken to linear light
// by its transfer function, to BT.709 primaries, tone mapped when HDR, then sRGB-encoded.
Rgb ToSrgb(const gfx::test::Rgb& rgb) {
  // The input must be linear light; encoding for sRGB is the last step of each reference
  // conversion.
  const gfx::test::Rgb srgb = Map(rgb, gfx::test::SrgbFromLinear);
  return {float(srgb[0] * 255), float(srgb[1] * 255), float(srgb[2] * 255)};
}

// Takes bytes and brings them to the 0 to 1 scale. `kr` and `kb` are the red and blue luma
// weights, and `limited` selects video levels instead of the full range.
gfx::test::Rgb Decode(float y, float u, float v, double kr, double kb, bool limited) {
  return gfx::test::YuvToRgb({y / 255., u / 255., v / 255.}, kr, kb, limited);
}

// BT.709 with video levels and the BT.709 camera curve, as published.
Rgb Rec709Limited(float y, float u, float v) {
  // The weights 0.2126 and 0.0722 are those of BT.709. The result is already in BT.709 primaries,
  // which sRGB shares, so no primaries step is needed.
  return ToSrgb(Map(Decode(y, u, v, 0.2126, 0.0722, true), gfx::test::Bt709ToLinear));
}

// BT.601 with full levels (JPEG), sRGB-encoded already.
Rgb Rec601Full(float y, float u, float v) {
  // Only the matrix weights, 0.299 and 0.114, and the range differ in kind from the video case;
  // the signal is sRGB-encoded, so it is linearised with that curve and encoded again.
  return ToSrgb(Map(Decode(y, u, v, 0.299, 0.114, false), gfx::test::SrgbToLinear));
}

// Only valid on linear light, so it has to run after the transfer function and before the sRGB
// encoding.
gfx::test::Rgb FromBT2020(const gfx::test::Rgb& linear) {
  return gfx::test::Apply(
      gfx::test::PrimariesMatrix(gfx::test::kBT2020Primaries, gfx::test::kBT709Primaries), linear);
}

// BT.2020 PQ at limited range; 203 nits is SDR white, and PQ's peak fits under it.
Rgb Rec2020PQ(float y, float u, float v) {
  // Dividing by 203 makes SDR white equal to 1. The 10000 nit peak of PQ then lies at about 49.3,
  // and the tone mapper brings that peak down to 1.
  const gfx::test::Rgb linear = Map(Decode(y, u, v, 0.2627, 0.0593, true),
                                    [](double e) { return gfx::test::PqToNits(e) / 203; });
  return ToSrgb(gfx::test::ToneMap(FromBT2020(linear), 10000 / 203., 1));
}

// BT.2020 HLG at limited range, reference white at signal 0.75.
Rgb Rec2020HLG(float y, float u, float v) {
  // The peak handed to the tone mapper is the ratio of full scene light to the light at signal
  // 0.75, so reference white counts as 1 here as well.
  const gfx::test::Rgb linear = Map(Decode(y, u, v, 0.2627, 0.0593, true), gfx::test::HlgToLinear);
  return ToSrgb(gfx::test::ToneMap(FromBT2020(linear), 1 / gfx::test::HlgToScene(0.75), 1));
}

// Saturated YUV values can decode to colours outside sRGB, below 0 or above 255, which a bitmap
// can only hold clamped.
float Clamp255(float value) { return std::fmin(255.0f, std::fmax(0.0f, value)); }

// Compares the renderer's output with the reference conversions above for separate and interleaved
// chroma, full and limited range, and SDR and HDR transfer functions. The planes have one value
// throughout, so chroma placement and filtering cannot affect the result.
TEST_F(SkiaRendererMaterialsTest, YuvPlanesAreConvertedToRgb) {
  CreateRenderer();
  // Chroma at half size in both directions, which is 4:2:0.
  const gfx::Size y_size(8, 8), uv_size(4, 4);
  const gfx::ColorSpace jpeg(gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kSRGB,
                             gfx::ColorSpace::MatrixID::kSMPTE170M,
                             gfx::ColorSpace::RangeID::kFull);
  const gfx::ColorSpace pq(gfx::ColorSpace::PrimaryID::kBT2020, gfx::ColorSpace::TransferID::kPQ,
                           gfx::ColorSpace::MatrixID::kBT2020_NCL,
                           gfx::ColorSpace::RangeID::kLimited);
  const gfx::ColorSpace hlg(gfx::ColorSpace::PrimaryID::kBT2020, gfx::ColorSpace::TransferID::kHLG,
                            gfx::ColorSpace::MatrixID::kBT2020_NCL,
                            gfx::ColorSpace::RangeID::kLimited);
  struct Case {
    const char* name;
    bool interleaved;
    gfx::ColorSpace color_space;  // invalid: the default, BT.709 with video levels
    // The reference that matches `color_space`; the two have to be changed together.
    Rgb (*convert)(float, float, float);
    uint8_t y, u, v;
  } cases[] = {
      {"I420 709", false, gfx::ColorSpace(), Rec709Limited, 120, 90, 200},
      {"NV12 709", true, gfx::ColorSpace::CreateREC709(), Rec709Limited, 60, 160, 110},
      {"I420 jpeg", false, jpeg, Rec601Full, 200, 100, 140},
      {"NV12 jpeg", true, jpeg, Rec601Full, 30, 150, 90},
      {"NV12 BT.2020 PQ", true, pq, Rec2020PQ, 120, 110, 140},
      {"I420 BT.2020 HLG", false, hlg, Rec2020HLG, 150, 120, 135},
  };
  for (const Case& c : cases) {
    const ResourceId y = AddResource(PlaneImage(y_size, c.y), y_size);
    ResourceId u, v;
    if (c.interleaved) {
      // Sharing one id between U and V is what tells the renderer that the chroma is interleaved.
      u = v = AddResource(PlaneImage(uv_size, c.u, c.v), uv_size);
    } else {
      u = AddResource(PlaneImage(uv_size, c.u), uv_size);
      v = AddResource(PlaneImage(uv_size, c.v), uv_size);
    }
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(8, 8), gfx::Rect(8, 8));
    auto* quad = root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>();
    // Offset 0, multiplier 1 and 8 bits per channel leave the sample values unscaled, as the
    // reference conversions assume.
    quad->SetAll(AddQuadState(root, gfx::Rect(8, 8)), gfx::Rect(8, 8), gfx::Rect(8, 8), false,
                 gfx::RectF(0, 0, 8, 8), gfx::RectF(0, 0, 4, 4), y_size, uv_size, y, u, v,
                 kInvalidResourceId, c.color_space, 0.0f, 1.0f, 8, gfx::ProtectedVideoType::kClear,
                 gfx::HDRMetadata());
    const SkBitmap pixels = DrawOnRaster(&passes, gfx::Size(8, 8));

    ASSERT_FALSE(output_.yuv_calls().empty());
    // Interleaved video uses a Y plane and a joint UV plane; separate chroma uses three planes.
    EXPECT_EQ(output_.yuv_calls().back().planes, c.interleaved ? 2u : 3u) << c.name;
    const Rgb expected = c.convert(c.y, c.u, c.v);
    // Any pixel would do, since the frame is one flat colour.
    const SkColor got = pixels.getColor(3, 5);
    // Two steps of tolerance allow for the rounding of 8-bit planes and of the bitmap.
    EXPECT_NEAR(SkColorGetR(got), Clamp255(expected.r), 2.0f) << c.name;
    EXPECT_NEAR(SkColorGetG(got), Clamp255(expected.g), 2.0f) << c.name;
    EXPECT_NEAR(SkColorGetB(got), Clamp255(expected.b), 2.0f) << c.name;
  }
}

// The chroma layout is derived from the sizes stated in the quad. For 1920x1080 luma, a width of
// 480 is a quarter and a height of 540 is half, which gives 4:1:0; a width of 961 matches no
// layout and must be reported as unknown rather than rounded to the nearest one.
TEST_F(SkiaRendererMaterialsTest, YuvSubsamplingFollowsThePlaneSizes) {
  CreateRenderer();
  using Subsampling = SkYUVAInfo::Subsampling;
  struct Case {
    gfx::Size uv;
    Subsampling expected;
  } cases[] = {
      {{960, 540}, Subsampling::k420},     {{960, 1080}, Subsampling::k422},
      {{961, 540}, Subsampling::kUnknown}, {{1920, 1080}, Subsampling::k444},
      {{480, 540}, Subsampling::k410},
  };
  // No images are needed, because the plane config and subsampling are recorded when the YUV image
  // is requested.
  const ResourceId y = AddResource(nullptr, gfx::Size(1920, 1080));
  // Stays at 960x540 in all cases while the quad's chroma size varies, so an answer taken from the
  // resource would fail.
  const ResourceId uv = AddResource(nullptr, gfx::Size(960, 540));
  for (const Case& c : cases) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect());
    auto* quad = root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>();
    quad->SetAll(AddQuadState(root, gfx::Rect(100, 100)), gfx::Rect(100, 100), gfx::Rect(100, 100),
                 false, gfx::RectF(0, 0, 1920, 1080), gfx::RectF(), gfx::Size(1920, 1080), c.uv, y,
                 uv, uv, kInvalidResourceId, gfx::ColorSpace(), 0.0f, 1.0f, 8,
                 gfx::ProtectedVideoType::kClear, gfx::HDRMetadata());
    Draw(&passes);
    ASSERT_FALSE(output_.yuv_calls().empty());
    // The same id is passed for U and V and there is no alpha plane, so two planes are expected.
    EXPECT_EQ(output_.yuv_calls().back().plane_config, SkYUVAInfo::PlaneConfig::kY_UV);
    EXPECT_EQ(output_.yuv_calls().back().subsampling, c.expected) << c.uv.ToString();
    // Without plane images the frame shows nothing of the video.
    EXPECT_TRUE(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).empty());
  }
}

// The same SDR video is drawn twice on a linear output, once as a plain resource and once as an
// overlay candidate. Only the candidate may swap the pass's colour space for sRGB.
TEST_F(SkiaRendererMaterialsTest, OverlayCandidateVideoIsDrawnAsSrgbOnDirectCompositionOutputs) {
  // Set before the renderer is created, so that the capability is in place from the start.
  output_.mutable_capabilities().supports_dc_layers = true;
  CreateRenderer();
  const gfx::DisplayColorSpaces linear_output(gfx::ColorSpace::CreateSRGBLinear(),
                                              gfx::BufferFormat::RGBA_8888);
  for (bool candidate : {false, true}) {
    const ResourceId y = AddResource({.size = gfx::Size(8, 8), .overlay_candidate = candidate});
    // The chroma plane is not a candidate in either round; the decision depends on the Y plane
    // alone.
    const ResourceId uv = AddResource({.size = gfx::Size(4, 4)});
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(8, 8), gfx::Rect(8, 8));
    auto* quad = root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>();
    quad->SetAll(AddQuadState(root, gfx::Rect(8, 8)), gfx::Rect(8, 8), gfx::Rect(8, 8), false,
                 gfx::RectF(0, 0, 8, 8), gfx::RectF(0, 0, 4, 4), gfx::Size(8, 8), gfx::Size(4, 4),
                 y, uv, uv, kInvalidResourceId, gfx::ColorSpace(), 0.0f, 1.0f, 8,
                 gfx::ProtectedVideoType::kClear, gfx::HDRMetadata());
    // The two steps are called directly, allocation first, because this frame needs its own
    // display colour spaces.
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, gfx::Size(8, 8), linear_output, {});
    ASSERT_FALSE(output_.yuv_calls().empty());
    // The linear output space has no Skia form here; sRGB does.
    EXPECT_EQ(output_.yuv_calls().back().color_space != nullptr, candidate);
  }
}

// Tells from the source rect constraint which tiles are kept from sampling past their content. A
// strict constraint shows that the valid bounds were narrowed, a fast one that the whole texture
// counts as valid.
TEST_F(SkiaRendererMaterialsTest, OnlyTheLastTileOfALayerIsClampedToItsContent) {
  CreateRenderer();
  const ResourceId tile = AddResource(SolidImage(64, 64, SK_ColorGREEN), gfx::Size(64, 64));
  // Two tiles of a 100-wide layer; the right one holds 50 columns of content.
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(200, 200), gfx::Rect(200, 200));
  // The layer is 64 + 50 = 114 wide, so only the second tile's right edge meets the layer's. Both
  // tiles meet the bottom edge, but their content fills all 64 rows, so the height is not reduced.
  SharedQuadState* state = AddQuadState(root, gfx::Rect(0, 0, 114, 64));
  state->are_contents_opaque = true;
  for (const gfx::Rect& rect : {gfx::Rect(0, 0, 64, 64), gfx::Rect(64, 0, 50, 64)}) {
    auto* quad = root->CreateAndAppendDrawQuad<TileDrawQuad>();
    quad->SetAll(state, rect, rect, /*needs_blending=*/true, tile,
                 gfx::RectF(0, 0, rect.width(), rect.height()), gfx::Size(64, 64), true, false,
                 false);
  }
  Draw(&passes);
  const std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
  // Drawn back to front: the last tile first. The constraints differ, so each gets a call.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].constraint, SkCanvas::kStrict_SrcRectConstraint);
  // 50 of the 64 columns are content; the strict constraint keeps filtering from reading column 50
  // and beyond.
  EXPECT_EQ(sets[0].entries[0].fSrcRect, SkRect::MakeWH(50, 64));
  EXPECT_EQ(sets[1].constraint, SkCanvas::kFast_SrcRectConstraint);
}

// The border's outline follows the quad's transform while its width does not. That holds only if
// the path is mapped before it reaches the canvas, so the test looks at both the canvas matrix and
// the path.
TEST_F(SkiaRendererMaterialsTest, DebugBorderIsStrokedInDevicePixels) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  gfx::Transform transform;
  // The scale is applied to points before the translation, so the 20x20 quad becomes 40x40 with
  // its corner at (10, 20).
  transform.Translate(10, 20);
  transform.Scale(2, 2);
  auto* quad = root->CreateAndAppendDrawQuad<DebugBorderDrawQuad>();
  SharedQuadState* state = AddQuadState(root, gfx::Rect(20, 20), 0.5f);
  state->quad_to_target_transform = transform;
  quad->SetAll(state, gfx::Rect(20, 20), gfx::Rect(20, 20), true, SkColorSetARGB(0x80, 0, 0xFF, 0),
               3);
  Draw(&passes);
  const std::vector<RecordedCall> paths = root_canvas().CallsOf(Op::kDrawPath);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(paths[0].matrix.isIdentity());
  EXPECT_EQ(paths[0].path.getBounds(), SkRect::MakeXYWH(10, 20, 40, 40));
  const SkPaint& paint = *paths[0].paint;
  EXPECT_EQ(paint.getStyle(), SkPaint::kStroke_Style);
  EXPECT_EQ(paint.getStrokeJoin(), SkPaint::kMiter_Join);
  // Still 3 although the quad is scaled by 2.
  EXPECT_EQ(paint.getStrokeWidth(), 3.0f);
  // The quad's opacity and the colour's own alpha multiply: 0.5 * 128 / 255 is about 0.251.
  EXPECT_NEAR(paint.getAlphaf(), 0.5f * 0x80 / 255.0f, 1e-6);
}

// A stream video quad without render pass effects must not break up a run of textures: both quads
// are expected as entries of one image set call.
TEST_F(SkiaRendererMaterialsTest, StreamVideoJoinsTheBatchOfTextures) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  const ResourceId image = AddResource(SolidImage(10, 10, SK_ColorRED), gfx::Size(10, 10));
  AddTestTextureQuad(root, gfx::Rect(10, 10), image);
  auto* quad = root->CreateAndAppendDrawQuad<StreamVideoDrawQuad>();
  quad->SetAll(AddQuadState(root, gfx::Rect(10, 0, 10, 10)), gfx::Rect(10, 0, 10, 10),
               gfx::Rect(10, 0, 10, 10), true, image, gfx::Size(10, 10), gfx::PointF(0, 0),
               gfx::PointF(1, 1));
  Draw(&passes);
  const std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].entries.size(), 2u);
}

// Two different ways to have nothing to draw: a valid resource for which no image can be made, and
// an invalid id, which is turned away before any lock. Neither may leave an entry in the batch.
TEST_F(SkiaRendererMaterialsTest, ResourceWithoutAnImageDrawsNothing) {
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  AddTestTextureQuad(root, gfx::Rect(10, 10), AddResource(nullptr, gfx::Size(10, 10)));
  AddTestTextureQuad(root, gfx::Rect(10, 10), kInvalidResourceId);
  Draw(&passes);
  EXPECT_TRUE(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).empty());
}

// An HDR10 video frame needs a colour filter to reach the SDR output, while an sRGB one does not.
// Both end in a single image set call, so the filter on its paint is what tells the two paths
// apart.
TEST_F(SkiaRendererMaterialsTest, HdrVideoIsConvertedByTheRenderer) {
  CreateRenderer();
  for (bool hdr : {false, true}) {
    const ResourceId video = AddResource(
        {.image = SolidImage(10, 10, SK_ColorRED),
         .size = gfx::Size(10, 10),
         .color_space = hdr ? gfx::ColorSpace::CreateHDR10() : gfx::ColorSpace::CreateSRGB()});
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
    // Marks the quad as video before the draw, since the conversion is chosen with this flag.
    AddTestTextureQuad(root, gfx::Rect(10, 10), video)->is_video_frame = true;
    Draw(&passes);
    const std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
    ASSERT_EQ(sets.size(), 1u);
    // SDR video joins the batch, whose paint has no filter of its own.
    EXPECT_EQ(sets[0].paint->getColorFilter() != nullptr, hdr);
  }
}

// Checks that a tile with paint operations is replayed at the quad's scale over its clear colour,
// and that the histograms record it.
TEST_F(SkiaRendererMaterialsTest, RawDrawnTileReplaysItsPaintOperations) {
  base::test::ScopedFeatureList features;
  // Must precede `CreateRenderer` so that the renderer starts with raw draw on.
  features.InitAndEnableFeature(features::kRawDraw);
  base::HistogramTester histograms;
  CreateRenderer();
  cc::PaintOpBuffer buffer;
  SkPaint red;
  red.setColor(SK_ColorRED);
  // Covers the left half of the 10x10 tile; the right half is left to the clear colour.
  buffer.push(cc::DrawRectOp{SkRect::MakeWH(5, 10), red});
  const ResourceId tile = AddResource({.size = gfx::Size(10, 10)});
  output_.SetPaintOps(MailboxOf(tile), &buffer, SkColor4f::FromColor(SK_ColorBLUE));

  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  SharedQuadState* state = AddQuadState(root, gfx::Rect(20, 20));
  state->are_contents_opaque = true;
  auto* quad = root->CreateAndAppendDrawQuad<TileDrawQuad>();
  // Ten texels are stretched over 20 pixels, so red ends at column 10: pixel 5 is red and pixel 15
  // shows the blue clear colour. `needs_blending` must be false, or the tile would not ask for a
  // replay.
  quad->SetAll(state, gfx::Rect(20, 20), gfx::Rect(20, 20), /*needs_blending=*/false, tile,
               gfx::RectF(0, 0, 10, 10), gfx::Size(10, 10), true, false, false);
  // Raw-drawn tiles keep their pass.
  EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(root), nullptr);
  const SkBitmap pixels = DrawOnRaster(&passes, gfx::Size(20, 20));
  EXPECT_EQ(pixels.getColor(5, 5), SK_ColorRED);  // the content, scaled by 2
  EXPECT_EQ(pixels.getColor(15, 5), SK_ColorBLUE);
  histograms.ExpectUniqueSample("Compositing.SkiaRenderer.DrawTileDrawQuad.UsingRawDraw", true, 1);
  // True in spite of the doubling, because the scale comes from the texture coordinates and not
  // from the quad's transform.
  histograms.ExpectUniqueSample("Compositing.SkiaRenderer.DrawTileDrawQuad.CDT.IsTranslateOnly",
                                true, 1);
}

// The list's 5x10 rect at a contents scale of 2 must cover 10x20 pixels. It is drawn with the
// nearest neighbour flag off and then on, and both rounds have to give the same pixels.
TEST_F(SkiaRendererMaterialsTest, PictureIsRasteredAtItsContentsScale) {
  CreateRenderer();
  auto list = sk_make_sp<cc::DisplayItemList>();
  SkPaint green;
  green.setColor(SK_ColorGREEN);
  list->paint_op_buffer().push(cc::DrawRectOp{SkRect::MakeWH(5, 10), green});
  for (bool nearest : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
    auto* quad = root->CreateAndAppendDrawQuad<PictureDrawQuad>();
    // The texture rect, quad rect and content rect are all 20x20 at the origin, so the contents
    // scale is the only thing that changes the size.
    quad->SetAll(AddQuadState(root, gfx::Rect(20, 20)), gfx::Rect(20, 20), gfx::Rect(20, 20), false,
                 gfx::RectF(0, 0, 20, 20), gfx::Size(20, 20), true, nearest, false,
                 gfx::Rect(20, 20), 2.0f, {}, list);
    const SkBitmap pixels = DrawOnRaster(&passes, gfx::Size(20, 20));
    // Column 9 and row 19 are the last ones inside the scaled rect, so too small a scale would
    // miss this pixel; column 11 below lies just outside it and would catch one too large.
    EXPECT_EQ(pixels.getColor(9, 19), SK_ColorGREEN) << nearest;
    EXPECT_EQ(pixels.getColor(11, 5), SK_ColorTRANSPARENT) << nearest;
  }
}

}  // namespace
}  // namespace loom
