#ifndef LOOM_SERVICE_DISPLAY_DELEGATED_INK_TRAIL_PATH_H_
#define LOOM_SERVICE_DISPLAY_DELEGATED_INK_TRAIL_PATH_H_

#include <cstdint>
#include <vector>

#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {

// The path of an ink trail: one contour of lines and quadratic and cubic curves. It stands in
// for the drawing library's path until that library is available here.
class DelegatedInkTrailPath {
 public:
  enum class Verb : uint8_t { kMove, kLine, kQuad, kCubic };

  DelegatedInkTrailPath();
  DelegatedInkTrailPath(const DelegatedInkTrailPath&);
  DelegatedInkTrailPath& operator=(const DelegatedInkTrailPath&);
  ~DelegatedInkTrailPath();

  void moveTo(const gfx::PointF& point);
  void lineTo(const gfx::PointF& point);
  void quadTo(const gfx::PointF& control, const gfx::PointF& end);
  void cubicTo(const gfx::PointF& control1, const gfx::PointF& control2, const gfx::PointF& end);
  // Empties the path, keeping its storage.
  void rewind();

  bool isEmpty() const { return verbs_.empty(); }
  int countPoints() const { return static_cast<int>(points_.size()); }
  // The bounds of the curves themselves (not of their control points).
  gfx::RectF computeTightBounds() const;

  const std::vector<Verb>& verbs() const { return verbs_; }
  const std::vector<gfx::PointF>& points() const { return points_; }

  friend bool operator==(const DelegatedInkTrailPath&, const DelegatedInkTrailPath&) = default;

 private:
  std::vector<Verb> verbs_;
  std::vector<gfx::PointF> points_;
};

// How a trail is stroked: anti-aliased, source-over, round caps and joins.
struct DelegatedInkTrailPaint {
  // ARGB, 8 bits per channel.
  uint32_t color = 0;
  float stroke_width = 0;

  friend bool operator==(const DelegatedInkTrailPaint&, const DelegatedInkTrailPaint&) = default;
};

// What drawing a trail needs of a canvas; it stands in for the drawing library's canvas until
// that library is available here.
class DelegatedInkTrailCanvas {
 public:
  virtual ~DelegatedInkTrailCanvas() = default;

  virtual void save() = 0;
  // Intersects the clip with `rect`, not anti-aliased.
  virtual void clipRect(const gfx::RectF& rect) = 0;
  virtual void drawPath(const DelegatedInkTrailPath& path, const DelegatedInkTrailPaint& paint) = 0;
  virtual void restore() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DELEGATED_INK_TRAIL_PATH_H_
