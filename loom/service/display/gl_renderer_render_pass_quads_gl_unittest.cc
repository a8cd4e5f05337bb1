// Render-pass quads composited for real on the software rasteriser.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "testing/display/gl_renderer_gl_test_fixture.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

// Larger than the 8 x 8 child, so that pixels around it can be checked as well.
constexpr gfx::Size kOutput(16, 16);
constexpr uint64_t kRootId = 1;
constexpr uint64_t kChildId = 2;
const gfx::Rect kChildRect(0, 0, 8, 8);
constexpr RGBA kTransparent{0, 0, 0, 0};

// An 8 x 8 image, red above green.
SkBitmap MakeTwoToneBitmap() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) *bitmap.getAddr32(x, y) = y < 4 ? SK_ColorRED : SK_ColorGREEN;
  }
  return bitmap;
}

// Allows a difference of 1 per channel for rounding: half of 255 is 127.5, which may be stored as
// 127 or 128.
bool Near(const RGBA& actual, const RGBA& expected) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > 1) return false;
  }
  return true;
}

std::string ToString(const RGBA& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
         ", " + std::to_string(p[3]) + ")";
}

// A macro, so that a failure is reported at the line of the test. An `expected` written as a
// braced RGBA needs parentheses around it, because its commas would split the arguments.
#define EXPECT_PIXEL(x, y, expected)                                                   \
  do {                                                                                 \
    const RGBA actual = OutputPixel(x, y);                                             \
    EXPECT_TRUE(Near(actual, expected)) << "at (" << (x) << ", " << (y) << ") actual " \
                                        << ToString(actual) << " expected "           \
                                        << ToString(expected);                        \
  } while (false)

