/*
 * Checks which quads may share one image-set call, what that call contains, and how texture bounds
 * limit sampling. Most batch tests compute a tile's parameters, add it and flush into a recording
 * canvas, whose recorded operations and entries are then compared. One test draws into a real
 * bitmap to examine the pixels where two tiles join. The last calls the constraint function
 * directly, with no batch or canvas. Since adding only queues a quad unless the constraint
 * changes, the draw call appears after an explicit flush.
 */
#include "loom/service/display/skia/skia_renderer_image_batch.h"

#include "gtest/gtest.h"
#include "loom/service/display/skia/skia_renderer_rpdq_params.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/skia/recording_canvas.h"

namespace loom {
namespace {

using Op = RecordedCall::Op;

// The pixels are left unset, so this suits tests that look at the image's size and not its
// colours. A failed allocation is reported with EXPECT because ASSERT cannot be used in a function
// that returns a value.
sk_sp<SkImage> MakeImage(int width, int height) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(width, height));
  return SkImage::MakeFromBitmap(bitmap);
}

class SkiaImageBatchTest : public testing::Test {
 protected:
  SkiaImageBatchTest() {
    sqs_.quad_layer_rect = gfx::Rect(0, 0, 100, 50);
    sqs_.visible_quad_layer_rect = sqs_.quad_layer_rect;
  }

  // Fills the caller's tile as well as returning its parameters, since the flush check needs both.
  // The texture coordinates are not yet mapped to texels: for a tile at x 50 they also start at
  // 50.
  SkiaRenderer::DrawQuadParams TileParams(TileDrawQuad* tile, const gfx::Rect& rect,
                                          const SkiaRenderer::DrawQuadContext& context = {}) {
    tile->SetNew(&sqs_, rect, rect, true, ResourceId::FromUnsafeValue(1),
                 gfx::RectF(gfx::SizeF(rect.size())), rect.size());
    return SkiaRenderer::CalculateDrawQuadParams(settings_, context, *tile, nullptr);
  }

  // Adds a tile whose texture is exactly its rectangle's size.
  void AddTile(TileDrawQuad* tile, const gfx::Rect& rect,
               const SkiaRenderer::DrawQuadContext& context = {}) {
    // Follows the order the batch depends on: compute the parameters, flush if they do not match
    // the waiting quads, then add. The valid bounds cover the whole image, so these tiles resolve
    // to the fast constraint and do not cause a flush inside `Add`.
    SkiaRenderer::DrawQuadParams params = TileParams(tile, rect, context);
    if (SkiaRenderer::MustFlushBatchedQuads(batch_, *tile, nullptr, params))
      batch_.Flush(&canvas_, nullptr);
    batch_.Add(&canvas_, nullptr, MakeImage(rect.width(), rect.height()),
               gfx::RectF(gfx::SizeF(rect.size())), &params);
  }

  RendererSettings settings_;
  SharedQuadState sqs_;
  RecordingCanvas canvas_{200, 200};
  SkiaImageBatch batch_;
};

// Both tiles use the same layer transform, so the second reuses matrix 0. With neither a scissor
// nor a rounded corner there is no clip operation between save and draw.
TEST_F(SkiaImageBatchTest, TilesOfOneLayerShareOneCallAndOneMatrix) {
  TileDrawQuad left, right;
  AddTile(&left, gfx::Rect(0, 0, 50, 50));
  AddTile(&right, gfx::Rect(50, 0, 50, 50));
  EXPECT_TRUE(canvas_.calls().empty());
  batch_.Flush(&canvas_, nullptr);

  EXPECT_EQ(canvas_.ops(), (std::vector<Op>{Op::kSave, Op::kDrawEdgeAAImageSet, Op::kRestore}));
  const RecordedCall call = canvas_.CallsOf(Op::kDrawEdgeAAImageSet)[0];
  ASSERT_EQ(call.entries.size(), 2u);
  EXPECT_EQ(call.pre_view_matrices.size(), 1u);
  EXPECT_EQ(call.entries[0].fMatrixIndex, 0);
  EXPECT_EQ(call.entries[1].fMatrixIndex, 0);
  // The edge the two tiles share is anti-aliased on neither side.
  EXPECT_EQ(call.entries[0].fAAFlags,
            unsigned{SkCanvas::kLeft_QuadAAFlag | SkCanvas::kTop_QuadAAFlag |
                     SkCanvas::kBottom_QuadAAFlag});
  EXPECT_EQ(call.entries[1].fAAFlags,
            unsigned{SkCanvas::kTop_QuadAAFlag | SkCanvas::kRight_QuadAAFlag |
                     SkCanvas::kBottom_QuadAAFlag});
  EXPECT_TRUE(batch_.empty());
}

