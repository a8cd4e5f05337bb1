#ifndef PLATFORM_CC_BASE_REGION_H_
#define PLATFORM_CC_BASE_REGION_H_

#include <pixman.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rect.h"

namespace cc {

// A set of pixels made of integer rectangles. Its rectangles are kept disjoint, in bands from
// top to bottom and left to right within a band, so iteration order is stable.
class LOOM_PLATFORM_EXPORT Region {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = gfx::Rect;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = gfx::Rect;

    Iterator() = default;
    gfx::Rect operator*() const;
    Iterator& operator++() {
      ++box_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator previous = *this;
      ++box_;
      return previous;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    friend class Region;
    explicit Iterator(const pixman_box32_t* box) : box_(box) {}

    const pixman_box32_t* box_ = nullptr;
  };

  Region();
  Region(const gfx::Rect& rect);  // NOLINT: a rect is a region
  Region(const Region& other);
  Region(Region&& other);
  Region& operator=(const Region& other);
  Region& operator=(Region&& other);
  Region& operator=(const gfx::Rect& rect);
  ~Region();

  void Swap(Region* other);
  void Clear();
  bool IsEmpty() const;
  // The number of rectangles the region is made of.
  int GetRegionComplexity() const;
  gfx::Rect bounds() const;

  bool Contains(const gfx::Point& point) const;
  // An empty rect is contained nowhere.
  bool Contains(const gfx::Rect& rect) const;
  bool Contains(const Region& region) const;
  bool Intersects(const gfx::Rect& rect) const;
  bool Intersects(const Region& region) const;

  void Subtract(const gfx::Rect& rect);
  void Subtract(const Region& region);
  void Union(const gfx::Rect& rect);
  void Union(const Region& region);
  void Intersect(const gfx::Rect& rect);
  void Intersect(const Region& region);

  Iterator begin() const;
  Iterator end() const;

  // The rectangles' texts, "x,y wxh" each, separated by " | ".
  std::string ToString() const;

  friend bool operator==(const Region& a, const Region& b);

 private:
  pixman_region32_t region_;
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_REGION_H_
