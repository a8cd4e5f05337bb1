#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_DRAWN_AREA_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_DRAWN_AREA_H_

#include <array>
#include <cstddef>

#include "platform/gfx/geometry/rect.h"

namespace loom {

// The pixels of a pass that its draws may have changed since it was cleared, held as a few
// rectangles that cover them: a draw onto pixels still clear needs no blending. Rectangles that
// join into one are kept as one, so that a run of side-by-side quads costs one; past the bound
// they become their bounds, which still hold every drawn pixel.
class DrawnArea {
 public:
  static constexpr size_t kMaxRects = 8;

  // A cleared pass holds nothing drawn; of one that was not, every pixel may have been.
  void Reset(bool cleared);
  void Add(const gfx::Rect& rect);
  // Whether a pixel of `rect` may have been drawn.
  [[nodiscard]] bool Touches(const gfx::Rect& rect) const;
  // Whether the pass was cleared whole to transparent and nothing was drawn since.
  [[nodiscard]] bool NothingDrawn() const { return !everything_ && count_ == 0; }

 private:
  std::array<gfx::Rect, kMaxRects> rects_;
  size_t count_ = 0;
  bool everything_ = true;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_DRAWN_AREA_H_
