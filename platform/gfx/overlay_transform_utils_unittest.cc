/*
 * Runs each orientation on a 40 x 30 rectangle and checks the inverse table directly. The sides
 * differ, so a rotation that failed to swap them would show. Each case gives the image of one
 * corner and of the whole rectangle; the corner tells a flip from a half turn, whose bounds are
 * the same.
 */
#include "platform/gfx/overlay_transform_utils.h"

#include "gtest/gtest.h"

namespace gfx {
namespace {

struct Case {
  OverlayTransform transform;
  PointF top_left_maps_to;
  // Its size also serves as the viewport for the inverse.
  RectF bounds_map_to;
};

class OverlayTransformTest : public testing::TestWithParam<Case> {};

// Content of 40 x 30 with its top-left corner marked.
TEST_P(OverlayTransformTest, MapsCornerAndBounds) {
  const Case& c = GetParam();
  const SizeF size(40, 30);
  Transform transform = OverlayTransformToTransform(c.transform, size);
  EXPECT_EQ(transform.MapPoint(PointF(0, 0)), c.top_left_maps_to);
  EXPECT_EQ(transform.MapRect(RectF(size)), c.bounds_map_to);

  // The inverse orientation, over the transformed size, brings every point back.
  Transform inverse =
      OverlayTransformToTransform(InvertOverlayTransform(c.transform), c.bounds_map_to.size());
  // For ROTATE_90, (3, 7) goes to (30 - 7, 3) = (23, 3); ROTATE_270 over 30 x 40 then gives (3, 30
  // - 23) = (3, 7). Over the original 40 x 30 it would give (3, 17).
  EXPECT_EQ(inverse.MapPoint(transform.MapPoint(PointF(3, 7))), PointF(3, 7));
}

INSTANTIATE_TEST_SUITE_P(
    All, OverlayTransformTest,
    testing::Values(Case{OVERLAY_TRANSFORM_NONE, PointF(0, 0), RectF(0, 0, 40, 30)},
                    Case{OVERLAY_TRANSFORM_INVALID, PointF(0, 0), RectF(0, 0, 40, 30)},
                    Case{OVERLAY_TRANSFORM_FLIP_HORIZONTAL, PointF(40, 0), RectF(0, 0, 40, 30)},
                    Case{OVERLAY_TRANSFORM_FLIP_VERTICAL, PointF(0, 30), RectF(0, 0, 40, 30)},
                    Case{OVERLAY_TRANSFORM_ROTATE_90, PointF(30, 0), RectF(0, 0, 30, 40)},
                    Case{OVERLAY_TRANSFORM_ROTATE_180, PointF(40, 30), RectF(0, 0, 40, 30)},
                    Case{OVERLAY_TRANSFORM_ROTATE_270, PointF(0, 40), RectF(0, 0, 30, 40)}));

TEST(InvertOverlayTransformTest, RotationsSwapAndFlipsUndoThemselves) {
  EXPECT_EQ(InvertOverlayTransform(OVERLAY_TRANSFORM_ROTATE_90), OVERLAY_TRANSFORM_ROTATE_270);
  EXPECT_EQ(InvertOverlayTransform(OVERLAY_TRANSFORM_ROTATE_270), OVERLAY_TRANSFORM_ROTATE_90);
  // Two half turns make a full turn, so this one is its own inverse, as a flip is.
  EXPECT_EQ(InvertOverlayTransform(OVERLAY_TRANSFORM_ROTATE_180), OVERLAY_TRANSFORM_ROTATE_180);
  EXPECT_EQ(InvertOverlayTransform(OVERLAY_TRANSFORM_FLIP_VERTICAL),
            OVERLAY_TRANSFORM_FLIP_VERTICAL);
  EXPECT_EQ(InvertOverlayTransform(OVERLAY_TRANSFORM_INVALID), OVERLAY_TRANSFORM_INVALID);
}

}  // namespace
}  // namespace gfx
