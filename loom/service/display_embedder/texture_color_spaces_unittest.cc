// Textures tagged with colour spaces other than the output's, drawn one texel a pixel into an
// sRGB output by the GL renderer on the context a display gets and by the Skia renderer into a
// real Skia output surface, as texture quads, as tile quads and through a pass composited in
// the texture's space: each shows what the published primaries and curves give, and the two
// show the same.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/color/conversion_allowance.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "platform/base/bind.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/gfx/color_primaries.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gfx/test/color_reference.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display_embedder/skia_display_rig.h"

namespace loom {
namespace {

namespace test = gfx::test;
using PrimaryID = gfx::ColorSpace::PrimaryID;
using TransferID = gfx::ColorSpace::TransferID;

// The output's rounding (half a step) and float maths of the curves (well under one step), with
// a step to spare for the order in which the two renderers round.
constexpr int kTolerance = 2;

// How the texture reaches the output: as a texture quad or a tile quad of the root, or as a
// texture quad of a pass composited in the texture's own space (so that only the pass is
// converted, into the root's space).
enum class Route { kTexture, kTile, kPass };

struct ColorSpaceCase {
  const char* name;
  gfx::ColorSpace color_space;
  test::Primaries primaries;
  double (*to_linear)(double);
  Route route = Route::kTexture;
  // Half floats in a buffer the client shares, with values past [0, 1] as well, rather than
  // 8-bit channels.
  bool half_float = false;
};
const ColorSpaceCase kColorSpaceCases[] = {
    {"SRGB", gfx::ColorSpace::CreateSRGB(), test::kBT709Primaries, test::SrgbToLinear},
    {"DisplayP3", gfx::ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kSRGB),
     test::kDisplayP3Primaries, test::SrgbToLinear},
    {"BT709", gfx::ColorSpace(PrimaryID::kBT709, TransferID::kBT709), test::kBT709Primaries,
     test::Bt709ToLinear},
    {"BT2020", gfx::ColorSpace(PrimaryID::kBT2020, TransferID::kBT2020_10), test::kBT2020Primaries,
     test::Bt709ToLinear},
    {"ExtendedSRGBHalfFloat", gfx::ColorSpace::CreateExtendedSRGB(), test::kBT709Primaries,
     test::ExtendedSrgbToLinear, Route::kTexture, /*half_float=*/true},
    {"DisplayP3Tile", gfx::ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kSRGB),
     test::kDisplayP3Primaries, test::SrgbToLinear, Route::kTile},
    {"BT2020Tile", gfx::ColorSpace(PrimaryID::kBT2020, TransferID::kBT2020_10),
     test::kBT2020Primaries, test::Bt709ToLinear, Route::kTile},
    {"DisplayP3Pass", gfx::ColorSpace(PrimaryID::kSMPTEST432_1, TransferID::kSRGB),
     test::kDisplayP3Primaries, test::SrgbToLinear, Route::kPass},
    {"BT2020Pass", gfx::ColorSpace(PrimaryID::kBT2020, TransferID::kBT2020_10),
     test::kBT2020Primaries, test::Bt709ToLinear, Route::kPass},
};

// Black, white, greys and colours across the gamut, among them the muted red that BT.2020 moves
// furthest.
using Code = std::array<uint8_t, 3>;
constexpr Code kCodes[] = {{0, 0, 0},      {255, 255, 255}, {128, 128, 128},
                           {180, 60, 60},  {60, 180, 60},   {60, 60, 180},
                           {230, 200, 40}, {20, 180, 200},  {64, 128, 192}};
// Values only half floats hold, past white and below black beside values in range: an sRGB
// output shows them clipped.
constexpr test::Rgb kBeyondRange[] = {{1.5, 0.6, -0.25}, {-0.5, 1.25, 0.2}};

// The signal of each texel of the case's row, from 0 to 1 where in range.
std::vector<test::Rgb> Signals(const ColorSpaceCase& c) {
  std::vector<test::Rgb> signals;
  for (const Code& code : kCodes)
    signals.push_back({code[0] / 255.0, code[1] / 255.0, code[2] / 255.0});
  if (c.half_float) signals.insert(signals.end(), std::begin(kBeyondRange), std::end(kBeyondRange));
  return signals;
}

gfx::Size RowSize(const std::vector<test::Rgb>& signals) {
  return gfx::Size(static_cast<int>(signals.size()), 1);
}

