#ifndef PLATFORM_CC_PAINT_FILTER_OPERATIONS_H_
#define PLATFORM_CC_PAINT_FILTER_OPERATIONS_H_

#include <cstddef>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace cc {

// An ordered list of filter operations, applied first to last.
class LOOM_PLATFORM_EXPORT FilterOperations {
 public:
  // Until reference filters can report their own reach, each is taken to move pixels by up
  // to this distance.
  static constexpr float kReferenceFilterMaxPixelMovement = 100.f;

  FilterOperations();
  explicit FilterOperations(std::vector<FilterOperation>&& operations);
  FilterOperations(const FilterOperations& other);
  FilterOperations(FilterOperations&& other);
  FilterOperations& operator=(const FilterOperations& other);
  FilterOperations& operator=(FilterOperations&& other);
  ~FilterOperations();

  void Append(const FilterOperation& operation) { operations_.push_back(operation); }
  void Clear() { operations_.clear(); }

  const std::vector<FilterOperation>& operations() const { return operations_; }
  const FilterOperation& at(size_t index) const { return operations_[index]; }
  size_t size() const { return operations_.size(); }
  bool IsEmpty() const { return operations_.empty(); }

  bool HasFilterThatMovesPixels() const;
  bool HasReferenceFilter() const;
  // The farthest, in pixels, an output pixel's sources can lie from it, summed over the list.
  float MaximumPixelMovement() const;

  // The bounds of the output for input within `rect`. `matrix` maps the filters' own space
  // to the space of `rect` (only its 2-D linear part matters): blur radii and shadow offsets
  // go through it.
  gfx::Rect MapRect(const gfx::Rect& rect, const gfx::Transform& matrix) const;
  // The bounds of the input that can affect output within `rect`.
  gfx::Rect MapRectReverse(const gfx::Rect& rect, const gfx::Transform& matrix) const;

  friend bool operator==(const FilterOperations&, const FilterOperations&) = default;

 private:
  std::vector<FilterOperation> operations_;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_FILTER_OPERATIONS_H_
