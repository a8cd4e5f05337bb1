/*
 * Keeps a conservative record of what a pass has drawn: Add widens the newest rectangle where it
 * can and otherwise appends, and Touches scans the live entries. An answer of yes may be wrong
 * once bounds are taken, but a no holds for every rectangle added since Reset.
 */
#include "loom/service/display/gl/gl_renderer_drawn_area.h"

namespace loom {
namespace {

// Makes `into` the union of both when that union is a rectangle holding no pixel outside them.
bool Join(gfx::Rect& into, const gfx::Rect& rect) {
  if (into.Contains(rect)) return true;
  // Edges are exclusive, so `<=` accepts rectangles that merely abut: x 0 to 10 joins one starting
  // at 10, not 11.
  const bool rows_alike = into.y() == rect.y() && into.height() == rect.height() &&
                          rect.x() <= into.right() && into.x() <= rect.right();
  const bool columns_alike = into.x() == rect.x() && into.width() == rect.width() &&
                             rect.y() <= into.bottom() && into.y() <= rect.bottom();
  if (!rect.Contains(into) && !rows_alike && !columns_alike) return false;
  into.Union(rect);
  return true;
}

}  // namespace

void DrawnArea::Reset(bool cleared) {
  count_ = 0;
  everything_ = !cleared;
}

void DrawnArea::Add(const gfx::Rect& rect) {
  if (everything_ || rect.IsEmpty()) return;
  if (count_ > 0 && Join(rects_[count_ - 1], rect)) {
    while (count_ > 1 && Join(rects_[count_ - 2], rects_[count_ - 1])) --count_;
    return;
  }
  if (count_ < kMaxRects) {
    rects_[count_++] = rect;
    return;
  }
  gfx::Rect bounds = rect;
  // The list is full here, so no stale entry past count_ widens the bounds.
  for (const gfx::Rect& drawn : rects_) bounds.Union(drawn);
  rects_[0] = bounds;
  count_ = 1;
}

bool DrawnArea::Touches(const gfx::Rect& rect) const {
  if (everything_) return true;
  for (size_t i = 0; i < count_; ++i) {
    if (rects_[i].Intersects(rect)) return true;
  }
  return false;
}

}  // namespace loom