SkBitmap CodeRow(const std::vector<test::Rgb>& signals) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(static_cast<int>(signals.size()), 1));
  for (size_t x = 0; x < signals.size(); ++x) {
    const test::Rgb code = test::Map(signals[x], [](double v) { return std::round(v * 255); });
    *bitmap.getAddr32(static_cast<int>(x), 0) = SkPreMultiplyColor(
        SkColorSetRGB(static_cast<unsigned>(code[0]), static_cast<unsigned>(code[1]),
                      static_cast<unsigned>(code[2])));
  }
  return bitmap;
}

// `v` as the nearest IEEE half float; `v` is zero or of a magnitude a normal half holds.
uint16_t ToHalf(double v) {
  if (v == 0) return 0;
  int exponent = 0;
  const double fraction = std::frexp(std::abs(v), &exponent);
  long mantissa = std::lround((fraction * 2 - 1) * 1024);
  int biased = exponent - 1 + 15;
  if (mantissa == 1024) {
    mantissa = 0;
    ++biased;
  }
  EXPECT_TRUE(biased > 0 && biased < 31) << v;
  return static_cast<uint16_t>((v < 0 ? 0x8000 : 0) | biased << 10 | mantissa);
}

// A client's shared-memory buffer holding the row as opaque RGBA half floats.
gfx::GpuMemoryBufferHandle HalfFloatRow(const std::vector<test::Rgb>& signals) {
  gfx::GpuMemoryBufferHandle handle = gpu::GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
      gfx::GpuMemoryBufferId(1), RowSize(signals), gfx::BufferFormat::RGBA_F16,
      gfx::BufferUsage::GPU_READ);
  base::WritableSharedMemoryMapping mapping = handle.region.Map();
  EXPECT_TRUE(mapping.IsValid());
  if (!mapping.IsValid()) return handle;
  auto* halves =
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(mapping.memory()) + handle.offset);
  for (const test::Rgb& s : signals) {
    for (double v : {s[0], s[1], s[2], 1.0}) *halves++ = ToHalf(v);
  }
  return handle;
}

// What an sRGB display shows for `signal` tagged with the case's space: its curve to linear
// light, its primaries to BT.709's through XYZ, the sRGB curve; rounded to 8 bits.
RGBA OnSRGB(const ColorSpaceCase& c, const test::Rgb& signal) {
  const test::Rgb linear = test::Apply(test::PrimariesMatrix(c.primaries, test::kBT709Primaries),
                                       test::Map(signal, c.to_linear));
  const test::Rgb shown = test::Map(linear, [](double v) {
    return std::round(test::SrgbFromLinear(std::clamp(v, 0.0, 1.0)) * 255);
  });
  return {static_cast<uint8_t>(shown[0]), static_cast<uint8_t>(shown[1]),
          static_cast<uint8_t>(shown[2]), 255};
}

// The display's spaces: sRGB for everything but wide-gamut content, which is composited in the
// case's space.
gfx::DisplayColorSpaces DisplaySpaces(const ColorSpaceCase& c) {
  gfx::DisplayColorSpaces spaces;
  spaces.SetOutputColorSpaceAndBufferFormat(gfx::ContentColorUsage::kWideColorGamut,
                                            /*needs_alpha=*/false, c.color_space,
                                            gfx::BufferFormat::RGBA_8888);
  return spaces;
}

SharedQuadState* OpaqueState(AggregatedRenderPass* pass, const gfx::Rect& rect) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, 0);
  return state;
}

void AddTextureQuad(AggregatedRenderPass* pass, const gfx::Rect& rect, ResourceId texture) {
  const float vertex_opacity[4] = {1, 1, 1, 1};
  pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
      OpaqueState(pass, rect), rect, rect, /*needs_blending=*/false, texture,
      /*premultiplied_alpha=*/true, gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT,
      vertex_opacity, /*y_flipped=*/false, /*nearest_neighbor=*/true,
      /*secure_output_only=*/false, gfx::ProtectedVideoType::kClear);
}

