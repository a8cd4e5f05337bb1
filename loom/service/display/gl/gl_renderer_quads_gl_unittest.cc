// Quads drawn for real on the software rasteriser, against pixels computed here.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/frame/settings/display_features.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace {

constexpr gfx::Size kOutput(48, 48);
constexpr uint64_t kRootId = 1;
constexpr uint64_t kChildId = 2;
const gfx::Rect kPassRect(10, 20, 32, 24);

SharedQuadState* AddState(AggregatedRenderPass* pass, const gfx::Rect& layer_rect,
                          const gfx::Transform& transform = gfx::Transform(),
                          float opacity = 1.0f) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, layer_rect, layer_rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/false, opacity, SkBlendMode::kSrcOver, 0);
  return state;
}

void AddSolid(AggregatedRenderPass* pass, const gfx::Rect& rect, SkColor color,
              const gfx::Transform& transform = gfx::Transform()) {
  SharedQuadState* state = AddState(pass, rect, transform);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color, false);
}

// An opaque image of `size` whose pixel (x, y) is `color(x, y)`.
template <typename ColorOf>
SkBitmap MakeBitmap(const gfx::Size& size, ColorOf color) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(size.width(), size.height()));
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) *bitmap.getAddr32(x, y) = color(x, y);
  }
  return bitmap;
}

bool NearQuadPixel(const RGBA& actual, const RGBA& expected, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance) return false;
  }
  return true;
}

std::string ToString(const RGBA& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
         ", " + std::to_string(p[3]) + ")";
}

#define EXPECT_PIXEL_NEAR(actual, expected, tolerance)    \
  EXPECT_TRUE(NearQuadPixel(actual, expected, tolerance)) \
      << "actual " << ToString(actual) << " expected " << ToString(expected)

class GLRendererQuadsGLTest : public GLRendererGLTest {
 protected:
  void UseFastSolidColor(bool enabled) {
    features_.Reset();
    if (enabled) {
      features_.InitAndEnableFeature(features::kFastSolidColorDraw);
    } else {
      features_.InitAndDisableFeature(features::kFastSolidColorDraw);
    }
    MakeRenderer();
  }

