#include "platform/skia/gpu/draw_region.h"

namespace skia_gpu {

std::array<SkIRect, 4> Around(const SkIRect& outer, const SkIRect& inner) {
  if (inner.isEmpty()) return {outer};
  return {SkIRect::MakeLTRB(outer.left(), outer.top(), outer.right(), inner.top()),
          SkIRect::MakeLTRB(outer.left(), inner.bottom(), outer.right(), outer.bottom()),
          SkIRect::MakeLTRB(outer.left(), inner.top(), inner.left(), inner.bottom()),
          SkIRect::MakeLTRB(inner.right(), inner.top(), outer.right(), inner.bottom())};
}

void DrawRegion::Add(const SkIRect& rect) {
  if (rect.isEmpty()) return;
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