// Builds pass lists for the tests: the child pass is added first and the root last, since the root
// draws from the child's result.
class GLRendererRenderPassQuadsGLTest : public GLRendererGLTest {
 protected:
  // A root drawing into a top-left-origin output, so that window and target rows agree.
  AggregatedRenderPass* AddRoot(AggregatedRenderPassList* passes) {
    // With a bottom-left origin, window row 6 would land on target row 9 of 16, and the
    // coordinates in the tests would no longer match what is read back.
    output_->mutable_capabilities().output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
    AggregatedRenderPass* root =
        AddRenderPass(passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
    // Pixels that no quad covers then read back as kTransparent.
    root->has_transparent_background = true;
    return root;
  }

  // A child pass whose top half is red and bottom half green, so that a flip shows.
  void AddTwoToneChild(AggregatedRenderPassList* passes) {
    AggregatedRenderPass* child = AddRenderPass(passes, kChildId, kChildRect, kChildRect);
    AddSolidQuad(child, gfx::Rect(0, 0, 8, 4), {}, SK_ColorRED);
    AddSolidQuad(child, gfx::Rect(0, 4, 8, 4), {}, SK_ColorGREEN);
  }

  // Shows the child pass in `root` at (4, 6).
  AggregatedRenderPassDrawQuad* AddChildQuad(AggregatedRenderPass* root) {
    // The child's 8 x 8 rect lands on columns 4 to 11 and rows 6 to 13 of the output.
    return AddRenderPassQuad(root, kChildRect, kChildId,
                             {.transform = gfx::Transform::MakeTranslation(4, 6)});
  }

  RGBA OutputPixel(int x, int y) {
    // Drawing passes may leave a child's backing bound, so the output is bound again before
    // reading.
    output_->BindFramebuffer();
    return ReadPixelAt(x, y);
  }
};

TEST_F(GLRendererRenderPassQuadsGLTest, APassIsCompositedUprightAtItsQuad) {
  AggregatedRenderPassList passes;
  AddTwoToneChild(&passes);
  AddChildQuad(AddRoot(&passes));
  DrawPasses(&passes, kOutput);

  const RGBA red{255, 0, 0, 255};
  const RGBA green{0, 255, 0, 255};
  // Red fills the child's rows 0 to 3, which are output rows 6 to 9; green starts at 6 + 4 = 10. A
  // flipped pass would swap the two colours.
  EXPECT_PIXEL(4, 6, red);
  EXPECT_PIXEL(11, 9, red);
  EXPECT_PIXEL(4, 10, green);
  EXPECT_PIXEL(11, 13, green);
  // These four points lie one pixel beyond the left, top, right and bottom edges, so a quad that
  // is shifted or too large shows.
  EXPECT_PIXEL(3, 6, kTransparent);
  EXPECT_PIXEL(4, 5, kTransparent);
  EXPECT_PIXEL(12, 13, kTransparent);
  EXPECT_PIXEL(11, 14, kTransparent);
}

TEST_F(GLRendererRenderPassQuadsGLTest, OpacityAndBlendModesCompositeOverWhatLiesBelow) {
  struct Case {
    const char* name;
    float opacity;
    SkBlendMode mode;
    RGBA red_over_blue;
  };
  // At half opacity, red contributes 0.5 * 255, about 128. Source-over keeps the other half of the
  // blue, 127, while plus adds to the full 255. Alpha saturates at 255, and kDst leaves the blue
  // untouched.
  const Case cases[] = {
      {"opaque", 1.0f, SkBlendMode::kSrcOver, {255, 0, 0, 255}},
      {"half", 0.5f, SkBlendMode::kSrcOver, {128, 0, 127, 255}},
      {"plus", 1.0f, SkBlendMode::kPlus, {255, 0, 255, 255}},
      {"half plus", 0.5f, SkBlendMode::kPlus, {128, 0, 255, 255}},
      {"destination", 1.0f, SkBlendMode::kDst, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A renderer per case keeps one case's state from reaching the next.
    MakeRenderer();
    AggregatedRenderPassList passes;
    AddTwoToneChild(&passes);
    AggregatedRenderPass* root = AddRoot(&passes);
    AggregatedRenderPassDrawQuad* quad = AddChildQuad(root);
    // Fetched straight after AddChildQuad, while the child quad's state is still the last in the
    // list.
    SharedQuadState* state = root->shared_quad_state_list.back();
    state->opacity = c.opacity;
    state->blend_mode = c.mode;
    quad->needs_blending = true;
    // Quads are listed front to back, so the blue one, added last, lies beneath the child.
    AddSolidQuad(root, gfx::Rect(kOutput), {}, SK_ColorBLUE);
    DrawPasses(&passes, kOutput);

    // (6, 7) is in the child's red half; (2, 2) is outside the child, where the blue must stay
    // unchanged whatever the blend mode.
    EXPECT_PIXEL(6, 7, c.red_over_blue);
    EXPECT_PIXEL(2, 2, (RGBA{0, 0, 255, 255}));
  }
}

// Only a whole, untransformed, opaque, source-over, smoothly sampled tile stands for its
// pass; any other pass is drawn into a backing first. Either way the result is the same.
TEST_F(GLRendererRenderPassQuadsGLTest, APassOfOneWholeTileIsDrawnFromTheTile) {
  struct Case {
    const char* name;
    gfx::Transform transform;
    float opacity;
    SkBlendMode mode;
    gfx::RectF tex_coord_rect;
    bool nearest_neighbor;
    // Whether the pass is expected to get no backing of its own.
    bool bypassed;
  };
  const gfx::RectF whole(kChildRect);
  // Each case after the first changes one property, some by very little: half a pixel, an opacity
  // of 0.999, or 7.5 of 8 texel rows. A loosely rounded test in the renderer would let these
  // through.
  const Case cases[] = {
      {"bypassed", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver, whole, false, true},
      {"moved", gfx::Transform::MakeTranslation(0, 0.5f), 1.0f, SkBlendMode::kSrcOver, whole,
       false, false},
      {"translucent", gfx::Transform(), 0.999f, SkBlendMode::kSrcOver, whole, false, false},
      {"blended", gfx::Transform(), 1.0f, SkBlendMode::kSrc, whole, false, false},
      {"part of the texture", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver,
       gfx::RectF(0, 0, 8, 7.5f), false, false},
      {"nearest neighbour", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver, whole, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    const ResourceId image = ImportImage(MakeTwoToneBitmap());
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, kChildId, kChildRect, kChildRect);
    SharedQuadState* state = child->CreateAndAppendSharedQuadState();
    state->SetAll(c.transform, kChildRect, kChildRect, gfx::MaskFilterInfo(), std::nullopt,
                  /*are_contents_opaque=*/true, c.opacity, c.mode, 0);
    child->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
        state, kChildRect, kChildRect, false, image, c.tex_coord_rect, kChildRect.size(),
        /*is_premultiplied=*/true, c.nearest_neighbor, /*force_anti_aliasing_off=*/false);
    AddChildQuad(AddRoot(&passes));
    DrawPasses(&passes, kOutput);

    // An empty size means that no backing was allocated for the child, so its tile was drawn
    // directly.
    EXPECT_EQ(renderer_->BackingSize(AggregatedRenderPassId::FromUnsafeValue(kChildId)).IsEmpty(),
              c.bypassed);
    // The pixels are compared for the bypassed case alone. Its first and last corners show that
    // the tile is placed and oriented as a drawn pass would be.
    if (c.bypassed) {
      EXPECT_PIXEL(4, 6, (RGBA{255, 0, 0, 255}));
      EXPECT_PIXEL(11, 13, (RGBA{0, 255, 0, 255}));
    }
  }
}

// The mask's texels follow the quad upright although the pass's backing is bottom-up.
TEST_F(GLRendererRenderPassQuadsGLTest, AMaskKeepsThePassWhereItIsOpaque) {
  // Opaque in columns 0 to 3 and rows 0 to 1 only. Being off-centre both ways, it shows a flip in
  // either direction.
  SkBitmap mask;
  ASSERT_TRUE(mask.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      *mask.getAddr32(x, y) = x < 4 && y < 2 ? SK_ColorWHITE : SK_ColorTRANSPARENT;
    }
  }
  const ResourceId mask_id = ImportImage(mask);
  AggregatedRenderPassList passes;
  AddTwoToneChild(&passes);
  AggregatedRenderPassDrawQuad* quad = AddChildQuad(AddRoot(&passes));
  // The mask travels in the quad's resource list, so the count has to be set along with the id.
  quad->resources.ids[AggregatedRenderPassDrawQuad::kMaskResourceIdIndex] = mask_id;
  quad->resources.count = 1;
  // The rect is in normalised coordinates and spans the whole mask, while the size below is in
  // texels.
  quad->mask_uv_rect = gfx::RectF(0, 0, 1, 1);
  quad->mask_texture_size = gfx::Size(8, 8);
  quad->needs_blending = true;
  DrawPasses(&passes, kOutput);