  AggregatedRenderPass* AddRoot(AggregatedRenderPassList* passes) {
    AggregatedRenderPass* root =
        AddRenderPass(passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
    root->has_transparent_background = true;
    return root;
  }

  base::test::ScopedFeatureList features_;
};

// The red quad's clipped rows and the translucent green quad, at their places in the output
// whichever target they were drawn into; `pixels` are the target's, top row first.
void ExpectClippedRedAndTranslucentGreen(const std::vector<RGBA>& pixels, const gfx::Size& size,
                                         bool child_pass) {
  const gfx::Vector2d offset = child_pass ? kPassRect.OffsetFromOrigin() : gfx::Vector2d();
  const auto at = [&](int x, int y) {
    return pixels[static_cast<size_t>(y - offset.y()) * size.width() + (x - offset.x())];
  };
  EXPECT_EQ(at(14, 26), (RGBA{255, 0, 0, 255}));
  EXPECT_EQ(at(21, 28), (RGBA{255, 0, 0, 255}));
  // Below the clip, and outside the quad.
  EXPECT_EQ(at(14, 29), (RGBA{0, 0, 0, 0}));
  EXPECT_EQ(at(13, 26), (RGBA{0, 0, 0, 0}));
  // 0x80 of 0xFF, premultiplied as (255 * (128 + 1)) >> 8.
  EXPECT_EQ(at(26, 30), (RGBA{0, 128, 0, 128}));
  EXPECT_EQ(at(31, 35), (RGBA{0, 128, 0, 128}));
  EXPECT_EQ(at(32, 36), (RGBA{0, 0, 0, 0}));
}

// Draws an opaque red quad cut to three rows by its clip and a translucent green one, into the
// root or a child pass, and returns the target's pixels, top row first, with the size of its
// backing.
class SolidColorPathsTest : public GLRendererQuadsGLTest {
 protected:
  std::vector<RGBA> Draw(bool child_pass, gfx::Size* backing_size) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* pass = nullptr;
    if (child_pass) {
      pass = AddRenderPass(&passes, kChildId, kPassRect, kPassRect);
      pass->has_transparent_background = true;
    }
    AggregatedRenderPass* root =
        AddRenderPass(&passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
    root->has_transparent_background = true;
    if (!pass) pass = root;
    AddSolidQuad(pass, gfx::Rect(14, 26, 8, 6), {.clip_rect = gfx::Rect(14, 26, 8, 3)},
                 SK_ColorRED);
    AddSolid(pass, gfx::Rect(26, 30, 6, 6), SkColorSetARGB(0x80, 0, 0xFF, 0));
    DrawPasses(&passes, kOutput);

    if (!child_pass) {
      *backing_size = kOutput;
      return OutputPixels(kOutput);
    }
    EXPECT_TRUE(renderer_->BindPassForReading(AggregatedRenderPassId::FromUnsafeValue(kChildId)));
    *backing_size = renderer_->BackingSize(AggregatedRenderPassId::FromUnsafeValue(kChildId));
    // A pass is drawn flipped: its top row is its backing's last.
    std::vector<RGBA> rows = ReadPixels(*backing_size);
    std::vector<RGBA> upright;
    for (int y = backing_size->height() - 1; y >= 0; --y) {
      const auto row = rows.begin() + static_cast<ptrdiff_t>(y) * backing_size->width();
      upright.insert(upright.end(), row, row + backing_size->width());
    }
    return upright;
  }
};

TEST_P(SolidColorPathsTest, TheClearAndTheProgramGiveTheSamePixelsInTheRightPlace) {
  for (bool child_pass : {false, true}) {
    SCOPED_TRACE(child_pass ? "child pass at 10, 20" : "root");
    UseFastSolidColor(false);
    gfx::Size size;
    const std::vector<RGBA> program = Draw(child_pass, &size);
    UseFastSolidColor(true);
    const std::vector<RGBA> cleared = Draw(child_pass, &size);
    EXPECT_EQ(cleared, program);
    ExpectClippedRedAndTranslucentGreen(program, size, child_pass);
    ExpectClippedRedAndTranslucentGreen(cleared, size, child_pass);
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(SolidColorPathsTest);

// A quarter turn as a client computes it: the cosine is not exactly 0, so the transform does not
// count as axis-aligned.
gfx::Transform QuarterTurn(float x, float y) {
  const double c = std::cos(M_PI / 2);
  return gfx::Transform::Affine(c, 1, -1, c, x, y);
}

TEST_P(GLRendererQuadsGLTest, ATranslucentQuadOverARotatedOneBlendsWithIt) {
  UseFastSolidColor(true);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRoot(&passes);
  // Front to back: the translucent red quad, then a blue 20 x 10 quad turned to cover
  // (20, 5)-(30, 25).
  AddSolid(root, gfx::Rect(15, 10, 20, 10), SkColorSetARGB(0x80, 0xFF, 0, 0));
  AddSolid(root, gfx::Rect(0, 0, 20, 10), SK_ColorBLUE, QuarterTurn(30, 5));
  DrawPasses(&passes, kOutput);

  // Red (128, 0, 0, 128) over opaque blue: the blue keeps 127/255.
  EXPECT_PIXEL_NEAR(OutputPixel(25, 15), (RGBA{128, 0, 127, 255}), 1);
  EXPECT_PIXEL_NEAR(OutputPixel(17, 15), (RGBA{128, 0, 0, 128}), 1);
  EXPECT_PIXEL_NEAR(OutputPixel(25, 22), (RGBA{0, 0, 255, 255}), 1);
  ASSERT_EQ(renderer_->drawn_rects_for_testing().size(), 2u);
  EXPECT_EQ(renderer_->drawn_rects_for_testing()[0], gfx::Rect(20, 5, 10, 20));
}

// A translucent colour on a transparent pass may be cleared, or drawn without blending, only
// where nothing was drawn before it, however many quads were, past the rectangles the renderer
// keeps of them too: over a drawn pixel it blends.
TEST_P(GLRendererQuadsGLTest, ATranslucentColourAfterManyQuadsBlendsOverTheDrawnPixelsUnderIt) {
  for (const bool fast_clear : {true, false}) {
    UseFastSolidColor(fast_clear);
    for (const size_t earlier :
         {kMaxDrawnRectsUnderAFastClear, kMaxDrawnRectsUnderAFastClear + 1,
          kMaxDrawnRectsUnderAFastClear + 2, 3 * kMaxDrawnRectsUnderAFastClear}) {
      for (const bool over_a_drawn_pixel : {false, true}) {
        SCOPED_TRACE(testing::Message() << (fast_clear ? "fast clear, " : "program, ") << earlier
                                        << (over_a_drawn_pixel ? ", over" : ", away"));
        AggregatedRenderPassList passes;
        AggregatedRenderPass* root = AddRoot(&passes);
        std::vector<RGBA> expected(static_cast<size_t>(kOutput.GetArea()), RGBA{0, 0, 0, 0});
        const auto at = [&](int x, int y) -> RGBA& {
          return expected[static_cast<size_t>(y * kOutput.width() + x)];
        };
        // Drawn last, away from the others or over the first of them alone, the one drawn just
        // before it.
        const gfx::Rect translucent(0, over_a_drawn_pixel ? 11 : 0, 1, 10);
        AddSolid(root, translucent, SkColorSetARGB(0x80, 0xFF, 0, 0));
        for (size_t i = 0; i < earlier; ++i) {
          const int x = static_cast<int>(i) % kOutput.width();
          const int y = 20 + static_cast<int>(i) / kOutput.width();
          AddSolid(root, gfx::Rect(x, y, 1, 1), SK_ColorBLUE);
          at(x, y) = {0, 0, 255, 255};
        }
        DrawPasses(&passes, kOutput);
        ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Red (128, 0, 0, 128), over opaque blue or over nothing.
        for (int y = translucent.y(); y < translucent.bottom(); ++y) {
          at(0, y) = at(0, y)[3] ? RGBA{128, 0, 127, 255} : RGBA{128, 0, 0, 128};
        }
        const std::vector<RGBA> drawn = OutputPixels(kOutput);
        for (size_t i = 0; i < drawn.size(); ++i) {
          SCOPED_TRACE(testing::Message() << "pixel " << i % static_cast<size_t>(kOutput.width())
                                          << ", " << i / static_cast<size_t>(kOutput.width()));
          ASSERT_TRUE(NearQuadPixel(drawn[i], expected[i], 1))
              << "actual " << ToString(drawn[i]) << " expected " << ToString(expected[i]);
        }
      }
    }
  }
}

// Signed distance of `p` from the line through `a` and `b`, positive on the side of `inside`.
double Distance(const gfx::PointF& a, const gfx::PointF& b, const gfx::PointF& inside,
                const gfx::PointF& p) {
  const double nx = a.y() - b.y();
  const double ny = b.x() - a.x();
  const double length = std::hypot(nx, ny);
  const double d = (nx * (p.x() - a.x()) + ny * (p.y() - a.y())) / length;
  const double side = nx * (inside.x() - a.x()) + ny * (inside.y() - a.y());
  return side > 0 ? d : -d;
}

// Checks that the output shows the opaque `rgb` over the device quad `device` with coverage
// fading from 1 to 0 across half a pixel either side of its edges and its bounding box's.
void ExpectAntialiasedQuad(const std::vector<RGBA>& pixels, const gfx::QuadF& device,
                           const std::array<int, 3>& rgb) {
  const gfx::PointF corners[4] = {device.p1(), device.p2(), device.p3(), device.p4()};
  const gfx::RectF box = device.BoundingBox();
  const gfx::PointF centre = box.CenterPoint();
  int partial = 0;
  for (int y = 0; y < kOutput.height(); ++y) {
    for (int x = 0; x < kOutput.width(); ++x) {
      const gfx::PointF p(x + 0.5f, y + 0.5f);
      double d = std::min({p.x() - box.x(), box.right() - p.x(), p.y() - box.y(),
                           box.bottom() - p.y()});
      for (int i = 0; i < 4; ++i) {
        d = std::min(d, Distance(corners[i], corners[(i + 1) % 4], centre, p));
      }
      const double coverage = std::clamp(d + 0.5, 0.0, 1.0);
      if (coverage > 0 && coverage < 1) ++partial;
      const auto channel = [coverage](int value) {
        return static_cast<uint8_t>(std::lround(coverage * value));
      };
      const RGBA expected = {channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), channel(255)};
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      EXPECT_PIXEL_NEAR(pixels[static_cast<size_t>(y) * kOutput.width() + x], expected, 1);
    }
  }
  EXPECT_GT(partial, 40);
}

gfx::Transform TurnedAt(float x, float y) {
  gfx::Transform transform;
  transform.Translate(x, y);
  transform.Rotate(30);
  return transform;
}

TEST_P(GLRendererQuadsGLTest, ARotatedQuadFadesAcrossHalfAPixelAtItsEdges) {
  UseFastSolidColor(true);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRoot(&passes);
  const gfx::Rect rect(0, 0, 20, 16);
  AddSolid(root, rect, SK_ColorWHITE, TurnedAt(24, 6));
  DrawPasses(&passes, kOutput);

  ExpectAntialiasedQuad(OutputPixels(kOutput),
                        TurnedAt(24, 6).MapQuad(gfx::QuadF(gfx::RectF(rect))), {255, 255, 255});
}

TEST_P(GLRendererQuadsGLTest, ARotatedTileFadesAtItsEdgesAndShowsItsTexelsInside) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRoot(&passes);
  // The tile's texels are green; those around them, which it must not show, red.
  const ResourceId image = ImportImage(MakeBitmap(gfx::Size(24, 20), [](int x, int y) {
    return x >= 2 && x < 22 && y >= 2 && y < 18 ? SK_ColorGREEN : SK_ColorRED;
  }));
  const gfx::Rect rect(0, 0, 20, 16);
  SharedQuadState* state = AddState(root, rect, TurnedAt(24, 6));
  root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
      state, rect, rect, false, image, gfx::RectF(2, 2, 20, 16), gfx::Size(24, 20),
      /*is_premultiplied=*/true, /*nearest_neighbor=*/false, /*force_anti_aliasing_off=*/false);
  DrawPasses(&passes, kOutput);

