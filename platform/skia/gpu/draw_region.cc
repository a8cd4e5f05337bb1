#include "platform/skia/gpu/draw_region.h"

#include <algorithm>

namespace skia_gpu {
namespace {

// For rectangles known not to be empty, as the region's are: tested for every draw, inline.
bool Contains(const SkIRect& outer, const SkIRect& inner) {
  return outer.fLeft <= inner.fLeft && outer.fTop <= inner.fTop && outer.fRight >= inner.fRight &&
         outer.fBottom >= inner.fBottom;
}

bool Overlap(const SkIRect& a, const SkIRect& b) {
  return std::max(a.fLeft, b.fLeft) < std::min(a.fRight, b.fRight) &&
         std::max(a.fTop, b.fTop) < std::min(a.fBottom, b.fBottom);
}

}  // namespace

std::array<SkIRect, 4> Around(const SkIRect& outer, const SkIRect& inner) {
  if (inner.isEmpty()) return {outer};
  return {SkIRect::MakeLTRB(outer.left(), outer.top(), outer.right(), inner.top()),
          SkIRect::MakeLTRB(outer.left(), inner.bottom(), outer.right(), outer.bottom()),
          SkIRect::MakeLTRB(outer.left(), inner.top(), inner.left(), inner.bottom()),
          SkIRect::MakeLTRB(inner.right(), inner.top(), outer.right(), inner.bottom())};
}

void DrawRegion::Add(const SkIRect& rect) {
  if (rect.isEmpty()) return;
  // Most draws of a pass lie inside what is held or apart from all of it: no pieces to cut.
  bool apart = true;
  for (const SkIRect& held : rects()) {
    if (Contains(held, rect)) return;
    apart = apart && !Overlap(held, rect);
  }
  if (apart) {
    if (count_ == kMaxRects) return Collapse(rect);
    rects_[count_++] = rect;
    return;
  }
  // What `rect` covers goes, so that a larger draw takes the place of the smaller ones in it.
  size_t kept = 0;
  for (size_t i = 0; i < count_; ++i) {
    if (!rect.contains(rects_[i])) rects_[kept++] = rects_[i];
  }
  count_ = kept;
  std::array<SkIRect, kMaxRects> parts;
  size_t added = 0;
  const bool fits = ForEachPartOutside(rect, [&](const SkIRect& part) {
    if (count_ + added == kMaxRects) return false;
    parts[added++] = part;
    return true;
  });
  if (!fits) {
    Collapse(rect);
    return;
  }
  for (size_t i = 0; i < added; ++i) rects_[count_++] = parts[i];
}

void DrawRegion::Add(const DrawRegion& other) {
  for (const SkIRect& rect : other.rects()) Add(rect);
}

void DrawRegion::Collapse(const SkIRect& rect) {
  SkIRect bounds = rect;
  for (const SkIRect& held : rects()) bounds.join(held);
  rects_[0] = bounds;
  count_ = 1;
}

}  // namespace skia_gpu
