/*
 * Checks the batching rules for solid-colour quads on the batch object alone, with no GL context.
 * The tests follow the order a caller keeps: ask Accepts, then Append, read the vertices and the
 * blending, and finally Clear. They cover which quads may share a draw, what vertex data each quad
 * yields, and how a full batch and a cleared one behave.
 */
#include "loom/service/display/gl/gl_renderer_solid_color_batch.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {
namespace {

using Blending = SolidColorQuadDraw::Blending;

SolidColorQuadDraw DrawWith(Blending blending, bool alone = false) {
  SolidColorQuadDraw draw;
  draw.batch_blending = blending;
  draw.alone = alone;
  return draw;
}

TEST(SolidColorQuadBatchTest, QuadsShareADrawOnlyWhereTheirBlendingAgrees) {
  struct Case {
    const char* name;
    std::vector<SolidColorQuadDraw> pending;
    SolidColorQuadDraw next;
    bool accepted;
    bool blending;
  };
  const Case cases[] = {
      {"EitherThenOn", {DrawWith(Blending::kEither)}, DrawWith(Blending::kOn), true, true},
      {"OffThenEither", {DrawWith(Blending::kOff)}, DrawWith(Blending::kEither), true, false},
      // An opaque quad met first leaves the batch's blending to the quads after it.
      {"EitherOffEitherThenOn",
       {DrawWith(Blending::kEither), DrawWith(Blending::kOff), DrawWith(Blending::kEither)},
       DrawWith(Blending::kOn),
       false,
       false},
      {"OnThenOff", {DrawWith(Blending::kOn)}, DrawWith(Blending::kOff), false, true},
      {"AloneFirst",
       {DrawWith(Blending::kEither, true)},
       DrawWith(Blending::kEither),
       false,
       false},
      {"AloneNext", {DrawWith(Blending::kEither)}, DrawWith(Blending::kEither, true), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolidColorQuadBatch batch;
    // An empty batch takes any quad, even one marked alone; only pending quads can cause a
    // refusal.
    EXPECT_TRUE(batch.Accepts(c.next));
    for (const SolidColorQuadDraw& draw : c.pending) {
      ASSERT_TRUE(batch.Accepts(draw));
      batch.Append(draw);
    }
    EXPECT_EQ(batch.Accepts(c.next), c.accepted);
    // A refused quad is not appended, so the blending checked next is that of the pending quads.
    // In EitherOffEitherThenOn, kOff settles it as false and the later kEither does not reopen it.
    if (c.accepted) batch.Append(c.next);
    EXPECT_EQ(batch.blending(), c.blending);
  }
}

TEST(SolidColorQuadBatchTest, EachQuadGivesFourVerticesOfItsCornersMatrixAndColour) {
  SolidColorQuadBatch batch;
  for (int i = 0; i < 2; ++i) {
    SolidColorQuadDraw draw;
    draw.local_quad = gfx::QuadF(gfx::RectF(i, 2 * i, 3, 4));
    draw.matrix[12] = static_cast<float>(i + 5);
    draw.color[1] = 0.25f * static_cast<float>(i + 1);
    batch.Append(draw);
  }
  ASSERT_EQ(batch.vertices().size(), 8u);
  // Four vertices a quad put index 6 at the third corner of quad 1. Its rect starts at (1, 2) and
  // measures 3 x 4, which gives (4, 6); its matrix entry is 1 + 5 and its colour entry 0.25 * 2.
  const SolidColorBatchVertex& corner = batch.vertices()[6];
  // p3 of the second quad: its bottom right.
  EXPECT_EQ(corner.position[0], 4.0f);
  EXPECT_EQ(corner.position[1], 6.0f);
  EXPECT_EQ(corner.matrix[12], 6.0f);
  EXPECT_EQ(corner.color[1], 0.5f);
  EXPECT_EQ(batch.first().matrix[12], 5.0f);
}

TEST(SolidColorQuadBatchTest, AFullBatchTakesNoMoreAndAClearedOneStartsAfresh) {
  SolidColorQuadBatch batch;
  for (size_t i = 0; i < SolidColorQuadBatch::kMaxQuads; ++i) batch.Append(DrawWith(Blending::kOn));
  EXPECT_FALSE(batch.Accepts(DrawWith(Blending::kOn)));
  batch.Clear();
  EXPECT_TRUE(batch.empty());
  EXPECT_TRUE(batch.vertices().empty());
  EXPECT_FALSE(batch.blending());
  // The batch held kOn quads before Clear, so taking kOff shows that the old blending was
  // forgotten.
  EXPECT_TRUE(batch.Accepts(DrawWith(Blending::kOff)));
}

}  // namespace
}  // namespace loom