  ExpectAntialiasedQuad(OutputPixels(kOutput),
                        TurnedAt(24, 6).MapQuad(gfx::QuadF(gfx::RectF(rect))), {0, 255, 0});
}

TEST_P(GLRendererQuadsGLTest, TextureQuadsSideBySideMeetWithoutASeam) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRoot(&passes);
  const gfx::Size size(16, 4);
  const auto color = [](int x, int y) { return SkColorSetARGB(0xFF, x * 16, 255 - x * 16, y * 60); };
  const ResourceId image = ImportImage(MakeBitmap(size, color));
  const float opacity[4] = {1, 1, 1, 1};
  for (int half = 0; half < 2; ++half) {
    const gfx::Rect rect(half * 8, 0, 8, 4);
    SharedQuadState* state = AddState(root, gfx::Rect(size));
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, rect, rect, false, image, true, gfx::PointF(half * 0.5f, 0),
        gfx::PointF(half * 0.5f + 0.5f, 1), SK_ColorTRANSPARENT, opacity, false, false, false,
        gfx::ProtectedVideoType::kClear);
  }
  DrawPasses(&passes, kOutput);

  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const SkColor c = color(x, y);
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      EXPECT_PIXEL_NEAR(
          OutputPixel(x, y),
          (RGBA{static_cast<uint8_t>(SkColorGetR(c)), static_cast<uint8_t>(SkColorGetG(c)),
                static_cast<uint8_t>(SkColorGetB(c)), 255}),
          1);
    }
  }
}

