/*
 * Extends the age rules of local surface ids to whole surfaces by first requiring the same frame
 * sink, and combines the two parts' hashes and texts.
 */
#include "platform/frame/ids/surface_id.h"

namespace loom {

bool SurfaceId::IsNewerThan(const SurfaceId& other) const {
  return frame_sink_id_ == other.frame_sink_id_ &&
         local_surface_id_.IsNewerThan(other.local_surface_id_);
}

bool SurfaceId::IsSameOrNewerThan(const SurfaceId& other) const {
  return *this == other || IsNewerThan(other);
}

// The factor makes the two parts count differently; overflow wraps harmlessly in size_t.
size_t SurfaceId::hash() const { return frame_sink_id_.hash() * 31 + local_surface_id_.hash(); }

std::string SurfaceId::ToString() const {
  return "SurfaceId(" + frame_sink_id_.ToString() + ", " + local_surface_id_.ToString() + ")";
}

std::ostream& operator<<(std::ostream& out, const SurfaceId& id) { return out << id.ToString(); }

}  // namespace loom