// The scissor ends at x 80, inside the right tile's 50 to 100, so it is folded into the visible
// rectangle. The parameters then carry no scissor, just like the batch, and the changed rectangle
// and edge flags belong to the entry.
TEST_F(SkiaImageBatchTest, FoldedScissorKeepsTheBatchOfAnUnscissoredNeighbour) {
  TileDrawQuad left, right;
  AddTile(&left, gfx::Rect(0, 0, 50, 50));
  SkiaRenderer::DrawQuadContext scissored;
  scissored.scissor_rect = gfx::Rect(0, 0, 80, 50);
  const SkiaRenderer::DrawQuadParams params =
      TileParams(&right, gfx::Rect(50, 0, 50, 50), scissored);
  EXPECT_FALSE(SkiaRenderer::MustFlushBatchedQuads(batch_, right, nullptr, params));
}

TEST_F(SkiaImageBatchTest, FlushBoundaries) {
  TileDrawQuad first, second;
  AddTile(&first, gfx::Rect(0, 0, 50, 50));
  // The unchanged parameters are shown to fit first. Each variant below copies them and alters a
  // single field, so a demanded flush can be traced to that field.
  const SkiaRenderer::DrawQuadParams base = TileParams(&second, gfx::Rect(50, 0, 50, 50));
  EXPECT_FALSE(SkiaRenderer::MustFlushBatchedQuads(batch_, second, nullptr, base));
  // Default-constructed parameters are enough, as the check looks at whether the pointer is null
  // and not at what it points to.
  const SkiaRenderer::DrawRPDQParams rpdq;
  EXPECT_TRUE(SkiaRenderer::MustFlushBatchedQuads(batch_, second, &rpdq, base));

  SkiaRenderer::DrawQuadParams blend = base;
  blend.blend_mode = SkBlendMode::kMultiply;
  EXPECT_TRUE(SkiaRenderer::MustFlushBatchedQuads(batch_, second, nullptr, blend));

  SkiaRenderer::DrawQuadParams sampling = base;
  sampling.sampling = SkSamplingOptions(SkFilterMode::kNearest);
  EXPECT_TRUE(SkiaRenderer::MustFlushBatchedQuads(batch_, second, nullptr, sampling));

  SkiaRenderer::DrawQuadParams scissor = base;
  scissor.scissor_rect = gfx::Rect(0, 0, 10, 10);
  EXPECT_TRUE(SkiaRenderer::MustFlushBatchedQuads(batch_, second, nullptr, scissor));

  SkiaRenderer::DrawQuadParams rounded = base;
  rounded.rounded_corner_bounds = SkRRect::MakeRectXY(SkRect::MakeWH(100, 50), 4, 4);
  EXPECT_TRUE(SkiaRenderer::MustFlushBatchedQuads(batch_, second, nullptr, rounded));

  // Passed with the matching tile parameters, so the quad's material is the sole reason to flush.
  SolidColorDrawQuad solid;
  solid.SetNew(&sqs_, gfx::Rect(0, 0, 10, 10), gfx::Rect(0, 0, 10, 10), SK_ColorRED, false);
  EXPECT_TRUE(SkiaRenderer::MustFlushBatchedQuads(batch_, solid, nullptr, base));
}