  // The opaque texels cover output columns 4 to 7 and rows 6 to 7, whose corners are checked here.
  // An upside-down mask would keep rows 12 and 13 instead.
  EXPECT_PIXEL(4, 6, (RGBA{255, 0, 0, 255}));
  EXPECT_PIXEL(7, 7, (RGBA{255, 0, 0, 255}));
  // The first column to the right of the opaque part, then the first row below it, then the
  // child's far corner.
  EXPECT_PIXEL(8, 6, kTransparent);
  EXPECT_PIXEL(4, 8, kTransparent);
  EXPECT_PIXEL(11, 13, kTransparent);
}

// A colour matrix alone is applied in the shader; filters that need Skia draw nothing here.
TEST_F(GLRendererRenderPassQuadsGLTest, AColorMatrixFilterIsAppliedInTheShader) {
  struct Case {
    const char* name;
    cc::FilterOperation filter;
    RGBA red_filtered;
  };
  // Pure red has a luma of about 0.2126, and 0.2126 * 255 is 54 in each channel. Inverting turns
  // (255, 0, 0) into (0, 255, 255) and leaves alpha alone. With the blur, the root's transparent
  // background is what remains.
  const Case cases[] = {
      {"grayscale", cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.0f), {54, 54, 54, 255}},
      {"invert", cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f), {0, 255, 255, 255}},
      {"blur", cc::FilterOperation::CreateBlurFilter(2.0f), kTransparent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    AggregatedRenderPassList passes;
    AddTwoToneChild(&passes);
    // back() is the child here because the root has not been added yet, so the order of these
    // lines matters.
    passes.back()->filters = cc::FilterOperations({c.filter});
    AddChildQuad(AddRoot(&passes));
    DrawPasses(&passes, kOutput);

    // This is the child's pixel (1, 1), inside the red half.
    EXPECT_PIXEL(5, 7, c.red_filtered);
  }
}

}  // namespace
}  // namespace loom
