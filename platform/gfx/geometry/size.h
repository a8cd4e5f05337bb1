#ifndef PLATFORM_GFX_GEOMETRY_SIZE_H_
#define PLATFORM_GFX_GEOMETRY_SIZE_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/clamped_int.h"

namespace gfx {

// An integer size; negative dimensions become 0 and growth saturates at the int limit.
class LOOM_PLATFORM_EXPORT Size {
 public:
  constexpr Size() = default;
  constexpr Size(int width, int height)
      : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

  constexpr int width() const { return width_; }
  constexpr int height() const { return height_; }
  void set_width(int width) { width_ = std::max(width, 0); }
  void set_height(int height) { height_ = std::max(height, 0); }
  void SetSize(int width, int height) {
    set_width(width);
    set_height(height);
  }

  constexpr bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  constexpr bool IsZero() const { return width_ == 0 && height_ == 0; }

  // Exact: two non-negative ints always fit the product in 64 bits.
  constexpr int64_t GetArea() const { return static_cast<int64_t>(width_) * height_; }
  // The area when it fits an int.
  std::optional<int> GetCheckedArea() const;

  void Enlarge(int grow_width, int grow_height) {
    SetSize(internal::ClampAdd(width_, grow_width), internal::ClampAdd(height_, grow_height));
  }
  void SetToMin(const Size& other) {
    width_ = std::min(width_, other.width_);
    height_ = std::min(height_, other.height_);
  }
  void SetToMax(const Size& other) {
    width_ = std::max(width_, other.width_);
    height_ = std::max(height_, other.height_);
  }

  // "WxH".
  std::string ToString() const;

  friend constexpr bool operator==(const Size&, const Size&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_SIZE_H_