// A root pass of the row's size showing `texture` texel for pixel by the case's route.
void BuildRowFrame(AggregatedRenderPassList* passes, const ColorSpaceCase& c, const gfx::Size& size,
                   ResourceId texture) {
  const gfx::Rect rect(size);
  if (c.route == Route::kPass) {
    AggregatedRenderPass* pass = AddRenderPass(passes, 2, rect, rect);
    pass->has_transparent_background = false;
    pass->content_color_usage = gfx::ContentColorUsage::kWideColorGamut;
    AddTextureQuad(pass, rect, texture);
  }
  AggregatedRenderPass* root = AddRenderPass(passes, 1, rect, rect);
  root->has_transparent_background = false;
  switch (c.route) {
    case Route::kTexture:
      AddTextureQuad(root, rect, texture);
      break;
    case Route::kTile:
      root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
          OpaqueState(root, rect), rect, rect, /*needs_blending=*/false, texture, gfx::RectF(rect),
          size, /*is_premultiplied=*/true, /*nearest_neighbor=*/true,
          /*force_anti_aliasing_off=*/true);
      break;
    case Route::kPass:
      AddRenderPassQuad(root, rect, 2);
      break;
  }
}

// The RGBA half-float buffer `handle` of `size` as the client lends it to the Skia display.
ResourceId LendHalfFloat(SkiaDisplayRig& skia, const gfx::GpuMemoryBufferHandle& handle,
                         const gfx::Size& size, const gfx::ColorSpace& color_space) {
  std::unique_ptr<gpu::GpuMemoryBufferImpl> buffer =
      gpu::GpuMemoryBufferSupport().CreateGpuMemoryBufferImplFromHandle(
          handle.Clone(), size, gfx::BufferFormat::RGBA_F16, gfx::BufferUsage::GPU_READ,
          base::BindOnce([](const gpu::SyncToken&) {}));
  EXPECT_TRUE(buffer);
  if (!buffer) return kInvalidResourceId;
  gpu::SharedImageInterface* images = skia.output()->GetSharedImageInterface();
  const gpu::Mailbox mailbox = images->CreateSharedImage(
      buffer.get(), gfx::BufferPlane::DEFAULT, color_space, kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY);
  constexpr uint32_t kTexture2D = 0x0DE1;  // GL_TEXTURE_2D
  return skia.Receive(
      gpu::MailboxHolder(mailbox, images->GenerateUnverifiedSyncToken(), kTexture2D), size,
      ResourceFormat::RGBA_F16, color_space);
}

// Draws and swaps the frame as the display does; the top row the output device then holds.
std::vector<RGBA> DrawRow(SkiaDisplayRig& skia, AggregatedRenderPassList* passes,
                          const gfx::Size& size, const gfx::DisplayColorSpaces& spaces) {
  const SkBitmap pixels = skia.DrawAndRead(passes, size, spaces);
  std::vector<RGBA> row;
  for (int x = 0; x < size.width(); ++x) {
    const SkColor c = pixels.getColor(x, 0);
    row.push_back({static_cast<uint8_t>(SkColorGetR(c)), static_cast<uint8_t>(SkColorGetG(c)),
                   static_cast<uint8_t>(SkColorGetB(c)), static_cast<uint8_t>(SkColorGetA(c))});
  }
  return row;
}

class TextureColorSpacesTest : public GLRendererGLTest {
 protected:
  // The half-float buffer `handle` of `size` as the child lends it to the GL display.
  ResourceId ImportHalfFloat(const gfx::GpuMemoryBufferHandle& handle, const gfx::Size& size,
                             const gfx::ColorSpace& color_space) {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_->CreateSharedImage(mailbox, 0, handle.Clone(), gfx::BufferFormat::RGBA_F16,
                                            gfx::BufferPlane::DEFAULT, gpu::kNullSurfaceHandle,
                                            size, color_space, kTopLeft_GrSurfaceOrigin,
                                            kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY));
    return Import(mailbox, size, false, color_space, RGBA_F16);
  }
};

