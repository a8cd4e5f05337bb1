/*
 * Decides whether a surface falls within an embedder's range and whether the range itself makes
 * sense. Both rest on the age order of surface ids, which relates only ids of one frame sink and
 * embed token.
 */
#include "platform/frame/ids/surface_range.h"

namespace loom {

bool SurfaceRange::IsInRangeExclusive(const SurfaceId& surface_id) const {
  // With no lower bound, any older version in the end's lineage is accepted.
  if (!start_) return end_.IsNewerThan(surface_id);
  // Across two lineages an id belongs to only one of them, so either bound may admit it.
  if (HasDifferentFrameSinkIds() || HasDifferentEmbedTokens()) {
    return surface_id.IsNewerThan(*start_) || end_.IsNewerThan(surface_id);
  }
  return surface_id.IsNewerThan(*start_) && end_.IsNewerThan(surface_id);
}

bool SurfaceRange::IsInRangeInclusive(const SurfaceId& surface_id) const {
  // The bounds are compared by equality because the exclusive test rejects both.
  return surface_id == end_ || (start_ && surface_id == *start_) || IsInRangeExclusive(surface_id);
}

bool SurfaceRange::HasDifferentFrameSinkIds() const {
  return start_ && start_->frame_sink_id() != end_.frame_sink_id();
}

bool SurfaceRange::HasDifferentEmbedTokens() const {
  return start_ && !start_->HasSameEmbedTokenAs(end_);
}

bool SurfaceRange::IsValid() const {
  if (!end_.is_valid()) return false;
  if (!start_) return true;
  if (!start_->is_valid()) return false;
  // Ids of different lineages have no age order, so the check below would reject every such range.
  if (HasDifferentFrameSinkIds() || HasDifferentEmbedTokens()) return true;
  return end_.IsSameOrNewerThan(*start_);
}

std::string SurfaceRange::ToString() const {
  return "SurfaceRange(start: " + (start_ ? start_->ToString() : std::string("none")) +
         ", end: " + end_.ToString() + ")";
}

std::ostream& operator<<(std::ostream& out, const SurfaceRange& range) {
  return out << range.ToString();
}

}  // namespace loom
