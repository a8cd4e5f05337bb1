#ifndef LOOM_SERVICE_DISPLAY_BSP_TREE_H_
#define LOOM_SERVICE_DISPLAY_BSP_TREE_H_

#include <deque>
#include <memory>
#include <vector>

#include "loom/service/display/bsp_walk_action.h"
#include "loom/service/display/draw_polygon.h"

namespace loom {

enum BspCompareResult {
  BSP_FRONT = 0,
  BSP_BACK = 1,
};

// One splitting plane, the polygons lying in it and the subtrees on either side.
struct BspNode {
  explicit BspNode(std::unique_ptr<DrawPolygon> data);
  BspNode(const BspNode&) = delete;
  BspNode& operator=(const BspNode&) = delete;
  ~BspNode();

  std::unique_ptr<DrawPolygon> node_data;
  std::vector<std::unique_ptr<DrawPolygon>> coplanars_front;
  std::vector<std::unique_ptr<DrawPolygon>> coplanars_back;
  std::unique_ptr<BspNode> back_child;
  std::unique_ptr<BspNode> front_child;
};

// The polygons of one sorting context, split where they straddle each other, walked back to
// front for a camera at the origin looking down -z.
class BspTree {
 public:
  // Takes every polygon of `polygons` (draw order); the first one splits the space first.
  explicit BspTree(std::deque<std::unique_ptr<DrawPolygon>>* polygons);
  BspTree(const BspTree&) = delete;
  BspTree& operator=(const BspTree&) = delete;
  ~BspTree();

  static BspCompareResult GetCameraPositionRelative(const DrawPolygon& polygon);

  void WalkInOrder(BspWalkAction* action) const;

  const BspNode* root() const { return root_.get(); }

 private:
  void BuildTree(BspNode* node, std::deque<std::unique_ptr<DrawPolygon>>* polygons);
  void WalkInOrderFrom(const BspNode* node, BspWalkAction* action) const;

  std::unique_ptr<BspNode> root_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_BSP_TREE_H_
