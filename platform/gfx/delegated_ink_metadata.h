#ifndef PLATFORM_GFX_DELEGATED_INK_METADATA_H_
#define PLATFORM_GFX_DELEGATED_INK_METADATA_H_

#include <cstdint>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect_f.h"

namespace gfx {

// Where a page's own drawing of a pen stroke ends: its last point and time, the stroke's
// diameter and colour, and the area the compositor may draw the rest of the trail in.
class LOOM_PLATFORM_EXPORT DelegatedInkMetadata {
 public:
  DelegatedInkMetadata() = default;
  DelegatedInkMetadata(const PointF& point, double diameter, uint32_t color,
                       base::TimeTicks timestamp, const RectF& presentation_area,
                       base::TimeTicks frame_time, bool is_hovering)
      : point_(point),
        diameter_(diameter),
        color_(color),
        timestamp_(timestamp),
        presentation_area_(presentation_area),
        frame_time_(frame_time),
        is_hovering_(is_hovering) {}

  const PointF& point() const { return point_; }
  double diameter() const { return diameter_; }
  // ARGB, 8 bits per channel.
  uint32_t color() const { return color_; }
  base::TimeTicks timestamp() const { return timestamp_; }
  const RectF& presentation_area() const { return presentation_area_; }
  base::TimeTicks frame_time() const { return frame_time_; }
  bool is_hovering() const { return is_hovering_; }

  void set_frame_time(base::TimeTicks frame_time) { frame_time_ = frame_time; }

  // Identifies the metadata in trace flows: its timestamp in microseconds with the top bit set,
  // so that it never equals the id of a point.
  uint64_t trace_id() const;

  // Whether a point reported by the input path is the one this metadata ends at: the same
  // timestamp and the same position within kPointMatchTolerance.
  bool MatchesPoint(const PointF& point, base::TimeTicks timestamp) const;

  std::string ToString() const;

  friend bool operator==(const DelegatedInkMetadata&, const DelegatedInkMetadata&) = default;

  // Positions travel on two paths and through a transform; they agree within this distance.
  static constexpr float kPointMatchTolerance = 0.5f;

 private:
  PointF point_;
  double diameter_ = 0;
  uint32_t color_ = 0;
  base::TimeTicks timestamp_;
  RectF presentation_area_;
  base::TimeTicks frame_time_;
  bool is_hovering_ = false;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_DELEGATED_INK_METADATA_H_
