#ifndef LOOM_SERVICE_DISPLAY_BSP_BSP_TREE_H_
#define LOOM_SERVICE_DISPLAY_BSP_BSP_TREE_H_

#include <deque>
#include <memory>
#include <vector>

#include "loom/service/display/bsp/bsp_walk_action.h"
#include "loom/service/display/bsp/draw_polygon.h"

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
// front for a camera at the origin looking down -z. Building and walking keep their own stacks,
// so a deep tree costs heap, not thread stack.
class BspTree {
 public:
  // A tree sorts at most this many polygons; parallel planes, the deepest tree, then cost
  // under a millisecond.
  static constexpr size_t kMaxPolygons = 128;
  // Splitting planes that all cross each other multiplies the pieces far faster than the
  // polygons grow (128 such planes make over 200,000 pieces), so past this many pieces the
  // polygons still to place below a node are drawn with it, in draw order, unsplit.
  static constexpr size_t kMaxPieces = 1024;

  // Takes the first kMaxPolygons polygons of `polygons` (draw order); the first one splits the
  // space first. The rest stay in `polygons`, for the caller to draw after the tree unsorted.
  // Past `max_pieces` (at most kMaxPieces), polygons are drawn unsplit as above.
  explicit BspTree(std::deque<std::unique_ptr<DrawPolygon>>* polygons,
                   size_t max_pieces = kMaxPieces);
  BspTree(const BspTree&) = delete;
  BspTree& operator=(const BspTree&) = delete;
  ~BspTree();

  static BspCompareResult GetCameraPositionRelative(const DrawPolygon& polygon);

  void WalkInOrder(BspWalkAction* action) const;

  const BspNode* root() const { return root_.get(); }
  // The pieces the polygons taken were split into.
  size_t pieces() const { return pieces_; }

 private:
  using PolygonList = std::deque<std::unique_ptr<DrawPolygon>>;

  // Splits `polygons` by `node`'s plane: the coplanar ones stay in `node`, the others go to
  // `front` and `back`.
  static void Partition(BspNode* node, PolygonList* polygons, PolygonList* front,
                        PolygonList* back);

  std::unique_ptr<BspNode> root_;
  size_t pieces_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_BSP_BSP_TREE_H_
