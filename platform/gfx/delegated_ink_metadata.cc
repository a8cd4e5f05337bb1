/*
 * Decides whether a raw input point is the one this metadata ends at, and formats the metadata for
 * tracing and logs.
 */
#include "platform/gfx/delegated_ink_metadata.h"

#include <cmath>
#include <sstream>

namespace gfx {

uint64_t DelegatedInkMetadata::trace_id() const {
  constexpr uint64_t kTopBit = uint64_t{1} << 63;
  return static_cast<uint64_t>(timestamp_.since_origin().InMicroseconds()) | kTopBit;
}

bool DelegatedInkMetadata::MatchesPoint(const PointF& point, base::TimeTicks timestamp) const {
  // Time must agree exactly; only position has slack, measured as straight-line distance. Offsets
  // of (0.4, 0.4) are about 0.57 apart and fail, though each axis alone is within 0.5.
  return timestamp == timestamp_ &&
         std::hypot(point.x() - point_.x(), point.y() - point_.y()) <= kPointMatchTolerance;
}

std::string DelegatedInkMetadata::ToString() const {
  std::ostringstream out;
  out << "point: " << point_.ToString() << ", diameter: " << diameter_ << ", color: " << color_
      << ", timestamp: " << timestamp_.since_origin().InMicroseconds()
      << ", presentation_area: " << presentation_area_.ToString()
      << ", frame_time: " << frame_time_.since_origin().InMicroseconds()
      << ", is_hovering: " << is_hovering_;
  return out.str();
}

}  // namespace gfx
