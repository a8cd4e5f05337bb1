#include "loom/service/display/bsp/bsp_tree.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/bsp/bsp_walk_action.h"
#include "loom/service/display/bsp/draw_polygon.h"

namespace loom {
namespace {

using Points = std::vector<gfx::Point3F>;

// Polygons made from outlines count as pieces of a split.
std::unique_ptr<DrawPolygon> Polygon(Points points, gfx::Vector3dF normal, int order_index) {
  return std::make_unique<DrawPolygon>(nullptr, points, normal, order_index);
}

// The polygons of a tree in back-to-front walk order.
std::vector<DrawPolygon*> Walk(const BspTree& tree) {
  std::vector<DrawPolygon*> order;
  BspWalkActionToVector action(&order);
  tree.WalkInOrder(&action);
  return order;
}

// A 20 x 20 square in the plane z = 0, facing the camera.
Points FacingSquare() { return {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}; }

// The same square made from a quad, as the renderer makes it.
std::unique_ptr<DrawPolygon> FacingQuad(int order_index) {
  return std::make_unique<DrawPolygon>(nullptr, gfx::RectF(-10, -10, 20, 20), gfx::Transform(),
                                       order_index);
}

TEST(BspTreeTest, TwoIntersectingQuadsSplitTheLaterOneAndDrawItsPiecesAroundTheFirst) {
  std::deque<std::unique_ptr<DrawPolygon>> polygons;
  polygons.push_back(FacingQuad(0));
  // Edge-on in the plane x = 0, reaching through z = 0.
  polygons.push_back(
      Polygon({{0, -10, -10}, {0, -10, 10}, {0, 10, 10}, {0, 10, -10}}, {-1, 0, 0}, 1));
  BspTree tree(&polygons);
  EXPECT_TRUE(polygons.empty());

  const std::vector<DrawPolygon*> order = Walk(tree);
  ASSERT_EQ(order.size(), 3u);
  // The camera is in front of the facing square: the piece behind it first, the piece in
  // front of it last.
  EXPECT_EQ(order[0]->order_index(), 1);
  EXPECT_TRUE(order[0]->is_split());
  EXPECT_EQ(order[0]->points(), (Points{{0, 10, 0}, {0, 10, -10}, {0, -10, -10}, {0, -10, 0}}));
  EXPECT_EQ(order[1]->order_index(), 0);
  EXPECT_FALSE(order[1]->is_split());
  EXPECT_EQ(order[2]->points(), (Points{{0, -10, 0}, {0, -10, 10}, {0, 10, 10}, {0, 10, 0}}));
  EXPECT_EQ(order[2]->normal(), gfx::Vector3dF(-1, 0, 0));
}

TEST(BspTreeTest, AQuadCrossingTwoPlanesIsSplitInThree) {
  std::deque<std::unique_ptr<DrawPolygon>> polygons;
  polygons.push_back(
      Polygon({{-5, -10, -10}, {-5, 10, -10}, {-5, 10, 10}, {-5, -10, 10}}, {1, 0, 0}, 0));
  polygons.push_back(
      Polygon({{5, -10, -10}, {5, 10, -10}, {5, 10, 10}, {5, -10, 10}}, {1, 0, 0}, 1));
  polygons.push_back(FacingQuad(2));
  BspTree tree(&polygons);

  const std::vector<DrawPolygon*> order = Walk(tree);
  ASSERT_EQ(order.size(), 5u);
  // Both planes are edge-on, so the camera counts as behind them: front side first.
  EXPECT_EQ(order[0]->order_index(), 2);
  EXPECT_EQ(order[1]->order_index(), 1);
  EXPECT_EQ(order[2]->order_index(), 2);
  EXPECT_EQ(order[3]->order_index(), 0);
  EXPECT_EQ(order[4]->order_index(), 2);
  const std::pair<float, float> expected_x_ranges[] = {{5, 10}, {-5, 5}, {-10, -5}};
  const DrawPolygon* pieces[] = {order[0], order[2], order[4]};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pieces[i]->is_split());
    float min_x = 1e9f;
    float max_x = -1e9f;
    for (const gfx::Point3F& point : pieces[i]->points()) {
      min_x = std::min(min_x, point.x());
      max_x = std::max(max_x, point.x());
      EXPECT_EQ(point.z(), 0.0f);
    }
    EXPECT_NEAR(min_x, expected_x_ranges[i].first, 1e-5f);
    EXPECT_NEAR(max_x, expected_x_ranges[i].second, 1e-5f);
  }
}