// Texels that land one to one on pixels, translucent and flipped, in a pass the root shows: each
// pixel is its own texel, whatever filter samples it.
TEST_P(GLRendererQuadsGLTest, TexelsOneToOneShowEachTexelInATranslucentPass) {
  AggregatedRenderPassList passes;
  const gfx::Rect pass_rect(kPassRect.size());
  AggregatedRenderPass* pass = AddRenderPass(&passes, kChildId, pass_rect, pass_rect);
  pass->has_transparent_background = true;
  const gfx::Size size(8, 4);
  const auto color = [](int x, int y) {
    const int alpha = 0x60 + x * 16 + y * 8;
    return SkColorSetARGB(alpha, x * alpha / 8, alpha - y * alpha / 4, alpha / 2);
  };
  const ResourceId image = ImportImage(MakeBitmap(size, color));
  const float opacity[4] = {1, 1, 1, 1};
  // In the pass; the root shows it at kPassRect's origin.
  const gfx::Point origins[2] = {{2, 3}, {12, 3}};
  for (int flipped = 0; flipped < 2; ++flipped) {
    const gfx::Rect rect(size);
    SharedQuadState* state = AddState(
        pass, rect, gfx::Transform::MakeTranslation(origins[flipped].x(), origins[flipped].y()));
    pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, rect, rect, true, image, true, gfx::PointF(0, 0), gfx::PointF(1, 1),
        SK_ColorTRANSPARENT, opacity, flipped, false, false, gfx::ProtectedVideoType::kClear);
  }
  AddRenderPassQuad(AddRoot(&passes), pass_rect, kChildId,
                    {.transform = gfx::Transform::MakeTranslation(kPassRect.x(), kPassRect.y())});
  DrawPasses(&passes, kOutput);

  for (int flipped = 0; flipped < 2; ++flipped) {
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const SkColor c = color(x, flipped ? size.height() - 1 - y : y);
        SCOPED_TRACE(testing::Message() << "flipped " << flipped << ", pixel " << x << ", " << y);
        EXPECT_PIXEL_NEAR(
            OutputPixel(kPassRect.x() + origins[flipped].x() + x,
                        kPassRect.y() + origins[flipped].y() + y),
            (RGBA{static_cast<uint8_t>(SkColorGetR(c)), static_cast<uint8_t>(SkColorGetG(c)),
                  static_cast<uint8_t>(SkColorGetB(c)), static_cast<uint8_t>(SkColorGetA(c))}),
            1);
      }
    }
  }
}

