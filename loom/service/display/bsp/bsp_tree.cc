/*
 * Sorts polygons for back-to-front drawing by splitting them along each other's planes. The
 * constructor moves polygons out of the caller's deque and works through a stack of pending lists:
 * Partition divides a list by one node's plane, and the first polygon on each side becomes the
 * child node there. WalkInOrder then visits the finished tree, choosing at each node which side to
 * draw first from the direction of that node's normal.
 */
#include "loom/service/display/bsp/bsp_tree.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace loom {

BspNode::BspNode(std::unique_ptr<DrawPolygon> data) : node_data(std::move(data)) {}

BspNode::~BspNode() = default;

BspTree::BspTree(std::deque<std::unique_ptr<DrawPolygon>>* polygons, size_t max_pieces) {
  max_pieces = std::min(max_pieces, kMaxPieces);
  if (polygons->empty()) return;
  const size_t taken = std::min(polygons->size(), kMaxPolygons);
  PolygonList sorted(std::make_move_iterator(polygons->begin()),
                     std::make_move_iterator(polygons->begin() + taken));
  polygons->erase(polygons->begin(), polygons->begin() + taken);

  // Each entry: a node whose plane is set, and the polygons still to place below it. A deque,
  // as growing never moves its entries.
  std::deque<std::pair<BspNode*, PolygonList>> work;
  root_ = std::make_unique<BspNode>(std::move(sorted.front()));
  sorted.pop_front();
  // Counts every polygon taken, placed or not, so the bound covers the whole tree and not one
  // branch.
  size_t pieces = 1 + sorted.size();
  work.emplace_back(root_.get(), std::move(sorted));
  while (!work.empty()) {
    auto [node, list] = std::move(work.back());
    work.pop_back();
    // The count never falls, so once it passes the bound every entry left on the stack ends here
    // too. It is tested before a partition, so the last one can overshoot.
    if (pieces > max_pieces) {
      for (std::unique_ptr<DrawPolygon>& polygon : list)
        node->coplanars_front.push_back(std::move(polygon));
      continue;
    }
    // Must be read before Partition empties the list. With 3 polygons of which one is split, 4
    // come out and the count grows by 1.
    const size_t before = list.size() + node->coplanars_front.size() + node->coplanars_back.size();
    PolygonList front;
    PolygonList back;
    Partition(node, &list, &front, &back);
    // A split adds a piece.
    pieces += front.size() + back.size() + node->coplanars_front.size() +
              node->coplanars_back.size() - before;
    if (!back.empty()) {
      // Partition keeps the list's order, so the earliest polygon on this side becomes the next
      // splitter.
      node->back_child = std::make_unique<BspNode>(std::move(back.front()));
      back.pop_front();
      work.emplace_back(node->back_child.get(), std::move(back));
    }
    if (!front.empty()) {
      node->front_child = std::make_unique<BspNode>(std::move(front.front()));
      front.pop_front();
      work.emplace_back(node->front_child.get(), std::move(front));
    }
  }
  pieces_ = pieces;
}

BspTree::~BspTree() {
  // Taken apart a node at a time: destroying a deep tree through the nodes' destructors would
  // recurse once per level.
  std::vector<std::unique_ptr<BspNode>> nodes;
  if (root_) nodes.push_back(std::move(root_));
  while (!nodes.empty()) {
    // Both children are moved out before this node dies at the end of the pass, so its destructor
    // finds nothing to recurse into.
    std::unique_ptr<BspNode> node = std::move(nodes.back());
    nodes.pop_back();
    if (node->back_child) nodes.push_back(std::move(node->back_child));
    if (node->front_child) nodes.push_back(std::move(node->front_child));
  }
}

BspCompareResult BspTree::GetCameraPositionRelative(const DrawPolygon& polygon) {
  // An edge-on plane, with z exactly 0, counts as seen from behind.
  return polygon.normal().z() > 0.0f ? BSP_FRONT : BSP_BACK;
}

void BspTree::Partition(BspNode* node, PolygonList* polygons, PolygonList* front,
                        PolygonList* back) {
  for (std::unique_ptr<DrawPolygon>& polygon : *polygons) {
    std::unique_ptr<DrawPolygon> front_piece;
    std::unique_ptr<DrawPolygon> back_piece;
    bool is_coplanar = false;
    node->node_data->SplitPolygon(std::move(polygon), &front_piece, &back_piece, &is_coplanar);
    if (is_coplanar) {
      if (front_piece) node->coplanars_front.push_back(std::move(front_piece));
      if (back_piece) node->coplanars_back.push_back(std::move(back_piece));
      continue;
    }
    if (front_piece) front->push_back(std::move(front_piece));
    if (back_piece) back->push_back(std::move(back_piece));
  }
  polygons->clear();
}

void BspTree::WalkInOrder(BspWalkAction* action) const {
  // A node is pushed once to walk what lies behind it from the camera, and once more, marked,
  // to draw its own polygons before what lies in front.
  std::vector<std::pair<const BspNode*, bool>> stack;
  if (root_) stack.emplace_back(root_.get(), false);
  while (!stack.empty()) {
    const auto [node, draw_now] = stack.back();
    stack.pop_back();
    if (!draw_now) {
      const bool camera_in_front = GetCameraPositionRelative(*node->node_data) == BSP_FRONT;
      const BspNode* first = camera_in_front ? node->back_child.get() : node->front_child.get();
      const BspNode* second = camera_in_front ? node->front_child.get() : node->back_child.get();
      // Pushed in reverse of the drawing order, since the stack pops the last entry first: the far
      // side, the node itself, then the near side.
      if (second) stack.emplace_back(second, false);
      stack.emplace_back(node, true);
      if (first) stack.emplace_back(first, false);
      continue;
    }
    for (const std::unique_ptr<DrawPolygon>& polygon : node->coplanars_back)
      (*action)(polygon.get());
    (*action)(node->node_data.get());
    // Polygons left unsplit past the piece bound are in this list too, so they are drawn right
    // after the node's own.
    for (const std::unique_ptr<DrawPolygon>& polygon : node->coplanars_front)
      (*action)(polygon.get());
  }
}

}  // namespace loom
