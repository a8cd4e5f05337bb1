/*
 * Implements a set of integer pixels as a pixman region, a list of non-overlapping boxes.
 * Constructors initialise the pixman struct, the destructor releases it, and moves exchange
 * structs so that both sides stay valid. Set operations work in place, while queries that need a
 * combined region work on a copy. Empty rects are dealt with before they reach pixman's rect
 * functions. Iteration reads pixman's own box array.
 */
#include "platform/cc/base/region.h"

#include <utility>

namespace cc {

namespace {

// Pixman boxes hold edges, not sizes, with the right and bottom ones exclusive: a rect at (2, 3)
// of size 4 by 5 becomes {2, 3, 6, 8}.
pixman_box32_t ToBox(const gfx::Rect& rect) {
  return {rect.x(), rect.y(), rect.right(), rect.bottom()};
}

// A one-rect region on the stack; pixman keeps a single box inline, so this never allocates.
class RectRegion {
 public:
  explicit RectRegion(const gfx::Rect& rect) {
    if (rect.IsEmpty())
      pixman_region32_init(&region_);
    else
      pixman_region32_init_rect(&region_, rect.x(), rect.y(), rect.width(), rect.height());
  }
  // A plain copy of the struct would give two owners, both of which would release the same pixman
  // data.
  RectRegion(const RectRegion&) = delete;
  RectRegion& operator=(const RectRegion&) = delete;
  ~RectRegion() { pixman_region32_fini(&region_); }

  pixman_region32_t* get() { return &region_; }

 private:
  pixman_region32_t region_;
};

}  // namespace

gfx::Rect Region::Iterator::operator*() const {
  gfx::Rect rect;
  // The box stores edges, so they must be set as bounds rather than passed as a width and height.
  rect.SetByBounds(box_->x1, box_->y1, box_->x2, box_->y2);
  return rect;
}

Region::Region() { pixman_region32_init(&region_); }

Region::Region(const gfx::Rect& rect) {
  if (rect.IsEmpty())
    pixman_region32_init(&region_);
  else
    pixman_region32_init_rect(&region_, rect.x(), rect.y(), rect.width(), rect.height());
}

Region::Region(const Region& other) {
  // The copy below may release or reuse what the destination holds, so the destination must be a
  // valid region first.
  pixman_region32_init(&region_);
  pixman_region32_copy(&region_, &other.region_);
}

// Delegating first makes this region a valid empty one, so after the swap `other` is empty and can
// still be used or destroyed.
Region::Region(Region&& other) : Region() { Swap(&other); }

Region& Region::operator=(const Region& other) {
  pixman_region32_copy(&region_, &other.region_);
  return *this;
}

Region& Region::operator=(Region&& other) {
  // The old contents pass to `other` and are released when it is overwritten or destroyed.
  Swap(&other);
  return *this;
}

Region& Region::operator=(const gfx::Rect& rect) {
  Region replacement(rect);
  // `replacement` takes the old boxes and releases them on return.
  Swap(&replacement);
  return *this;
}

Region::~Region() { pixman_region32_fini(&region_); }

void Region::Swap(Region* other) {
  // A region struct holds no pointer into itself (one box lives inline with no data), so the
  // structs swap as plain values.
  std::swap(region_, other->region_);
}

void Region::Clear() { pixman_region32_clear(&region_); }

bool Region::IsEmpty() const { return !pixman_region32_not_empty(&region_); }

int Region::GetRegionComplexity() const { return pixman_region32_n_rects(&region_); }

gfx::Rect Region::bounds() const {
  const pixman_box32_t* extents = pixman_region32_extents(&region_);
  gfx::Rect rect;
  rect.SetByBounds(extents->x1, extents->y1, extents->x2, extents->y2);
  return rect;
}

bool Region::Contains(const gfx::Point& point) const {
  return pixman_region32_contains_point(&region_, point.x(), point.y(), nullptr);
}

bool Region::Contains(const gfx::Rect& rect) const {
  // An empty rect counts as not contained, although an empty set is a subset of anything.
  if (rect.IsEmpty()) return false;
  pixman_box32_t box = ToBox(rect);
  // Partial overlap gives a different result code, so only full coverage passes, even when several
  // boxes supply it together.
  return pixman_region32_contains_rectangle(&region_, &box) == PIXMAN_REGION_IN;
}

bool Region::Contains(const Region& region) const {
  if (region.IsEmpty()) return false;
  // `region` is contained when nothing remains of it after this region is taken away. The copy
  // keeps the argument intact.
  Region outside = region;
  outside.Subtract(*this);
  return outside.IsEmpty();
}

bool Region::Intersects(const gfx::Rect& rect) const {
  if (rect.IsEmpty()) return false;
  pixman_box32_t box = ToBox(rect);
  // Both full and partial coverage count as an intersection.
  return pixman_region32_contains_rectangle(&region_, &box) != PIXMAN_REGION_OUT;
}

bool Region::Intersects(const Region& region) const {
  Region overlap = *this;
  overlap.Intersect(region);
  return !overlap.IsEmpty();
}

void Region::Subtract(const gfx::Rect& rect) {
  // Returns early when there is nothing to remove, which skips rebuilding the box list.
  if (rect.IsEmpty() || !Intersects(rect)) return;
  RectRegion other(rect);
  pixman_region32_subtract(&region_, &region_, other.get());
}

void Region::Subtract(const Region& region) {
  // Pixman allows the destination to be one of the sources, here and in the other in-place
  // operations.
  pixman_region32_subtract(&region_, &region_, &region.region_);
}

void Region::Union(const gfx::Rect& rect) {
  if (rect.IsEmpty()) return;
  pixman_region32_union_rect(&region_, &region_, rect.x(), rect.y(), rect.width(), rect.height());
}

void Region::Union(const Region& region) {
  pixman_region32_union(&region_, &region_, &region.region_);
}

void Region::Intersect(const gfx::Rect& rect) {
  if (rect.IsEmpty()) {
    // Nothing intersects an empty rect, so the result is the empty region, not an unchanged one as
    // in Union.
    Clear();
    return;
  }
  pixman_region32_intersect_rect(&region_, &region_, rect.x(), rect.y(), rect.width(),
                                 rect.height());
}

void Region::Intersect(const Region& region) {
  pixman_region32_intersect(&region_, &region_, &region.region_);
}

// The iterator points straight into the region's box array, so changing or destroying the region
// during a loop invalidates it.
Region::Iterator Region::begin() const {
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&region_, &count);
  return Iterator(boxes);
}

Region::Iterator Region::end() const {
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&region_, &count);
  return Iterator(boxes + count);
}

std::string Region::ToString() const {
  std::string text;
  for (const gfx::Rect& rect : *this) {
    // The separator goes before each rect but the first; an empty region gives an empty string.
    if (!text.empty()) text += " | ";
    text += rect.ToString();
  }
  return text;
}

bool operator==(const Region& a, const Region& b) {
  // Pixman keeps boxes in a canonical banded order, so regions covering the same pixels compare
  // equal however they were built.
  return pixman_region32_equal(&a.region_, &b.region_);
}

}  // namespace cc