// Both clips are present, which fixes their order: the scissor, then the rounded rectangle. The
// scissor is recorded as given, 100x40, although the quad is turned, because it is already in
// device space. Its edges are not anti-aliased, while the rounded clip's are.
TEST_F(SkiaImageBatchTest, RoundedCornerBatchClipsToItsRRect) {
  sqs_.mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(0, 0, 100, 50), 8));
  SkiaRenderer::DrawQuadContext context;
  context.apply_rounded_corner = true;
  context.scissor_rect = gfx::Rect(0, 0, 100, 40);
  context.device_transform.Rotate(90);  // keeps the scissor as a clip
  TileDrawQuad tile;
  AddTile(&tile, gfx::Rect(0, 0, 100, 50), context);
  batch_.Flush(&canvas_, nullptr);

  EXPECT_EQ(canvas_.ops(), (std::vector<Op>{Op::kSave, Op::kClipRect, Op::kClipRRect,
                                            Op::kDrawEdgeAAImageSet, Op::kRestore}));
  const RecordedCall clip_rect = canvas_.CallsOf(Op::kClipRect)[0];
  EXPECT_EQ(clip_rect.rect, SkRect::MakeWH(100, 40));
  EXPECT_FALSE(clip_rect.anti_alias);
  const RecordedCall clip_rrect = canvas_.CallsOf(Op::kClipRRect)[0];
  EXPECT_TRUE(clip_rrect.anti_alias);
  // A rotated device transform cannot carry the rounded corner: the quad is clipped away.
  EXPECT_TRUE(clip_rrect.rrect.isEmpty());
}

// The first tile's bounds cover its image, giving the fast constraint. The second has bounds
// ending at x 50 in a 100 wide image and coordinates reaching 100, past the limit of 49.5, so it
// is strict. The flush check cannot see this, and `Add` has to draw the first tile before queuing
// the second.
TEST_F(SkiaImageBatchTest, DifferentConstraintFlushesInsideAdd) {
  TileDrawQuad first, second;
  AddTile(&first, gfx::Rect(0, 0, 50, 50));
  SkiaRenderer::DrawQuadParams params = TileParams(&second, gfx::Rect(50, 0, 50, 50));
  // Sampling the whole 50x50 texture of a 100x50 image with an inner right edge is strict.
  ASSERT_FALSE(SkiaRenderer::MustFlushBatchedQuads(batch_, second, nullptr, params));
  batch_.Add(&canvas_, nullptr, MakeImage(100, 50), gfx::RectF(0, 0, 50, 50), &params);
  // One call at this point is the first tile's; the second is still waiting and needs the explicit
  // flush.
  EXPECT_EQ(canvas_.CallsOf(Op::kDrawEdgeAAImageSet).size(), 1u);
  batch_.Flush(&canvas_, nullptr);
  const std::vector<RecordedCall> calls = canvas_.CallsOf(Op::kDrawEdgeAAImageSet);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].constraint, SkCanvas::kFast_SrcRectConstraint);
  EXPECT_EQ(calls[1].constraint, SkCanvas::kStrict_SrcRectConstraint);
}

TEST(SkiaImageBatchPixelTest, NeighbouringTilesMeetWithoutASeam) {
  SkBitmap target;
  ASSERT_TRUE(target.tryAllocN32Pixels(40, 20));
  // Black differs from both tile colours, so a pixel that neither tile fully covers would show up
  // as a dark seam.
  target.eraseColor(SK_ColorBLACK);
  SkCanvas canvas(target);
  SharedQuadState sqs;
  sqs.quad_layer_rect = gfx::Rect(0, 0, 20, 10);
  sqs.visible_quad_layer_rect = sqs.quad_layer_rect;
  // One layer unit becomes two pixels, so the 20x10 layer fills the 40x20 target and the tiles
  // meet at pixel column 20.
  sqs.quad_to_target_transform.Scale(2, 2);
  RendererSettings settings;
  SkiaImageBatch batch;
  const SkColor colors[] = {SK_ColorRED, SK_ColorBLUE};
  TileDrawQuad tiles[2];
  for (int i = 0; i < 2; ++i) {
    const gfx::Rect rect(i * 10, 0, 10, 10);
    tiles[i].SetNew(&sqs, rect, rect, false, ResourceId::FromUnsafeValue(1),
                    gfx::RectF(0, 0, 10, 10), gfx::Size(10, 10));
    SkiaRenderer::DrawQuadParams params =
        SkiaRenderer::CalculateDrawQuadParams(settings, {}, tiles[i], nullptr);
    // Texture coordinates of the whole image, as the tile material maps them.
    params.vis_tex_coords = gfx::RectF(0, 0, 10, 10);
    SkBitmap image;
    ASSERT_TRUE(image.tryAllocN32Pixels(10, 10));
    image.eraseColor(colors[i]);
    // For the first tile this holds because the batch is empty; for the second it shows that both
    // go into the same draw call.
    ASSERT_FALSE(SkiaRenderer::MustFlushBatchedQuads(batch, tiles[i], nullptr, params));
    batch.Add(&canvas, nullptr, SkImage::MakeFromBitmap(image), gfx::RectF(0, 0, 10, 10), &params);
  }
  batch.Flush(&canvas, nullptr);

  // Columns 19 and 20 lie on either side of the join, and the other two points are opposite
  // corners of the target.
  struct Case {
    int x, y;
    SkColor color;
  } cases[] = {
      {0, 0, SK_ColorRED}, {19, 10, SK_ColorRED}, {20, 10, SK_ColorBLUE}, {39, 19, SK_ColorBLUE}};
  for (const Case& c : cases) EXPECT_EQ(target.getColor(c.x, c.y), c.color) << c.x << "," << c.y;
}

