#ifndef PLATFORM_GFX_SELECTION_BOUND_H_
#define PLATFORM_GFX_SELECTION_BOUND_H_

#include <cstdint>

#include "platform/gfx/geometry/point_f.h"

namespace gfx {

// One end of a text selection: the edge of the caret or handle and the part of it on screen.
struct SelectionBound {
  enum Type : int32_t {
    LEFT,
    RIGHT,
    CENTER,
    EMPTY,
    LAST = EMPTY,
  };

  Type type = EMPTY;
  PointF edge_start;
  PointF edge_end;
  PointF visible_edge_start;
  PointF visible_edge_end;
  bool visible = false;

  friend bool operator==(const SelectionBound&, const SelectionBound&) = default;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_SELECTION_BOUND_H_