// A texture quad composites with its shared quad state's blend mode, as a cross-fade's snapshot
// adds itself to what lies below; consecutive quads of one texture in different modes are not
// drawn as one.
TEST_P(GLRendererQuadsGLTest, TextureQuadsCompositeWithTheirBlendMode) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRoot(&passes);
  const gfx::Size size(8, 4);
  const ResourceId image = ImportImage(MakeBitmap(size, [](int, int) { return SK_ColorRED; }));
  const float opacity[4] = {1, 1, 1, 1};
  // Front to back: source-over on the left, plus on the right, both over blue.
  const SkBlendMode modes[2] = {SkBlendMode::kSrcOver, SkBlendMode::kPlus};
  for (int half = 0; half < 2; ++half) {
    const gfx::Rect rect(half * 8, 0, 8, 4);
    SharedQuadState* state = AddState(root, rect);
    state->blend_mode = modes[half];
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, rect, rect, false, image, true, gfx::PointF(0, 0), gfx::PointF(1, 1),
        SK_ColorTRANSPARENT, opacity, false, false, false, gfx::ProtectedVideoType::kClear);
  }
  AddSolid(root, gfx::Rect(16, 4), SK_ColorBLUE);
  DrawPasses(&passes, kOutput);

  EXPECT_PIXEL_NEAR(OutputPixel(3, 2), (RGBA{255, 0, 0, 255}), 1);
  EXPECT_PIXEL_NEAR(OutputPixel(12, 2), (RGBA{255, 0, 255, 255}), 1);
}

TEST_P(GLRendererQuadsGLTest, AScaledTileAtTheLayersEdgeNeverSamplesTexelsBeyondIt) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRoot(&passes);
  // The tile's 4 x 4 texels are green; the texels right of and below them are red.
  const ResourceId image = ImportImage(MakeBitmap(
      gfx::Size(8, 8), [](int x, int y) { return x < 4 && y < 4 ? SK_ColorGREEN : SK_ColorRED; }));
  const gfx::Rect rect(0, 0, 8, 8);
  SharedQuadState* state = AddState(root, rect);
  root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
      state, rect, rect, false, image, gfx::RectF(0, 0, 4, 4), gfx::Size(8, 8),
      /*is_premultiplied=*/true, /*nearest_neighbor=*/false, /*force_anti_aliasing_off=*/true);
  DrawPasses(&passes, kOutput);

  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      EXPECT_PIXEL_NEAR(OutputPixel(x, y), (RGBA{0, 255, 0, 255}), 1);
    }
  }
}

