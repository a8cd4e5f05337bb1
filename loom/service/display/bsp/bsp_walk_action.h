#ifndef LOOM_SERVICE_DISPLAY_BSP_BSP_WALK_ACTION_H_
#define LOOM_SERVICE_DISPLAY_BSP_BSP_WALK_ACTION_H_

#include <vector>

namespace loom {

class DrawPolygon;

// What a back-to-front walk of a BSP tree does with each polygon.
class BspWalkAction {
 public:
  virtual void operator()(DrawPolygon* polygon) = 0;

 protected:
  ~BspWalkAction() = default;
};

// Collects the polygons in walk order.
class BspWalkActionToVector final : public BspWalkAction {
 public:
  explicit BspWalkActionToVector(std::vector<DrawPolygon*>* list) : list_(list) {}

  void operator()(DrawPolygon* polygon) override { list_->push_back(polygon); }

 private:
  std::vector<DrawPolygon*>* const list_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_BSP_BSP_WALK_ACTION_H_