// Coordinates 40 wide are shown 20 wide, a scale of 0.5. The function rewrites its parameters in
// place, so each case works on its own copy of `linear`.
TEST(SkiaTextureConstraintTest, Cases) {
  const sk_sp<SkImage> image = MakeImage(100, 100);
  SkiaRenderer::DrawQuadParams linear;
  linear.sampling = SkSamplingOptions(SkFilterMode::kLinear);
  linear.visible_rect = gfx::RectF(0, 0, 20, 20);
  linear.vis_tex_coords = gfx::RectF(0, 0, 40, 40);

  SkiaRenderer::DrawQuadParams whole = linear;
  EXPECT_EQ(SkiaImageBatch::ResolveTextureConstraints(*image, gfx::RectF(0, 0, 100, 100), &whole),
            SkCanvas::kFast_SrcRectConstraint);

  // Bounds of 30 are smaller than the coordinates, yet the result is fast: with no edge flags,
  // nearest sampling returns before the bounds are examined.
  SkiaRenderer::DrawQuadParams nearest = linear;
  nearest.sampling = SkSamplingOptions(SkFilterMode::kNearest);
  EXPECT_EQ(SkiaImageBatch::ResolveTextureConstraints(*image, gfx::RectF(0, 0, 30, 30), &nearest),
            SkCanvas::kFast_SrcRectConstraint);

  // The inner edge at 50 allows coordinates up to 49.5, and 40 stays below that.
  SkiaRenderer::DrawQuadParams inside = linear;
  EXPECT_EQ(SkiaImageBatch::ResolveTextureConstraints(*image, gfx::RectF(0, 0, 50, 50), &inside),
            SkCanvas::kFast_SrcRectConstraint);

  // Here 40 exceeds the limit of 39.5, but the coordinates already equal the bounds. Strict
  // sampling alone is enough, and neither the rectangles nor the region change.
  SkiaRenderer::DrawQuadParams exact = linear;
  EXPECT_EQ(SkiaImageBatch::ResolveTextureConstraints(*image, gfx::RectF(0, 0, 40, 40), &exact),
            SkCanvas::kStrict_SrcRectConstraint);
  EXPECT_FALSE(exact.draw_region);

  // Bounds of 30x30 inside texture coordinates of 40x40: sampling is clamped to the bounds and
  // the former visible rectangle becomes the draw region.
  SkiaRenderer::DrawQuadParams clamped = linear;
  EXPECT_EQ(SkiaImageBatch::ResolveTextureConstraints(*image, gfx::RectF(0, 0, 30, 30), &clamped),
            SkCanvas::kStrict_SrcRectConstraint);
  ASSERT_TRUE(clamped.draw_region);
  EXPECT_EQ((*clamped.draw_region)[2], (SkPoint{20, 20}));
  // The bounds' 30 texels at a scale of 0.5 give 15, so texels keep the size at which they were
  // drawn before.
  EXPECT_EQ(clamped.visible_rect, gfx::RectF(0, 0, 15, 15));
  EXPECT_EQ(clamped.vis_tex_coords, gfx::RectF(0, 0, 30, 30));
}

}  // namespace
}  // namespace loom
