#ifndef LOOM_SERVICE_DISPLAY_BSP_WALK_ACTION_H_
#define LOOM_SERVICE_DISPLAY_BSP_WALK_ACTION_H_

#include <vector>

#include "platform/gfx/geometry/rect.h"

namespace loom {

class DirectRenderer;
class DrawPolygon;

// What a back-to-front walk of a BSP tree does with each polygon.
class BspWalkAction {
 public:
  virtual void operator()(DrawPolygon* polygon) = 0;

 protected:
  ~BspWalkAction() = default;
};

// Draws each polygon through the renderer, as the quad it came from.
class BspWalkActionDrawPolygon final : public BspWalkAction {
 public:
  // `scissor` is read at each polygon, so it must outlive the walk.
  BspWalkActionDrawPolygon(DirectRenderer* renderer, const gfx::Rect& scissor,
                           bool requires_scissor);

  void operator()(DrawPolygon* polygon) override;

 private:
  DirectRenderer* const renderer_;
  const gfx::Rect& scissor_;
  const bool requires_scissor_;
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

#endif  // LOOM_SERVICE_DISPLAY_BSP_WALK_ACTION_H_