TEST_P(TextureColorSpacesTest, SkiaAndGLDrawThePublishedColoursOfEachSpace) {
  SkiaDisplayRig skia;
  ASSERT_TRUE(skia.made());
  skia.UseOrigin(GetParam());
  for (const ColorSpaceCase& c : kColorSpaceCases) {
    SCOPED_TRACE(c.name);
    const std::vector<test::Rgb> signals = Signals(c);
    const gfx::Size size = RowSize(signals);
    const gfx::DisplayColorSpaces spaces = DisplaySpaces(c);
    // Each case is a new GL display's first frame: the GL renderer converts a client's first few
    // colour spaces at once and further ones only every few frames.
    MakeRenderer();
    ResourceId gl_texture, skia_texture;
    if (c.half_float) {
      const gfx::GpuMemoryBufferHandle buffer = HalfFloatRow(signals);
      gl_texture = ImportHalfFloat(buffer, size, c.color_space);
      skia_texture = LendHalfFloat(skia, buffer, size, c.color_space);
    } else {
      const SkBitmap codes = CodeRow(signals);
      gl_texture = ImportImage(codes, c.color_space);
      skia_texture = skia.LendPixels(codes, c.color_space);
    }
    AggregatedRenderPassList gl_passes;
    BuildRowFrame(&gl_passes, c, size, gl_texture);
    DrawPasses(&gl_passes, size, spaces);
    ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<RGBA> by_gl = OutputPixels(size);
    AggregatedRenderPassList skia_passes;
    BuildRowFrame(&skia_passes, c, size, skia_texture);
    const std::vector<RGBA> by_skia = DrawRow(skia, &skia_passes, size, spaces);
    for (size_t i = 0; i < signals.size(); ++i) {
      const RGBA want = OnSRGB(c, signals[i]);
      for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(testing::Message() << "texel " << i << ", channel " << channel);
        EXPECT_NEAR(by_gl[i][channel], want[channel], kTolerance) << "GL";
        EXPECT_NEAR(by_skia[i][channel], want[channel], kTolerance) << "Skia";
        EXPECT_NEAR(by_skia[i][channel], by_gl[i][channel], kTolerance) << "Skia against GL";
      }
    }
  }
}

// The standard primaries `id` as custom ones, their first entry nudged by `n` millionths.
gfx::ColorSpace Nudged(PrimaryID id, int n) {
  const gfx::ColorMatrix3 standard = *gfx::StandardPrimariesToXYZD50(id);
  gfx::ColorSpace::PrimaryMatrix matrix;
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(standard[i]);
  matrix[0] += 1e-6f * static_cast<float>(n);
  return gfx::ColorSpace::CreateCustom(matrix, TransferID::kSRGB);
}

// One frame of a pixel for each space, a texture of the client's of `code` in that space, on an
// sRGB display.
std::vector<RGBA> DrawCells(SkiaDisplayRig& skia, const Code& code,
                            const std::vector<gfx::ColorSpace>& spaces) {
  const std::vector<test::Rgb> signal = {{code[0] / 255.0, code[1] / 255.0, code[2] / 255.0}};
  const gfx::Size size(static_cast<int>(spaces.size()), 1);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(size), gfx::Rect(size));
  root->has_transparent_background = false;
  for (size_t i = 0; i < spaces.size(); ++i) {
    AddTextureQuad(root, gfx::Rect(static_cast<int>(i), 0, 1, 1),
                   skia.LendPixels(CodeRow(signal), spaces[i]));
  }
  return DrawRow(skia, &passes, size, gfx::DisplayColorSpaces());
}

// Past its allowance, a client's new colour space draws on the Skia output with the conversion
// of the nearest named space the display holds, or with none, and the display is asked to draw
// again.
TEST_P(TextureColorSpacesTest, SkiaPastItsAllowanceAClientDrawsWithANamedConversionHeld) {
  SkiaDisplayRig skia;
  ASSERT_TRUE(skia.made());
  skia.UseOrigin(GetParam());
  constexpr Code kCode = {200, 60, 60};
  const RGBA unconverted = {kCode[0], kCode[1], kCode[2], 255};
  auto near = [](const RGBA& a, const RGBA& b) {
    for (int channel = 0; channel < 3; ++channel) {
      if (std::abs(a[channel] - b[channel]) > 1) return false;
    }
    return true;
  };
  const gfx::ColorSpace display_p3(PrimaryID::kSMPTEST432_1, TransferID::kSRGB);
  // A named space spends nothing of the allowance.
  std::vector<gfx::ColorSpace> allowed = {display_p3};
  for (int n = 1; n <= ConversionAllowance::kMostAtOnce; ++n)
    allowed.push_back(Nudged(PrimaryID::kBT2020, n));
  const std::vector<RGBA> converted = DrawCells(skia, kCode, allowed);
  for (const RGBA& cell : converted) EXPECT_FALSE(near(cell, unconverted));
  EXPECT_FALSE(skia.renderer().LastFrameNeedsRedraw());

  const std::vector<RGBA> refused = DrawCells(
      skia, kCode, {Nudged(PrimaryID::kSMPTEST432_1, 1), Nudged(PrimaryID::kAdobeRGB, 1)});
  EXPECT_TRUE(near(refused[0], converted[0]));
  EXPECT_TRUE(near(refused[1], unconverted));
  // The display draws again until the client may have its conversions.
  EXPECT_TRUE(skia.renderer().LastFrameNeedsRedraw());
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(TextureColorSpacesTest);

}  // namespace
}  // namespace loom
