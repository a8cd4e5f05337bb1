/*
 * Checks the region and UV mappings against hand-worked values, and checks that refused calls do
 * not write to their output.
 */
#include "platform/frame/quads/scaled_geometry.h"

#include <array>

#include "gtest/gtest.h"

namespace loom {
namespace {

// The last point sits at y = 30, not 40, so the quad is no rectangle: a mapping that used only its
// bounds or mixed up the points would give different results.
const gfx::QuadF kClip(gfx::PointF(10, 20), gfx::PointF(30, 20), gfx::PointF(30, 40),
                       gfx::PointF(10, 30));

TEST(ScaledGeometryTest, AClipIsMappedIntoTheRectsUnitSquare) {
  gfx::QuadF region;
  // The third point (30, 40) becomes (20 / 40, 20 / 20) = (0.5, 1) as a UV, and (0, 0.5) once
  // centred.
  ASSERT_TRUE(GetScaledRegion(gfx::Rect(10, 20, 40, 20), &kClip, &region));
  EXPECT_EQ(region, gfx::QuadF(gfx::PointF(-0.5f, -0.5f), gfx::PointF(0, -0.5f),
                               gfx::PointF(0, 0.5f), gfx::PointF(-0.5f, 0)));

  std::array<float, 8> uvs{};
  ASSERT_TRUE(GetScaledUVs(gfx::Rect(10, 20, 40, 20), &kClip, uvs.data()));
  EXPECT_EQ(uvs, (std::array<float, 8>{0, 0, 0.5f, 0, 0.5f, 1, 0, 0.5f}));
}

TEST(ScaledGeometryTest, NoClipOrAnEmptyRectLeavesTheOutputAlone) {
  const gfx::QuadF unchanged(gfx::RectF(1, 2, 3, 4));
  gfx::QuadF region = unchanged;
  EXPECT_FALSE(GetScaledRegion(gfx::Rect(0, 0, 10, 10), nullptr, &region));
  // Zero width here and zero height below: either one alone makes a rect empty.
  EXPECT_FALSE(GetScaledRegion(gfx::Rect(0, 0, 0, 10), &kClip, &region));
  EXPECT_EQ(region, unchanged);
  std::array<float, 8> uvs{};
  EXPECT_FALSE(GetScaledUVs(gfx::Rect(0, 0, 10, 0), &kClip, uvs.data()));
  EXPECT_EQ(uvs, (std::array<float, 8>{}));
}

}  // namespace
}  // namespace loom
