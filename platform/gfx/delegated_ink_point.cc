/*
 * Gives an input point its trace id and text form, and leaves matching to the metadata, which owns
 * the tolerance.
 */
#include "platform/gfx/delegated_ink_point.h"

#include <sstream>

#include "platform/gfx/delegated_ink_metadata.h"

namespace gfx {

uint64_t DelegatedInkPoint::trace_id() const {
  constexpr uint64_t kAllButTopBit = ~(uint64_t{1} << 63);
  return static_cast<uint64_t>(timestamp_.since_origin().InMicroseconds()) & kAllButTopBit;
}

bool DelegatedInkPoint::MatchesDelegatedInkMetadata(const DelegatedInkMetadata* metadata) const {
  // Null metadata matches nothing. The pointer id plays no part, so points of different pointers
  // can match.
  return metadata && metadata->MatchesPoint(point_, timestamp_);
}

std::string DelegatedInkPoint::ToString() const {
  std::ostringstream out;
  out << "point: " << point_.ToString()
      << ", timestamp: " << timestamp_.since_origin().InMicroseconds()
      << ", pointer_id: " << pointer_id_;
  return out.str();
}

}  // namespace gfx
