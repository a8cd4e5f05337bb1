#ifndef BENCH_PLAIN_RECT_MAPPING_H_
#define BENCH_PLAIN_RECT_MAPPING_H_

// The peer of cc::MathUtil::MapEnclosingClippedRect on its fast path, written plainly: the same
// guard (a 2-D scale and translation, nothing to clip) and the same result, with no call but
// the rect's constructor. The rect-mapping benchmark times the two side by side; the math
// tests check that they agree.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace bench {

inline constexpr double kPlainIntMin = std::numeric_limits<int>::min();
inline constexpr double kPlainIntMax = std::numeric_limits<int>::max();

// floor(value) saturated to int; NaN gives 0.
inline int PlainFloorToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= kPlainIntMin) return std::numeric_limits<int>::min();
  if (value >= kPlainIntMax) return std::numeric_limits<int>::max();
  const int truncated = static_cast<int>(value);
  return truncated > value ? truncated - 1 : truncated;
}

// ceil(value) saturated to int; NaN gives 0.
inline int PlainCeilToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= kPlainIntMin) return std::numeric_limits<int>::min();
  if (value >= kPlainIntMax) return std::numeric_limits<int>::max();
  const int truncated = static_cast<int>(value);
  return truncated < value ? truncated + 1 : truncated;
}

// The enclosing rect of `rect` mapped by `t`; nullopt when `t` is not a 2-D scale and
// translation of the z = 0 plane. Never inlined, so that it pays a call as the library
// function does.
[[gnu::noinline]] inline std::optional<gfx::Rect> PlainMapEnclosingRect(const gfx::Transform& t,
                                                                        const gfx::Rect& rect) {
  if (t.rc(3, 0) != 0 || t.rc(3, 1) != 0 || t.rc(3, 3) != 1 || t.rc(0, 1) != 0 || t.rc(1, 0) != 0)
    return std::nullopt;
  const double x1 = rect.x() * t.rc(0, 0) + t.rc(0, 3);
  const double x2 = rect.right() * t.rc(0, 0) + t.rc(0, 3);
  const double y1 = rect.y() * t.rc(1, 1) + t.rc(1, 3);
  const double y2 = rect.bottom() * t.rc(1, 1) + t.rc(1, 3);
  const double left = std::min(x1, x2);
  const double right = std::max(x1, x2);
  const double top = std::min(y1, y2);
  const double bottom = std::max(y1, y2);
  const int l = PlainFloorToInt(left);
  const int t_edge = PlainFloorToInt(top);
  const int r = right > left ? std::max(l, PlainCeilToInt(right)) : l;
  const int b = bottom > top ? std::max(t_edge, PlainCeilToInt(bottom)) : t_edge;
  const auto length = [](int start, int end) {
    return static_cast<int>(
        std::min<int64_t>(int64_t{end} - start, std::numeric_limits<int>::max()));
  };
  return gfx::Rect(l, t_edge, length(l, r), length(t_edge, b));
}

}  // namespace bench

#endif  // BENCH_PLAIN_RECT_MAPPING_H_