// One video: plane values, how they are laid out and how they are to be read.
struct YUVCase {
  const char* name;
  bool nv12;
  gfx::ColorSpace video;
  // The output shares the video's primaries and transfer, so only the matrix and range apply.
  gfx::ColorSpace output;
  double kr;
  double kb;
  bool full_range;
};

constexpr gfx::ColorSpace kBT601Full(gfx::ColorSpace::PrimaryID::kSMPTE170M,
                                     gfx::ColorSpace::TransferID::kSMPTE170M,
                                     gfx::ColorSpace::MatrixID::kSMPTE170M,
                                     gfx::ColorSpace::RangeID::kFull);
constexpr gfx::ColorSpace kBT601Output(gfx::ColorSpace::PrimaryID::kSMPTE170M,
                                       gfx::ColorSpace::TransferID::kSMPTE170M);
constexpr gfx::ColorSpace kBT709Output(gfx::ColorSpace::PrimaryID::kBT709,
                                       gfx::ColorSpace::TransferID::kBT709);

TEST_P(GLRendererQuadsGLTest, YUVPlanesAreConvertedByTheVideosMatrixAndRange) {
  const YUVCase cases[] = {
      {"I420 BT.709 limited", false, gfx::ColorSpace::CreateREC709(), kBT709Output, 0.2126, 0.0722,
       false},
      {"NV12 BT.709 limited", true, gfx::ColorSpace::CreateREC709(), kBT709Output, 0.2126, 0.0722,
       false},
      // A video without a valid colour space is taken for BT.709 limited range.
      {"I420 invalid as BT.709 limited", false, gfx::ColorSpace(), kBT709Output, 0.2126, 0.0722,
       false},
      {"I420 BT.601 full", false, kBT601Full, kBT601Output, 0.299, 0.114, true},
      {"NV12 BT.601 full", true, kBT601Full, kBT601Output, 0.299, 0.114, true},
  };
  constexpr int kY = 120;
  constexpr int kU = 100;
  constexpr int kV = 160;
  for (const YUVCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRoot(&passes);
    const gfx::Size ya_size(4, 4);
    const gfx::Size uv_size(2, 2);
    const auto grey = [](int value) {
      return [value](int, int) { return SkColorSetRGB(value, value, value); };
    };
    const ResourceId y = ImportImage(MakeBitmap(ya_size, grey(kY)));
    ResourceId u;
    ResourceId v;
    if (c.nv12) {
      u = v = ImportImage(MakeBitmap(uv_size, [](int, int) { return SkColorSetRGB(kU, kV, 0); }));
    } else {
      u = ImportImage(MakeBitmap(uv_size, grey(kU)));
      v = ImportImage(MakeBitmap(uv_size, grey(kV)));
    }
    const gfx::Rect rect(0, 0, 8, 8);
    SharedQuadState* state = AddState(root, rect);
    root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetNew(
        state, rect, rect, false, gfx::RectF(0, 0, 4, 4), gfx::RectF(0, 0, 2, 2), ya_size, uv_size,
        y, u, v, kInvalidResourceId, c.video, 0.0f, 1.0f, 8);
    DrawPasses(&passes, kOutput, gfx::DisplayColorSpaces(c.output, gfx::BufferFormat::RGBA_8888));

    const double luma = c.full_range ? kY / 255.0 : (kY - 16) / 219.0;
    const double chroma_scale = c.full_range ? 255.0 : 224.0;
    const double cb = (kU - 128) / chroma_scale;
    const double cr = (kV - 128) / chroma_scale;
    const double r = luma + 2 * (1 - c.kr) * cr;
    const double b = luma + 2 * (1 - c.kb) * cb;
    const double g = (luma - c.kr * r - c.kb * b) / (1 - c.kr - c.kb);
    const auto byte = [](double value) {
      return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    EXPECT_PIXEL_NEAR(OutputPixel(3, 3), (RGBA{byte(r), byte(g), byte(b), 255}), 2);
    EXPECT_PIXEL_NEAR(OutputPixel(6, 1), (RGBA{byte(r), byte(g), byte(b), 255}), 2);
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererQuadsGLTest);

}  // namespace
}  // namespace loom
