/*
 * Sorts polygons by depth with a binary space partition. The first polygon of each list becomes a
 * node, the rest are split by its plane, and the front and back lists recurse into child nodes.
 * The walk visits the side away from the camera first, then the plane, then the near side. The
 * tree owns the polygons, so the pointers given to an action last only as long as it does.
 */
#include "loom/service/display/bsp_tree.h"

#include <utility>

namespace loom {

BspNode::BspNode(std::unique_ptr<DrawPolygon> data) : node_data(std::move(data)) {}

BspNode::~BspNode() = default;

BspTree::BspTree(std::deque<std::unique_ptr<DrawPolygon>>* polygons) {
  if (polygons->empty()) return;
  root_ = std::make_unique<BspNode>(std::move(polygons->front()));
  polygons->pop_front();
  BuildTree(root_.get(), polygons);
}

BspTree::~BspTree() = default;

BspCompareResult BspTree::GetCameraPositionRelative(const DrawPolygon& polygon) {
  // Only the facing counts, not the distance; a plane seen edge-on (z of 0) counts as BSP_BACK.
  return polygon.normal().z() > 0.0f ? BSP_FRONT : BSP_BACK;
}

void BspTree::BuildTree(BspNode* node, std::deque<std::unique_ptr<DrawPolygon>>* polygons) {
  std::deque<std::unique_ptr<DrawPolygon>> front_list;
  std::deque<std::unique_ptr<DrawPolygon>> back_list;
  while (!polygons->empty()) {
    std::unique_ptr<DrawPolygon> polygon = std::move(polygons->front());
    polygons->pop_front();
    std::unique_ptr<DrawPolygon> front;
    std::unique_ptr<DrawPolygon> back;
    bool is_coplanar = false;
    node->node_data->SplitPolygon(std::move(polygon), &front, &back, &is_coplanar);
    // Exactly one of the two is set here, while a straddling polygon below sets both.
    if (is_coplanar) {
      if (front) node->coplanars_front.push_back(std::move(front));
      if (back) node->coplanars_back.push_back(std::move(back));
      continue;
    }
    if (front) front_list.push_back(std::move(front));
    if (back) back_list.push_back(std::move(back));
  }

  if (!back_list.empty()) {
    node->back_child = std::make_unique<BspNode>(std::move(back_list.front()));
    back_list.pop_front();
    BuildTree(node->back_child.get(), &back_list);
  }
  if (!front_list.empty()) {
    node->front_child = std::make_unique<BspNode>(std::move(front_list.front()));
    front_list.pop_front();
    BuildTree(node->front_child.get(), &front_list);
  }
}

void BspTree::WalkInOrder(BspWalkAction* action) const { WalkInOrderFrom(root_.get(), action); }

void BspTree::WalkInOrderFrom(const BspNode* node, BspWalkAction* action) const {
  while (node) {
    // Read before the action runs, because BspWalkActionDrawPolygon overwrites the polygon's
    // normal.
    const bool camera_in_front = GetCameraPositionRelative(*node->node_data) == BSP_FRONT;
    const BspNode* first = camera_in_front ? node->back_child.get() : node->front_child.get();
    const BspNode* second = camera_in_front ? node->front_child.get() : node->back_child.get();
    WalkInOrderFrom(first, action);
    // Coplanar polygons follow draw order whichever way the plane faces: those earlier than the
    // node's own come before it, the others after.
    for (const std::unique_ptr<DrawPolygon>& polygon : node->coplanars_back) {
      (*action)(polygon.get());
    }
    (*action)(node->node_data.get());
    for (const std::unique_ptr<DrawPolygon>& polygon : node->coplanars_front) {
      (*action)(polygon.get());
    }
    // Looping on the near side saves a recursive call, so only far children deepen the stack.
    node = second;
  }
}

}  // namespace loom
