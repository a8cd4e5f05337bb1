#ifndef PLATFORM_SKIA_GPU_DRAW_REGION_H_
#define PLATFORM_SKIA_GPU_DRAW_REGION_H_

#include <array>
#include <cstddef>
#include <span>

#include "platform/skia/sk_rect.h"

namespace skia_gpu {

// `outer` less `inner`, which it contains unless empty, as up to four bands; some may be empty.
std::array<SkIRect, 4> Around(const SkIRect& outer, const SkIRect& inner);

// Device pixels as a few disjoint rectangles: what recorded work draws or reads, to move
// between memory and GL piece by piece. Past kMaxRects it becomes its bounding box, so that the
// transfers it costs stay bounded however many draws it gathers.
class DrawRegion {
 public:
  static constexpr size_t kMaxRects = 8;

  DrawRegion() = default;
  explicit DrawRegion(const SkIRect& rect) { Add(rect); }

  bool isEmpty() const { return count_ == 0; }
  std::span<const SkIRect> rects() const { return {rects_.data(), count_}; }
  void setEmpty() { count_ = 0; }

  void Add(const SkIRect& rect);
  void Add(const DrawRegion& other);

  // Calls `visit` with disjoint rectangles that cover what of `rect` this does not; stops early
  // when `visit` returns false, and then returns false.
  template <typename Visit>
  bool ForEachPartOutside(const SkIRect& rect, const Visit& visit) const {
    return ForEachPartOutside(rect, 0, visit);
  }

 private:
  template <typename Visit>
  bool ForEachPartOutside(const SkIRect& rect, size_t first, const Visit& visit) const;
  // Becomes the bounding box of itself and `rect`.
  void Collapse(const SkIRect& rect);

  std::array<SkIRect, kMaxRects> rects_;
  size_t count_ = 0;
};

template <typename Visit>
bool DrawRegion::ForEachPartOutside(const SkIRect& rect, size_t first, const Visit& visit) const {
  // The rectangles are disjoint: the parts left around one are cut by the later ones alone, so
  // the depth stays within kMaxRects.
  SkIRect overlap;
  while (first < count_ && !overlap.intersect(rect, rects_[first])) ++first;
  if (first == count_) return visit(rect);
  for (const SkIRect& part : Around(rect, overlap)) {
    if (!part.isEmpty() && !ForEachPartOutside(part, first + 1, visit)) return false;
  }
  return true;
}

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_DRAW_REGION_H_