TEST(BspTreeTest, CoplanarQuadsKeepTheirDrawOrder) {
  for (bool later_first : {false, true}) {
    SCOPED_TRACE(later_first);
    std::deque<std::unique_ptr<DrawPolygon>> polygons;
    polygons.push_back(FacingQuad(later_first ? 1 : 0));
    polygons.push_back(FacingQuad(later_first ? 0 : 1));
    polygons.push_back(FacingQuad(2));
    BspTree tree(&polygons);

    const std::vector<DrawPolygon*> order = Walk(tree);
    ASSERT_EQ(order.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(order[i]->order_index(), i);
      EXPECT_FALSE(order[i]->is_split());
    }
  }
}

TEST(BspTreeTest, CameraPositionFollowsTheNormalsZ) {
  EXPECT_EQ(BspTree::GetCameraPositionRelative(*Polygon(FacingSquare(), {0, 0, 1}, 0)), BSP_FRONT);
  EXPECT_EQ(BspTree::GetCameraPositionRelative(*Polygon(FacingSquare(), {0, 0, -1}, 0)), BSP_BACK);
  EXPECT_EQ(BspTree::GetCameraPositionRelative(*Polygon(FacingSquare(), {1, 0, 0}, 0)), BSP_BACK);
}

TEST(BspTreeTest, ATreeSortsItsBoundOfPolygonsAndLeavesTheRestInDrawOrder) {
  // Parallel planes, each farther from the camera than the one before: sorting reverses them,
  // and the tree grows as deep as it has polygons.
  const int count = static_cast<int>(BspTree::kMaxPolygons) + 3;
  std::deque<std::unique_ptr<DrawPolygon>> polygons;
  for (int i = 0; i < count; ++i) {
    const float z = -static_cast<float>(i);
    polygons.push_back(
        Polygon({{-10, -10, z}, {10, -10, z}, {10, 10, z}, {-10, 10, z}}, {0, 0, 1}, i));
  }
  BspTree tree(&polygons);

  const std::vector<DrawPolygon*> order = Walk(tree);
  ASSERT_EQ(order.size(), BspTree::kMaxPolygons);
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(order[i]->order_index(), static_cast<int>(BspTree::kMaxPolygons - 1 - i));
  ASSERT_EQ(polygons.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(polygons[i]->order_index(), static_cast<int>(BspTree::kMaxPolygons) + i);
}

TEST(BspTreeTest, PlanesThatAllCrossEachOtherStopBeingSplitPastThePieceBound) {
  std::deque<std::unique_ptr<DrawPolygon>> polygons;
  const int count = static_cast<int>(BspTree::kMaxPolygons);
  for (int i = 0; i < count; ++i) {
    gfx::Transform transform;
    transform.Translate3d(50, 50, static_cast<float>(i % 7));
    transform.RotateAboutYAxis(i * 37 % 180);
    transform.RotateAboutXAxis(i * 53 % 60 - 30);
    transform.Translate(-50, -50);
    polygons.push_back(std::make_unique<DrawPolygon>(nullptr, gfx::RectF(100, 100), transform, i));
  }
  BspTree tree(&polygons);

  const std::vector<DrawPolygon*> order = Walk(tree);
  // Unbounded, these make over 200,000 pieces. The last partition before the bound can at most
  // double what it was given.
  EXPECT_LE(order.size(), 2 * BspTree::kMaxPieces);
  std::vector<bool> drawn(count, false);
  for (const DrawPolygon* polygon : order) drawn[polygon->order_index()] = true;
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), count);
}

TEST(BspTreeTest, AnEmptyTreeWalksNothing) {
  std::deque<std::unique_ptr<DrawPolygon>> polygons;
  BspTree tree(&polygons);
  EXPECT_EQ(tree.root(), nullptr);
  EXPECT_TRUE(Walk(tree).empty());
}

}  // namespace
}  // namespace loom
